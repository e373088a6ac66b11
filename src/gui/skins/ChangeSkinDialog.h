#pragma once

#include <QDialog>

#include <functional>

class QComboBox;
class QLabel;

namespace kv {

class TOptions;
class TPlatform;

// "Change skin": a drop-down of the default skin and the valid skins of the skins folder, and a
// link to where more skins are found. OK stores the choice in the account options.
class TfrmChangeSkin : public QDialog {
    Q_OBJECT
public:
    // `saveOptions` stores the account options after OK (also when nothing changed).
    TfrmChangeSkin(TOptions& options, const QString& skinsFolder, TPlatform* platform,
                   std::function<void()> saveOptions, QWidget* parent = nullptr);

    QComboBox* Skins() const { return cbbSkins; }
    QLabel* GetMoreSkinsLink() const { return lblGetMoreSkins; }

    // Opens the address of more skins; a failure is tried once more.
    bool OpenGetMoreSkins();

    // OK: the chosen skin becomes the account's, and the account options are stored.
    void accept() override;

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void ApplyFont();

    TOptions& FOptions;
    TPlatform* FPlatform;
    std::function<void()> FSaveOptions;
    QComboBox* cbbSkins;
    QLabel* lblGetMoreSkins;
};

// Runs the dialog; true when it was closed with OK.
bool ChooseSkin(TOptions& options, const QString& skinsFolder, TPlatform* platform,
                const std::function<void()>& saveOptions, QWidget* parent);

} // namespace kv
