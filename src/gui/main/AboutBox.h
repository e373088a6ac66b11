#pragma once

#include <QDialog>

namespace kv {

// The about box: the program's icon, name, version, edition, licence and site address, and OK.
// Texts come from the language section "frmAbout".
class TfrmAbout : public QDialog {
    Q_OBJECT
public:
    explicit TfrmAbout(QWidget* parent = nullptr);
};

// Shows the about box without blocking; an open one is brought to the front instead of
// opening a second.
void ShowAboutBox(QWidget* parent);

// Closes the about box when it is open (the tray menu and restoring the program do this).
void CloseAboutBox();

// The open about box, or nullptr.
TfrmAbout* OpenAboutBox();

} // namespace kv
