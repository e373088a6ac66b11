#pragma once

#include "core/tree/Tree.h"
#include "gui/main/MainContext.h"

#include <QObject>
#include <QString>

#include <functional>

class QWidget;

namespace kv {

class TAccountSession;
class TStealthEdit;

// "Export to PassCard" and "Import from PassCard...": the dialogs, questions and messages
// around the core's card routines. The window sets the hooks.
class TPassCardCommands : public QObject {
    Q_OBJECT
public:
    TPassCardCommands(TMainContext& context, QWidget* parent);

    TAccountSession* Session = nullptr;
    // The master-password questions of the account's flags: before values and files leave
    // the account (export), before items are changed (import). True to go on; unset: go on.
    std::function<bool()> AskToCopy;
    std::function<bool()> AskToEdit;
    // The virtual keyboard and the password generator of the save dialog's password field.
    std::function<void(TStealthEdit*)> ShowKeyboard;
    std::function<QString()> GeneratePassword;
    // The tree changed under the view: show it again, focus, select and expand `item`.
    std::function<void(TNodeId item)> OnMerged;
    // The folder the choosers start in (the documents folder by default).
    QString StartFolder;

    // The save dialog for `item`, then the card; true when a card was written.
    bool Export(TNodeId item);
    // The open dialog, the password box, the card merged with its questions and the account
    // saved once; true when the card was merged.
    bool Import();

private:
    TMainContext& FContext;
    QWidget* FParent;
};

} // namespace kv
