/*
 * Exercises the main window on the fixture's sample account. It checks what the field list shows
 * for each kind of node, how copies reach the clipboard tagged with a secret hint and are cleared
 * by the window's clipboard guard, and how field rows open URLs, mail, commands and attachments
 * through recorded ports. It also covers tree drag-and-drop rules and moves between groups, how
 * delete and restore update focus and the status bar, and how expanded state and focus come back
 * after a reload. Modal dialogs are answered by scripts, pollers or zero timers acting on the
 * active modal widget.
 */
#include "gui/widgets/QXFileDialogs.h"
#include "gui/main/MainWindow.h"

#include "gui/editors/RecordEditDialog.h"
#include "gui/main/FieldList.h"
#include "gui/main/MainActions.h"
#include "gui/main/QtClipboard.h"
#include "gui/main/RecordActions.h"
#include "gui/passgen/PassGenWindow.h"
#include "gui/tree/TreeController.h"
#include "gui/tree/TreeModel.h"
#include "gui/widgets/StealthEdit.h"
#include "gui/main/MainWindowFixture.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QLabel>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QTest>
#include <QTimer>

#include <memory>

namespace kv {
namespace {

using kvtest::TMainWindowFixture;
using QXDialogs::TDialogKind;

// Looks up a frmMain string in the current language, so the checks follow the loaded translation.
QString MainText(const char* key) {
    return GetText(QStringLiteral("frmMain"), QLatin1String(key));
}

QString ClipboardText() {
    return QGuiApplication::clipboard()->text(QClipboard::Clipboard);
}

// Returns the bytes stored under TQtClipboardPort::kHintMimeType, or an empty array when the
// clipboard holds no mime data.
QByteArray ClipboardHint() {
    const QMimeData* data = QGuiApplication::clipboard()->mimeData(QClipboard::Clipboard);
    return data ? data->data(TQtClipboardPort::kHintMimeType) : QByteArray();
}

class MainWindowTest : public TMainWindowFixture {
protected:
    // Takes a snapshot of the field list as a caption and shown text for each row, in row order.
    QList<std::pair<QString, QString>> Rows() {
        QList<std::pair<QString, QString>> rows;
        const TFieldList& list = FWindow->FieldList();
        for (int i = 0; i < list.RowCount(); ++i)
            rows.append({list.Row(i).Caption, list.Row(i).Shown});
        return rows;
    }
};

TEST_F(MainWindowTest, FieldListMasksPasswordsAlsoInsideMacrosAndShowsExpiryRows) {
    OpenWindow();
    Focus(N.Bank);
    using TRows = QList<std::pair<QString, QString>>;
    // The password row is masked, and the same mask replaces %Password% inside the URL and Run
    // values, while %Login% is expanded in plain text. The e-mail value is shown exactly as
    // stored.
    EXPECT_EQ(Rows(), (TRows{{"Login", "joe"},
                             {"Password", "*********"},
                             {"URL", "https://bank.example/?u=joe&p=*********"},
                             {"Run", "/bin/echo joe *********"},
                             {"E-mail", "joe@bank.example?bcc=eve@evil.example"},
                             {"File", "../../statement.pdf"},
                             {"Note", "plain note"}}));
    auto* comment = FWindow->findChild<QPlainTextEdit*>(QStringLiteral("memComment"));
    ASSERT_NE(comment, nullptr);
    EXPECT_EQ(comment->toPlainText(), QStringLiteral("the bank's comment"));

    // Row 2 is selected before the refresh so the check below can confirm that UpdateInfo keeps
    // the selection. The option change only shows after UpdateInfo.
    FWindow->FieldList().SelectRow(2);
    FOptions.HidePasswordsInMainWindow = false;
    FWindow->UpdateInfo();
    EXPECT_EQ(Rows()[1].second, QStringLiteral("p4ss word"));
    EXPECT_EQ(Rows()[2].second, QStringLiteral("https://bank.example/?u=joe&p=p4ss word"));
    ASSERT_NE(FWindow->FieldList().SelectedRow(), nullptr);
    EXPECT_EQ(FWindow->FieldList().SelectedRow()->Field, 2) << "the selected row stays selected";
    // A search match names its field; the row is found without regard to case.
    ASSERT_TRUE(FWindow->FieldList().SelectFieldRow(QStringLiteral("e-MAIL")));
    EXPECT_EQ(FWindow->FieldList().SelectedRow()->Caption, QStringLiteral("E-mail"));
    EXPECT_FALSE(FWindow->FieldList().SelectFieldRow(QStringLiteral("No such field")));

    // Expired shows its two fields plus two extra rows, the expire date and the expired notice.
    // The earlier selection of row 2 no longer exists there.
    Focus(N.Expired);
    const TRows expired = Rows();
    ASSERT_EQ(expired.size(), 4);
    EXPECT_EQ(expired[2].first, MainText("strExpireDate"));
    EXPECT_EQ(expired[3].second, MainText("strThisRecordIsExpired"));
    EXPECT_EQ(FWindow->FieldList().SelectedRow()->Field, TFieldRow::kExpiredRow)
        << "a row that no longer exists selects the last row";
    Focus(N.Shop);
    EXPECT_EQ(Rows().size(), 2) << "no expiry rows for a record that does not expire";
    Focus(N.Shops);
    // A folder has no field rows. The comment pane shows the folder's own comment instead.
    EXPECT_TRUE(Rows().isEmpty());
    EXPECT_EQ(comment->toPlainText(), QStringLiteral("online shops"));
}

TEST_F(MainWindowTest, CopiesCarryTheSecretHintAndTheGuardClearsOnlyItsOwnText) {
    OpenWindow();
    Focus(N.Bank);
    TMainActions& actions = FWindow->Actions();
    TKVClipboard& guard = FWindow->Clipboard();
    // A clear interval is set so that each copy arms the guard. Tick below stands in for the
    // period passing.
    FOptions.ClipBoardClearInterval = 10;

    struct TCase {
        const char* Name;
        std::function<void()> Copy;
        QString Expected;
    };
    TFieldList& list = FWindow->FieldList();
    auto* comment = FWindow->findChild<QPlainTextEdit*>(QStringLiteral("memComment"));
    // Every way of copying must put the real value on the clipboard, never the masked one, along
    // with the secret hint. The two numbered record actions are expected to copy Shop's password
    // and Bank's login.
    const TCase cases[] = {
        {"Copy login", [&] { actions.actCopyLogin->trigger(); }, QStringLiteral("joe")},
        {"Copy password", [&] { actions.actCopyPassword->trigger(); }, QStringLiteral("p4ss word")},
        {"Ctrl+C on the URL row copies the real value",
         [&] {
             list.SelectRow(2);
             QTest::keyClick(&list, Qt::Key_C, Qt::ControlModifier);
         },
         QStringLiteral("https://bank.example/?u=joe&p=p4ss word")},
        {"right button on the password row",
         [&] {
             // Clicks the centre of row 1, the password row.
             const QRect rect = list.visualItemRect(list.topLevelItem(1));
             QTest::mouseClick(list.viewport(), Qt::RightButton, Qt::NoModifier, rect.center());
         },
         QStringLiteral("p4ss word")},
        {"double click on the note row",
         [&] {
             list.SelectRow(6);
             FWindow->RecordActions().ActivateRow(N.Bank, list.Row(6));
         },
         QStringLiteral("plain note")},
        {"double click on the comment pane", [&] { QTest::mouseDClick(comment->viewport(), Qt::LeftButton); },
         QStringLiteral("the bank's comment")},
        {"a bookmark click with action 2", [&] { FWindow->RecordActions().PerformRecordAction(N.Shop, 2); },
         QStringLiteral("shop-pw")},
        {"record action 6 copies field 1", [&] { FWindow->RecordActions().PerformRecordAction(N.Bank, 6); },
         QStringLiteral("joe")},
    };
    for (const TCase& c : cases) {
        // The clipboard is emptied before each case, so a value left from the previous case cannot
        // pass the check.
        QGuiApplication::clipboard()->clear();
        c.Copy();
        EXPECT_EQ(ClipboardText(), c.Expected) << c.Name;
        EXPECT_EQ(ClipboardHint(), QByteArray("secret")) << c.Name;
        EXPECT_TRUE(guard.IsArmed()) << c.Name;
    }

    // The clear period passes: the guard's own text goes, text copied by others stays.
    guard.Tick();
    EXPECT_EQ(ClipboardText(), QString());
    EXPECT_FALSE(guard.IsArmed());
    actions.actCopyPassword->trigger();
    QGuiApplication::clipboard()->setText(QStringLiteral("from another program"));
    // The text now belongs to another program, so Tick leaves it in place and the guard stays
    // armed.
    guard.Tick();
    EXPECT_EQ(ClipboardText(), QStringLiteral("from another program"));
    EXPECT_TRUE(guard.IsArmed());
    actions.actClearClipboard->trigger();
    EXPECT_EQ(ClipboardText(), QString()) << "Clear Clipboard empties whatever is there";

    // With the copy question on, a wrong master password copies nothing.
    FWindow->Tree().SetAmpFlags({false, false, false, false, false, true, false});
    QXDialogs::ScriptAnswer(true, QStringLiteral("wrong"));
    actions.actCopyLogin->trigger();
    EXPECT_EQ(ClipboardText(), QString());
    QXDialogs::ScriptAnswer(true, QStringLiteral("master"));
    actions.actCopyLogin->trigger();
    EXPECT_EQ(ClipboardText(), QStringLiteral("joe"));
    const QList<QXDialogs::TShownDialog> shown = QXDialogs::TakeShown();
    // Of the three recorded dialogs, the middle one is the error shown after the wrong password.
    ASSERT_EQ(shown.size(), 3);
    EXPECT_EQ(shown[1].Kind, TDialogKind::dkError);

    // Closing the program clears the guard's own text.
    FWindow.reset();
    EXPECT_EQ(ClipboardText(), QString());
}

// Turns the event loop until `poll` has done its work (it stops), at most 10 seconds.
bool WaitUntilStopped(const QTimer& poll) {
    QElapsedTimer elapsed;
    elapsed.start();
    // Processes events in slices of up to 20 ms while the timer runs. The result tells whether it
    // stopped before the 10 second limit.
    while (poll.isActive() && elapsed.elapsed() < 10000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return !poll.isActive();
}

TEST_F(MainWindowTest, EditorAndGeneratorCopiesAreGuardedAndGoAtLock) {
    OpenWindow();
    Focus(N.Bank);
    FOptions.ClipBoardClearInterval = 10;
    TKVClipboard& guard = FWindow->Clipboard();

    struct TCase {
        const char* Name;
        std::function<void()> Open;
        std::function<QString(QDialog*)> Copy; // in the open dialog; what it copied
    };
    const TCase cases[] = {
        {"Ctrl+C on the record editor's shown password", [&] { FWindow->Actions().actEdit->trigger(); },
         [](QDialog* dialog) {
             TStealthEdit* password = static_cast<TfrmEditRecord*>(dialog)->Row(1).Password;
             password->setFocus();
             password->selectAll();
             QTest::keyClick(password, Qt::Key_C, Qt::ControlModifier);
             return password->Pass();
         }},
        {"the generator's copy button", [&] { FWindow->Actions().Action(mcShowPassgenForm)->trigger(); },
         [](QDialog* dialog) {
             auto* generator = static_cast<TfrmPassGen*>(dialog);
             generator->Generate();
             generator->CopyPassword();
             return generator->Password();
         }},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        QGuiApplication::clipboard()->clear();
        QString copied;
        // WhileModal watches for modal dialogs while Open runs. The callback returns false for any
        // other dialog. For the editor or the generator it copies, rejects the dialog and returns
        // true, after which the poll stops.
        const auto poll = kvtest::WhileModal<QDialog>([&](QDialog* dialog) {
            if (!qobject_cast<TfrmEditRecord*>(dialog) && !qobject_cast<TfrmPassGen*>(dialog))
                return false;
            copied = c.Copy(dialog);
            dialog->reject();
            return true;
        });
        // Open blocks in the dialog's modal loop until the callback rejects the dialog.
        c.Open();
        ASSERT_TRUE(WaitUntilStopped(*poll));
        ASSERT_FALSE(copied.isEmpty());
        EXPECT_EQ(ClipboardText(), copied);
        EXPECT_EQ(ClipboardHint(), QByteArray("secret"));
        EXPECT_TRUE(guard.IsArmed()) << "the account's clear period runs";

        // Locking takes the copy away and forgets it.
        FWindow->SetSessionLocked(true);
        EXPECT_EQ(ClipboardText(), QString());
        // HoldsValue being false means the guard has also forgotten the copied value, not just
        // cleared the clipboard.
        EXPECT_FALSE(guard.HoldsValue());
        FWindow->SetSessionLocked(false);
    }
}

TEST_F(MainWindowTest, RowsOpenUrlsMailAndRunCommandsWithoutAShell) {
    OpenWindow();
    Focus(N.Bank);
    TRecordActions& actions = FWindow->RecordActions();
    QString program;
    QStringList arguments;
    // StartProcess is replaced so the Run row is captured instead of started. The command arrives
    // as a program plus an argument list, with the password kept whole, space included.
    actions.StartProcess = [&](const QString& p, const QStringList& a) {
        program = p;
        arguments = a;
        return true;
    };
    QString suggested;
    const QString target = FDir.path() + QStringLiteral("/saved.pdf");
    // The file chooser answers with target and records the suggested name. The attachment's
    // relative path is expected to be reduced to its file name.
    QXFileDialogs::SetResponder([&](QXFileDialogs::TChooserKind, const QString&, const QString& name) {
        suggested = name;
        return target;
    });
    const TFieldList& list = FWindow->FieldList();
    // Rows 2 to 5 are URL, Run, E-mail and File. Only the URL and the e-mail reach OpenUrl, so two
    // opened URLs are expected.
    for (int row : {2, 3, 4, 5})
        actions.ActivateRow(N.Bank, list.Row(row));

    ASSERT_EQ(FPlatform.OpenedUrls.size(), 2);
    // The space in the password is encoded as %20. In the mailto URL, ? and = are percent-encoded,
    // so the whole stored text remains the address.
    EXPECT_EQ(FPlatform.OpenedUrls[0].toString(QUrl::FullyEncoded),
              QStringLiteral("https://bank.example/?u=joe&p=p4ss%20word"));
    EXPECT_EQ(FPlatform.OpenedUrls[1].toString(QUrl::FullyEncoded),
              QStringLiteral("mailto:joe@bank.example%3Fbcc%3Deve@evil.example"));
    EXPECT_EQ(program, QStringLiteral("/bin/echo"));
    EXPECT_EQ(arguments, (QStringList{"joe", "p4ss word"}));
    EXPECT_EQ(suggested, QStringLiteral("statement.pdf"));
    QFile saved(target);
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    EXPECT_EQ(saved.readAll(), QByteArray("PDF-CONTENT"));
    // The saved attachment must be readable by neither group nor others.
    EXPECT_EQ(saved.permissions() & (QFileDevice::ReadOther | QFileDevice::ReadGroup), QFileDevice::Permissions());

    // A URL the shell refuses is tried once more with "http://".
    FPlatform.OpenedUrls.clear();
    FPlatform.OpenSucceeds = false;
    // With OpenSucceeds false, the first attempt is refused and the second one, with an http
    // scheme, is recorded as well.
    actions.OpenUrls(N.Bank);
    ASSERT_EQ(FPlatform.OpenedUrls.size(), 2);
    EXPECT_EQ(FPlatform.OpenedUrls[1].scheme(), QStringLiteral("http"));
    EXPECT_TRUE(FPlatform.OpenedUrls[1].toString().contains(QStringLiteral("bank.example")));
}

TEST_F(MainWindowTest, DropsFollowTheTreeRulesAndMovesBetweenGroupsLinkFields) {
    OpenWindow();
    TKVTreeModel& model = FWindow->TreeController().Model();
    // Builds the mime data the model produces for dragging one node. The unique_ptr owns the
    // returned object.
    auto drag = [&](TNodeId item) { return std::unique_ptr<QMimeData>(model.mimeData({model.IndexOf(item)})); };
    struct TCase {
        const char* Name;
        TNodeId Item;
        TNodeId Target;
        bool Accepted;
    };
    // A record may go into its own group's trash but not into another group's. A record already in
    // the trash cannot be dragged out.
    const TCase cases[] = {
        {"record on a folder", N.Bank, N.Shops, true},
        {"record on its own parent", N.Shop, N.Shops, false},
        {"folder into its own subtree", N.Shops, N.Old, false},
        {"group on a group", N.Mail, N.Web, true},
        {"group on a folder", N.Mail, N.Shops, false},
        {"record on itself", N.Bank, N.Bank, false},
        {"record from the trash", N.Gone, N.Shops, false},
        {"record into its own trash", N.Bank, N.WebTrash, true},
        {"record into another group's trash", N.Inbox, N.WebTrash, false},
        {"record into another group", N.Inbox, N.Web, true},
    };
    for (const TCase& c : cases) {
        const std::unique_ptr<QMimeData> data = drag(c.Item);
        EXPECT_EQ(model.canDropMimeData(data.get(), Qt::MoveAction, -1, -1, model.IndexOf(c.Target)), c.Accepted)
            << c.Name;
    }
    // Data under the model's mime type that the model did not produce is refused.
    QMimeData foreign;
    foreign.setData(TKVTreeModel::kMimeType, QByteArray("not from this tree"));
    EXPECT_FALSE(model.canDropMimeData(&foreign, Qt::MoveAction, -1, -1, model.IndexOf(N.Web)));

    // Read-only mode refuses a drop that is otherwise allowed. The option is reset so that the
    // moves below can run.
    FOptions.ReadOnly = true;
    EXPECT_FALSE(model.canDropMimeData(drag(N.Bank).get(), Qt::MoveAction, -1, -1, model.IndexOf(N.Shops)));
    FOptions.ReadOnly = false;

    // Mail's fields link to Web's by themselves: the move goes through and is saved.
    TTreeController& controller = FWindow->TreeController();
    controller.Drop(N.Inbox, N.Web, false);
    TKVTree& tree = FWindow->Tree();
    EXPECT_EQ(tree.FindPath("Mail/Inbox"), kNoNode);
    const TNodeId moved = tree.FindPath("Web/Inbox");
    ASSERT_NE(moved, kNoNode);
    // Field 1 of the moved record still holds Mail's password. The move is saved at once, so
    // nothing is left pending.
    EXPECT_EQ(tree.FieldValue(moved, 1), QByteArray("mail-pw"));
    EXPECT_FALSE(FWindow->AccountSession().HasPendingChanges());

    // Other has text fields only: the links dialog decides, and its Cancel changes nothing.
    QString asked;
    // The links dialog is modal, so the zero timer fires inside its loop. It records the active
    // modal widget's name and closes it, which acts as Cancel.
    QTimer::singleShot(0, [&asked] {
        if (QWidget* dialog = QApplication::activeModalWidget()) {
            asked = dialog->objectName();
            dialog->close();
        }
    });
    controller.Drop(N.Bank, N.Other, true);
    EXPECT_EQ(asked, QStringLiteral("frmGroupsLinksEditor"));
    EXPECT_EQ(tree.FindPath("Other/Bank"), kNoNode);

    // Within a group: a record dropped on a folder lands there and a save is scheduled.
    controller.Drop(N.Bank, N.Shops, false);
    EXPECT_EQ(tree.Parent(N.Bank), N.Shops);
    EXPECT_TRUE(FWindow->AccountSession().HasPendingChanges());
    FWindow->SavePendingTree();
    EXPECT_FALSE(FWindow->AccountSession().HasPendingChanges());
}

TEST_F(MainWindowTest, DeleteAndRestoreAskFocusAndUpdateTheStatusBar) {
    OpenWindow();
    auto* items = FWindow->findChild<QLabel*>(QStringLiteral("pnlStatus0"));
    auto* bookmarks = FWindow->findChild<QLabel*>(QStringLiteral("pnlStatus1"));
    auto* expired = FWindow->findChild<QLabel*>(QStringLiteral("pnlStatus2"));
    ASSERT_TRUE(items && bookmarks && expired);
    // 14 nodes in total: three groups, their three trash nodes, two folders and six records.
    EXPECT_EQ(items->text(), MainText("strItemsInTreeCount").arg(14));
    EXPECT_EQ(bookmarks->text(), MainText("strBookMarkedRecordsCount").arg(1));
    EXPECT_EQ(expired->text(), MainText("strExpiredRecordCount").arg(1));

    Focus(N.Shop);
    FWindow->UpdateActions();
    // A scripted yes answers the delete confirmation.
    QXDialogs::ScriptAnswer(true);
    FWindow->Actions().actDelete->trigger();
    const QList<QXDialogs::TShownDialog> shown = QXDialogs::TakeShown();
    ASSERT_EQ(shown.size(), 1);
    EXPECT_EQ(shown[0].Text, MainText("msgConfirmDeleteRecordToTrash").arg(QStringLiteral("Shop")));
    TKVTree& tree = FWindow->Tree();
    // The record moves into its group's trash rather than being removed from the tree.
    EXPECT_EQ(tree.Parent(N.Shop), N.WebTrash);
    EXPECT_EQ(FWindow->TreeView().FocusedNode(), N.Expired) << "focus moves to the next sibling";
    EXPECT_EQ(bookmarks->text(), MainText("strBookMarkedRecordsCount").arg(0)) << "bookmarks in the trash are cleared";

    Focus(N.Shop);
    FWindow->UpdateActions();
    // In the trash, Restore is enabled and Edit is not.
    EXPECT_TRUE(FWindow->Actions().actRestore->isEnabled());
    EXPECT_FALSE(FWindow->Actions().actEdit->isEnabled());
    FWindow->Actions().actRestore->trigger();
    EXPECT_NE(tree.FindPath("Web/Shops/Shop"), kNoNode) << "back in its folder";
    EXPECT_EQ(tree.FindPath("Web/Trash/Shop"), kNoNode);

    // ReadOnly is set directly, and UpdateActions then disables every changing command listed.
    FOptions.ReadOnly = true;
    Focus(N.Bank);
    FWindow->UpdateActions();
    TMainActions& a = FWindow->Actions();
    for (QAction* action :
         {a.actDelete, a.actAddFolder, a.actCopyRecord, a.actMoveToFolder, a.actSortAll, a.actAddToBookmarks})
        EXPECT_FALSE(action->isEnabled()) << action->objectName().toStdString();
    EXPECT_TRUE(a.actCopyPassword->isEnabled()) << "copying stays available read-only";
}

TEST_F(MainWindowTest, TheStatusBarSaysWhileTheSessionIsReadOnly) {
    OpenWindow();
    auto* readOnly = FWindow->findChild<QLabel*>(QStringLiteral("pnlReadOnly"));
    ASSERT_NE(readOnly, nullptr);
    EXPECT_TRUE(readOnly->isHidden());
    FWindow->UpdateActions();
    FWindow->Actions().Action(mcReadOnly)->trigger();
    // The read-only command completes after control returns to the event loop, so the test waits
    // up to 100 times 10 ms for the option to change.
    for (int i = 0; i < 100 && !FOptions.ReadOnly; ++i)
        QTest::qWait(10);
    ASSERT_TRUE(FOptions.ReadOnly);
    EXPECT_FALSE(readOnly->isHidden());
    EXPECT_EQ(readOnly->text(), MainText("strReadOnlyStatus"));
}

TEST_F(MainWindowTest, ExpandedStateAndFocusComeBackAfterTheNextLogOn) {
    OpenWindow();
    // Collapsing first means the saved expansion comes only from focusing Shop.
    FWindow->TreeView().collapseAll();
    Focus(N.Shop); // opens Web and Shops
    FWindow->SaveTreeState();
    // UnloadTree empties the tree, so node ids must be looked up again after LoadTree.
    FWindow->UnloadTree();
    EXPECT_EQ(FWindow->Tree().NodeCount(), 0);

    ASSERT_TRUE(FWindow->LoadTree(nullptr));
    FindNodes();
    // Loading alone does not expand Shops. Only RestoreTreeState brings back the saved expansion
    // and focus.
    EXPECT_FALSE(FWindow->TreeView().IsNodeExpanded(N.Shops));
    FWindow->RestoreTreeState();
    EXPECT_TRUE(FWindow->TreeView().IsNodeExpanded(N.Web));
    EXPECT_TRUE(FWindow->TreeView().IsNodeExpanded(N.Shops));
    EXPECT_FALSE(FWindow->TreeView().IsNodeExpanded(N.Mail));
    EXPECT_EQ(FWindow->TreeView().FocusedNode(), N.Shop);
}

} // namespace
} // namespace kv
