/*
 * Tests two tree dialogs of the main window. "Move to folder" runs through a replaced ExecDialog,
 * which records the folders offered and answers with a target and copy flag chosen by the test.
 * Renaming in place runs on a view clock the test sets, to check how long a click after a double
 * click is ignored.
 */
#include "gui/main/MainWindow.h"

#include "gui/main/MainActions.h"
#include "gui/main/MainWindowFixture.h"
#include "gui/tree/MoveToFolderDialog.h"
#include "gui/tree/TreeController.h"
#include "gui/tree/TreeModel.h"
#include "gui/tree/TreeView.h"

#include <QAction>
#include <QTest>
#include <QTreeWidget>

namespace kv {
namespace {

using kvtest::TMainWindowFixture;

class TreeDialogsTest : public TMainWindowFixture {};

TEST_F(TreeDialogsTest, MoveToFolderOffersGroupsAndFoldersOutsideTheTrashAndMovesOrCopies) {
    OpenWindow();
    QStringList offered;
    bool copy = true;
    TNodeId target = N.Old;
    // Replaces showing the dialog. It reads the offered list, applies target and copy, and
    // accepts. It captures by reference, so changing copy and target between triggers changes the
    // next answer.
    FWindow->TreeController().ExecDialog = [&](QDialog& dialog) {
        auto& move = dynamic_cast<TfrmMoveToFolder&>(dialog);
        auto* list = move.findChild<QTreeWidget*>();
        offered.clear();
        for (QTreeWidgetItemIterator it(list); *it; ++it)
            offered << (*it)->text(0);
        move.SetTarget(target);
        move.SetCopy(copy);
        return int(QDialog::Accepted);
    };
    // Within one group: moves between groups ask through the links dialog.
    Focus(N.Bank);
    // Refreshes the actions for the new focus before actMoveToFolder is triggered.
    FWindow->UpdateActions();
    FWindow->Actions().actMoveToFolder->trigger();
    EXPECT_EQ(offered, (QStringList{"Web", "Shops", "Old", "Mail", "Other"})) << "no trash, no records";
    const TKVTree& tree = FWindow->Tree();
    EXPECT_NE(tree.FindPath("Web/Shops/Old/Bank"), kNoNode) << "copied";
    EXPECT_NE(tree.FindPath("Web/Bank"), kNoNode) << "the original stays after a copy";

    // The second pass moves rather than copies: the focused original leaves Web and ends up under
    // Shops.
    copy = false;
    target = N.Shops;
    Focus(tree.FindPath("Web/Bank"));
    FWindow->Actions().actMoveToFolder->trigger();
    EXPECT_EQ(tree.FindPath("Web/Bank"), kNoNode);
    EXPECT_NE(tree.FindPath("Web/Shops/Bank"), kNoNode) << "moved";
}

TEST_F(TreeDialogsTest, RenameInPlaceWaitsAfterADoubleClick) {
    OpenWindow();
    FOptions.DoubleClickTreeAction = 0;
    FOptions.DoubleClickTreeAddAction = 0;
    TKVTreeView& view = FWindow->TreeView();
    // The clock starts at the double click, at 50000. A click at 50000+699 falls inside the 700 ms
    // pause; a click at 50700 is the first one outside it.
    qint64 now = 50000;
    view.Clock = [&now] { return now; };
    Focus(N.Shops);
    const QModelIndex index = FWindow->TreeController().Model().IndexOf(N.Shops);
    const QPoint at = view.visualRect(index).center();
    QTest::mouseDClick(view.viewport(), Qt::LeftButton, Qt::NoModifier, at);
    // A click on the selected item within 700 ms of a double click does not start an edit...
    for (const qint64 later : {0, 699}) {
        now = 50000 + later;
        QTest::mouseClick(view.viewport(), Qt::LeftButton, Qt::NoModifier, at);
        EXPECT_FALSE(view.IsEditingName()) << later << " ms after";
    }
    // ...a later one does, once the view has waited out a possible second click of its own.
    now = 50700;
    QTest::mouseClick(view.viewport(), Qt::LeftButton, Qt::NoModifier, at);
    // The edit starts only after the view has waited for a possible second click, so the check
    // polls for up to 10 s instead of checking at once.
    EXPECT_TRUE(QTest::qWaitFor([&] { return view.IsEditingName(); }, 10000));
}

} // namespace
} // namespace kv
