// Record templates in the main window: "Add record from template..." and a template handed
// over on the command line or by another copy. The template's record is added to its template
// group and opened in the record editor; Cancel takes it out again.

#include "gui/main/MainWindow.h"

#include "core/exchange/RecordTemplate.h"
#include "core/session/AccountSession.h"
#include "core/settings/GlobalOptions.h"
#include "core/settings/Language.h"
#include "core/settings/Options.h"
#include "core/tree/Payload.h"
#include "gui/editors/Editors.h"
#include "gui/exchange/LoadTemplateDialog.h"
#include "gui/tree/TreeController.h"
#include "gui/tree/TreeView.h"
#include "gui/widgets/QXDialogs.h"
#include "platform/Platform.h"

#include <QEventLoop>
#include <QTimer>

namespace kv {
namespace {

// After a wrong password the answer comes a moment later.
constexpr int kWrongPasswordPauseMs = 150;

} // namespace

void TfrmMain::AddRecordFromTemplate() {
    if (FContext.Options.ReadOnly || !FSession || FSession->IsLocked())
        return;
    const QString file = TfrmLoadTemplate::Run([this](const QUrl& url) { FContext.Platform.OpenUrl(url); }, this);
    if (!file.isEmpty())
        ApplyTemplateFile(file);
}

void TfrmMain::ApplyTemplateFile(const QString& file) {
    if (!FSession || FSession->IsLocked() || !FEditors)
        return;
    if (FContext.Options.ReadOnly) {
        QXDialogs::Error(GetText(QStringLiteral("frmMain"), QStringLiteral("msgCannotApplyTemplateNow")), this);
        return;
    }
    const TTemplateLoad load = LoadTemplate(*FTree, FSession->StoreKey(), FContext.Plugins, file,
                                            FContext.Global.TemplatePassword.toUtf8(), TrashCaption());
    if (load.Record == kNoNode) {
        if (load.WrongPassword) {
            QEventLoop pause;
            QTimer::singleShot(kWrongPasswordPauseMs, &pause, &QEventLoop::quit);
            pause.exec();
        }
        if (!load.ErrorKey.isEmpty())
            QXDialogs::Error(GetText(QStringLiteral("Global"), load.ErrorKey), this);
        if (!load.StoreError.isEmpty())
            QXDialogs::Error(load.StoreError, this);
        return;
    }
    FTreeController->Refresh(load.Record);
    const TTreeResult result = RunEditRecord(*FEditors, this, load.Record);
    if (!result.Done()) {
        // Cancel takes the record out again; a template group made for it stays.
        RemoveTemplateRecord(*FTree, FSession->StoreKey(), load.Record);
        FTreeController->Refresh(load.Group);
        FSession->Saver().SaveNow(false);
        if (!result.Refusal.isEmpty())
            FTreeController->ShowRefusal(result);
    } else {
        FTreeController->Refresh(result.Focus != kNoNode ? result.Focus : load.Record);
        FSession->Saver().SaveNow(true);
    }
    UpdateInfo();
    UpdateStatus();
    UpdateActions();
}

} // namespace kv
