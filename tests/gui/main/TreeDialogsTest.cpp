#include "gui/main/MainWindow.h"

#include "gui/main/MainActions.h"
#include "gui/main/MainWindowFixture.h"
#include "gui/tree/MoveToFolderDialog.h"
#include "gui/tree/TreeController.h"
#include "gui/tree/TreeModel.h"
#include "gui/tree/TreeView.h"

#include <QAction>
#include <QApplication>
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
    FWindow->UpdateActions();
    FWindow->Actions().actMoveToFolder->trigger();
    EXPECT_EQ(offered, (QStringList{"Web", "Shops", "Old", "Mail", "Other"})) << "no trash, no records";
    const TKVTree& tree = FWindow->Tree();
    EXPECT_NE(tree.FindPath("Web/Shops/Old/Bank"), kNoNode) << "copied";
    EXPECT_NE(tree.FindPath("Web/Bank"), kNoNode) << "the original stays after a copy";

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
    Focus(N.Shops);
    const QModelIndex index = FWindow->TreeController().Model().IndexOf(N.Shops);
    const QPoint at = view.visualRect(index).center();
    QTest::mouseDClick(view.viewport(), Qt::LeftButton, Qt::NoModifier, at);
    // The click that follows a double click at once does not start an edit...
    QTest::mouseClick(view.viewport(), Qt::LeftButton, Qt::NoModifier, at);
    EXPECT_FALSE(view.IsEditingName());
    // ...a later one on the selected item does.
    QTest::qWait(750);
    QTest::mouseClick(view.viewport(), Qt::LeftButton, Qt::NoModifier, at);
    QTest::qWait(QApplication::doubleClickInterval() + 100);
    EXPECT_TRUE(view.IsEditingName());
}

} // namespace
} // namespace kv
