#pragma once

#include "gui/widgets/VirtualKeyboard.h"

#include <QString>
#include <QToolButton>

#include <functional>

class QWidget;

namespace kv {

class TGlobalOptions;
class TOptions;
class TStealthEdit;

// What the on-screen keyboard of a protected field needs: the layouts folder, the layout chosen
// last, whether the choice belongs to the installation (no account open yet) and where it is
// kept.
struct TKeyboardSetup {
    QString LayoutsFolder;
    QString StoredLayout;
    bool Global = true;
    TVirtualKeyboard::TStoreLayout Store = {};

    // The open account's options, saved at once to `settingsFile`.
    static TKeyboardSetup ForAccount(TOptions& options, const QString& settingsFile);
    // The installation's options: for dialogs shown before any account is open.
    static TKeyboardSetup ForGlobal(TGlobalOptions& options);
    // The program's own layouts and the default layout, the choice kept nowhere: for a dialog
    // whose caller says nothing.
    static TKeyboardSetup ProgramDefault();
};

// Asked at each click, so that a layout chosen at the last use is the one offered.
using TKeyboardSource = std::function<TKeyboardSetup()>;

// The button "btnShowVirtualKB" beside a protected field: opens the on-screen keyboard below
// `target` and lets it type there. Without a source the program's default layout is used.
QToolButton* NewKeyboardButton(QWidget* parent, TStealthEdit* target, TKeyboardSource source);

} // namespace kv
