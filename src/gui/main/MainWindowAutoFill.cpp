// The main window's auto-fill: smart auto-fill by the hot key and the icon bar's runs.

#include "gui/main/MainWindow.h"

#include "core/autofill/AutoFillRun.h"
#include "core/autofill/DummyAutoFill.h"
#include "core/settings/Language.h"
#include "core/settings/Options.h"
#include "core/tree/RecordEditRules.h"
#include "core/tree/TreeOperations.h"
#include "gui/autofill/AutoFillCommands.h"
#include "gui/autofill/IconBarAutoFill.h"
#include "gui/main/IconBarPage.h"
#include "gui/widgets/QXDialogs.h"
#include "platform/Platform.h"

#include <QUrl>

namespace kv {
namespace {

// The add-on's message comes when its page is ready; the page gets a moment more.
constexpr int kDummyMessageWaitMs = 500;

} // namespace

// Hands the hot key's smart auto-fill to the auto-fill commands as it is; the window adds no
// checks of its own here.
void TfrmMain::SmartAutoFill() {
    FAutoFill->SmartAutoFill();
}

// Returns false without asking anything when there are no operations, the id is stale or the node
// is not a record.
bool TfrmMain::AddAutoFillItem(TNodeId record, const TAutoFillItem& item) {
    if (!FOps || !FTree->IsValid(record) || FTree->Kind(record) != nkRecord)
        return false;
    // As the record editor does: the edit question first; the edit itself refuses read-only.
    const TAskedFirst asked(*FOps);
    if (!asked.Granted())
        return false;
    // The record's current entry, taken whole so that only its auto-fill text changes and every
    // other field goes back as it was.
    TUnmaskedEntry entry = FTree->Entry(record);
    QList<TAutoFillItem> items = UnpackAutoFillItems(entry->AutoFill);
    items.append(item);
    // The new item goes last in the unpacked list, and the old packed text is given to the packer
    // together with the list.
    entry.Edit().AutoFill = PackAutoFillItems(items, entry->AutoFill);
    // The editor is finished with the result whether or not the edit was done, and the caller
    // learns the outcome from Done().
    const TTreeResult result = FOps->EditRecord(record, *entry, {});
    FinishEditor(result);
    return result.Done();
}

void TfrmMain::FillIconBar() {
    // Without a tree or operations the list stays empty, so the icon bar is cleared rather than
    // left showing the icons of a closed tree.
    QList<TIconBarEntry> entries;
    if (FTree && FOps)
        for (const TDummyAutoFillEntry& entry : DummyAutoFillEntries(*FTree))
            entries.append({entry.Record, entry.Item, entry.Caption});
    FIconBar->SetEntries(entries);
}

void TfrmMain::RunIconBarAutoFill(const TIconBarEntry& entry) {
    // A stale entry, such as one left from before a reload, is dropped quietly.
    if (!FTree || !FTree->IsValid(entry.Record) || FTree->Kind(entry.Record) != nkRecord)
        return;
    const QList<TAutoFillItem> items = UnpackAutoFillItems(FTree->AutoFill(entry.Record));
    // The entry's index must still point at an add-on item of the record; an item that was removed
    // or changed to another type since the icon bar was filled is ignored.
    if (entry.Item < 0 || entry.Item >= items.size() || items[entry.Item].AutoFillType != aftDummy)
        return;
    const TAutoFillItem& item = items[entry.Item];
    // The record's values are needed only to build the request, and they are wiped right after
    // that, before any file is written or a page is opened.
    TScriptRecord values = ScriptRecordOf(*FTree, entry.Record);
    const TDummyAutoFillRequest request = DummyAutoFillRequest(item, values);
    WipeScriptRecord(values);
    // Writes the request files into the private folder; when that fails, the error names the full
    // path of the request file and nothing is opened.
    if (!FIconBarAutoFill->Prepare(FContext.Platform.PrivateFolder(), entry.Record, request)) {
        QXDialogs::Error(GetText(QStringLiteral("Global"), QStringLiteral("msgCantOpen")) + QLatin1Char(' ') +
                             FContext.Platform.PrivateFolder() + QLatin1Char('/') + TIconBarAutoFill::kRequestFile,
                         this);
        return;
    }
    const QString target = QString::fromUtf8(item.Target);
    // A bare address ("example.com/login") opens as a web page.
    const QUrl url = QUrl(target, QUrl::StrictMode);
    if (url.scheme().isEmpty() || !FContext.Platform.OpenUrl(url))
        FContext.Platform.OpenUrl(QUrl(QStringLiteral("http://") + target));
}

// Waits first, then takes whatever run Prepare left pending, once only. It stops when nothing is
// pending or the record no longer exists, and asks the master password when the account asks it
// for auto-fill.
void TfrmMain::DummyAutoFillMessage() {
    TAutoFillCommands::Wait(kDummyMessageWaitMs);
    const std::optional<TIconBarAutoFill::TPending> pending = FIconBarAutoFill->TakePending();
    if (!pending || !FTree || !FTree->IsValid(pending->Record))
        return;
    if (FTree->AsksMasterPassword(ampAutoFill) && !AskMasterPassword())
        return;
    FAutoFill->RunScript(pending->Record, pending->RunScript, FContext.Options.Delay);
}

} // namespace kv
