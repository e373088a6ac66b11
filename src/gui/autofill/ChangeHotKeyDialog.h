#pragma once

#include "core/settings/ShortCut.h"

#include <QDialog>
#include <QLineEdit>

#include <functional>

class QCheckBox;
class QLabel;
class QPushButton;

namespace kv {

// A line that shows the key combination pressed in it. Backspace or Delete alone clears it;
// Enter and Escape alone belong to the dialog; Ctrl+Alt combinations are not taken (on many
// layouts they type characters).
class THotKeyEdit : public QLineEdit {
    Q_OBJECT
public:
    explicit THotKeyEdit(QWidget* parent = nullptr);
    TShortCut ShortCut() const { return FShortCut; }
    void SetShortCut(TShortCut shortCut);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    bool event(QEvent* event) override;

private:
    TShortCut FShortCut;
};

// What the change dialog needs: the command's name, its combination, whether it is one of the
// system-wide hot keys (then "WIN +" may be ticked), and the two questions its checks ask.
struct TChangeHotKeySetup {
    QString CommandName;
    TGlobalHotKey Current;
    bool Global = false;
    // Whether the combination could be taken as a system-wide hot key right now.
    std::function<bool(const TGlobalHotKey&)> TestHotKey;
    // Whether another command of the table holds the same combination.
    std::function<bool(const TGlobalHotKey&)> HeldByOtherCommand;
};

// "Change hot key": one command's combination, checked on OK: taken by some program, a plain
// letter or digit, held by another command.
class TfrmChangeHotKey : public QDialog {
    Q_OBJECT
public:
    explicit TfrmChangeHotKey(const TChangeHotKeySetup& setup, QWidget* parent = nullptr);
    // The chosen combination (valid after OK).
    TGlobalHotKey HotKey() const;

    QLabel* lblCommand;
    THotKeyEdit* hkHotKey;
    QCheckBox* chkWin;
    QPushButton* btnOK;
    QPushButton* btnCancel;

private:
    void OkClicked();
    TChangeHotKeySetup FSetup;
};

} // namespace kv
