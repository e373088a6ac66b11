#pragma once

#include <QToolBar>

class QToolButton;

namespace kv {

class TMainActions;
class TOptions;

// The main window's toolbar: "Add..." with a drop-down of the four add commands, Edit, Delete,
// Copy with a drop-down of the record's fields, AutoFill, Generator, Find, Lock and Log off.
// Each button takes its caption, hint and enabled state from its command.
class TMainToolbar : public QToolBar {
    Q_OBJECT
public:
    TMainToolbar(TMainActions& actions, QWidget* parent);

    // Caption style (0 under the picture, 1 at its right, 2 none: 35 by 35 pixel buttons) and
    // flat or raised buttons, as the options say.
    void ApplyStyle(const TOptions& options);
    // Enables "Add..." while any of the add commands can run.
    void UpdateAddButton();
    // The captions after a language change: the add button's own caption and hint.
    void Translate();
    // The buttons' pictures from the skin (at log-on and on the apply-skin message).
    void LoadPictures();

private:
    QToolButton* AddButton(QAction* action, const char* picture, const char* name);

    TMainActions& FActions;
    QAction* FAdd;
    QList<QToolButton*> FButtons;
    QList<QAction*> FPictureActions; // in the order of the toolbar's picture list
};

} // namespace kv
