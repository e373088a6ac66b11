#pragma once

#include <QByteArray>
#include <QDialog>
#include <QString>

#include <functional>

class QGroupBox;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QToolButton;

namespace kv {

class TPluginChooser;
class TPluginHost;
class TStealthEdit;

// "Save passcard...": where the card goes, which password seals it (the account's or one of
// its own, typed in a protected field with the virtual keyboard and the password generator
// beside it) and which encryption plug-in enciphers it. "Save" runs the path and password
// checks with their messages; after OK the values below say what to write.
class TfrmSavePasscard : public QDialog {
    Q_OBJECT
public:
    // What the dialog needs from the window: the plug-ins and the account's method, and the
    // virtual keyboard and generator for the password field (either may be empty).
    struct TSetup {
        TPluginHost* Plugins = nullptr;
        QString AccountMethod;
        QString StartPath;
        std::function<void(TStealthEdit*)> ShowKeyboard;
        std::function<QString()> GeneratePassword;
    };
    TfrmSavePasscard(const TSetup& setup, QWidget* parent = nullptr);
    ~TfrmSavePasscard() override;

    // After OK: the checked path with ".passcard", whether the card has its own password and
    // that password (the caller wipes it), and the method ("Default-None" or a plug-in's name).
    QString Path() const { return FPath; }
    bool OwnPassword() const;
    QByteArray Password() const;
    QString Method() const;

    QLineEdit* edtPath;
    QPushButton* btnBrowse;
    QRadioButton* rbAccountPassword;
    QRadioButton* rbOwnPassword;
    TStealthEdit* edtPassword;
    QToolButton* btnKeyboard;
    QToolButton* btnGenerator;
    QRadioButton* rbNoPlugins;
    QRadioButton* rbUsePlugins;
    TPluginChooser* FPluginChooser;
    QPushButton* btnSave;
    QPushButton* btnCancel;

private:
    void Browse();
    void SaveClicked();
    void UpdateControls();

    TSetup FSetup;
    QString FPath;
};

} // namespace kv
