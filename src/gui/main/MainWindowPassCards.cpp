// The main window's pass-card commands: "Export to PassCard" and "Import from PassCard...".
#include "gui/main/MainWindow.h"

#include "core/commands/MainCommands.h"
#include "core/settings/Options.h"
#include "core/storage/OpenAccount.h"
#include "core/session/AccountSession.h"
#include "gui/exchange/PassCardCommands.h"
#include "gui/main/RecordActions.h"
#include "gui/passgen/PassGenWindow.h"
#include "gui/tree/TreeController.h"
#include "gui/tree/TreeModel.h"
#include "gui/tree/TreeView.h"
#include "gui/widgets/StealthEdit.h"
#include "gui/widgets/VirtualKeyboard.h"
#include "platform/Platform.h"

#include <QApplication>
#include <QDir>
#include <QTimer>

namespace kv {

// Wires the pass-card object's callbacks to this window and registers its two menu commands. Each
// callback captures this, so it reaches the window's current options and record actions at the
// moment it runs.
void TfrmMain::ConnectPassCardCommands() {
    TPassCardCommands& cards = *FPassCards;
    cards.AskToCopy = [this] { return FRecordActions->AskToCopy(); };
    // Without options the answer is false, so the user is never asked to edit first.
    cards.AskToEdit = [this] { return FOps && FOps->AskEditFirst(); };
    cards.ShowKeyboard = [this](TStealthEdit* edit) {
        const QString layouts = QDir(FContext.Folders.Resources).filePath(QStringLiteral("Layouts"));
        // Layouts are read from the "Layouts" folder under the resources folder, and the chosen
        // layout is stored through the account's settings file.
        TVirtualKeyboard keyboard(edit->window(), false, layouts, FContext.Options.VirtualKeyboardLayoutFileName,
                                  TVirtualKeyboard::StoreInOptions(FContext.Options, FContext.Account.SettingsFile()));
        keyboard.Execute(edit);
    };
    cards.GeneratePassword = [this] {
        TPassGenContext context{FContext.Account.SettingsFile(), FContext.Options.ReadOnly,
                                FContext.Platform.PrivateFolder()};
        context.CopySecret = [this](const QString& secret) { FRecordActions->PutOnClipboard(secret); };
        context.FlatButtons = FContext.Options.FlatButtonsinPassGen;
        QString chosen;
        // The string stays empty when the generator closes without a choice, and the card dialog
        // gets that empty string back.
        kv::ShowPasswordGenerator(context, QApplication::activeModalWidget(), &chosen);
        return chosen;
    };
    cards.OnMerged = [this](TNodeId item) {
        // The card's items went into the tree past the view: show it anew at the merged item.
        FTreeController->Model().Reset();
        FView->RestoreAfterReset(item);
        if (FTree->IsValid(item)) {
            FView->FocusNode(item);
            FView->ExpandNode(item);
        }
        UpdateInfo();
        UpdateStatus();
        UpdateBookmarksMenu();
        UpdateActions();
    };
    const auto on = [this](TMainCommand command, std::function<void()> work) { OnCommand(command, std::move(work)); };
    // Each opens modal windows: it runs once the menu has closed.
    on(mcExportPassCard, [this] {
        // A zero-delay timer runs the export from the event loop once the menu has closed. Actions
        // are updated afterwards because the tree or the focus may have changed.
        QTimer::singleShot(0, this, [this] {
            FPassCards->Export(FView->FocusedNode());
            UpdateActions();
        });
    });
    on(mcImportPassCard, [this] {
        QTimer::singleShot(0, this, [this] {
            FPassCards->Import();
            UpdateActions();
        });
    });
}

} // namespace kv
