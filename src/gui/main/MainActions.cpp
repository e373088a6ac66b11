#include "gui/main/MainActions.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QWidget>

namespace kv {

QAction* TMainActions::Make(const char* name, const QString& caption) {
    auto* action = new QAction(caption, FWindow);
    action->setObjectName(QLatin1String(name));
    action->setShortcutVisibleInContextMenu(false);
    FWindow->addAction(action);
    return action;
}

TMainActions::TMainActions(QWidget* window) : QObject(window), FWindow(window) {
    // Design captions; the language file replaces them by object name.
    actAddGroup = Make("actAddGroup", QStringLiteral("Add &group..."));
    actAddGroup->setShortcut(QKeySequence(QStringLiteral("Shift+Ctrl+Ins")));
    actAddFolder = Make("actAddFolder", QStringLiteral("Add &folder..."));
    actAddFolder->setShortcuts({QKeySequence(QStringLiteral("Alt+Ins")), QKeySequence(Qt::Key_F7)});
    actAddSubFolder = Make("actAddSubFolder", QStringLiteral("Add &subfolder..."));
    actAddSubFolder->setShortcuts(
        {QKeySequence(QStringLiteral("Ctrl+Alt+Ins")), QKeySequence(QStringLiteral("Alt+F7"))});
    actAddRecord = Make("actAddRecord", QStringLiteral("Add &record..."));
    actAddRecord->setShortcuts({QKeySequence(Qt::Key_Insert), QKeySequence(QStringLiteral("Ctrl+N"))});
    actEdit = Make("actEdit", QStringLiteral("&Edit..."));
    actEdit->setShortcuts({QKeySequence(QStringLiteral("Ctrl+E")), QKeySequence(QStringLiteral("Ctrl+Return"))});
    actDelete = Make("actDelete", QStringLiteral("&Delete"));
    actDelete->setShortcut(QKeySequence(Qt::Key_Delete));
    actDeleteBesideTheTrash = Make("actDeleteBesideTheTrash", QStringLiteral("Delete beside the Trash"));
    actDeleteBesideTheTrash->setShortcut(QKeySequence(QStringLiteral("Shift+Del")));
    actRestore = Make("actRestore", QStringLiteral("Res&tore"));
    actClearTrush = Make("actClearTrush", QStringLiteral("Clear &Trash"));
    actEditFolderComment = Make("actEditFolderComment", QStringLiteral("Co&mment..."));
    actMoveToFolder = Make("actMoveToFolder", QStringLiteral("Move to &folder..."));
    actCopyRecord = Make("actCopyRecord", QStringLiteral("Make &copy"));
    actCopyRecord->setShortcut(QKeySequence(QStringLiteral("Ctrl+D")));
    actMoveItemUp = Make("actMoveItemUp", QStringLiteral("Move &up"));
    actMoveItemUp->setShortcut(QKeySequence(QStringLiteral("Ctrl+Up")));
    actMoveItemDown = Make("actMoveItemDown", QStringLiteral("Move do&wn"));
    actMoveItemDown->setShortcut(QKeySequence(QStringLiteral("Ctrl+Down")));
    actCollapseAll = Make("actCollapseAll", QStringLiteral("C&ollapse all"));
    actCollapseAll->setShortcuts(
        {QKeySequence(QKeyCombination(Qt::ControlModifier | Qt::KeypadModifier, Qt::Key_Minus)),
         QKeySequence(QKeyCombination(Qt::ShiftModifier | Qt::KeypadModifier, Qt::Key_Minus)),
         QKeySequence(QKeyCombination(Qt::AltModifier, Qt::Key_Minus))});
    actExpandAll = Make("actExpandAll", QStringLiteral("E&xpand all"));
    actExpandAll->setShortcut(QKeySequence(QKeyCombination(Qt::ControlModifier | Qt::KeypadModifier, Qt::Key_Plus)));
    actSort = Make("actSort", QStringLiteral("&Sort"));
    actSortAll = Make("actSortAll", QStringLiteral("Sort &all"));
    actAddToBookmarks = Make("actAddToBookmarks", QStringLiteral("&Add to bookmarks"));
    actAddToBookmarks->setShortcut(QKeySequence(QStringLiteral("Ctrl+I")));
    actRemoveFromBookmarks = Make("actRemoveFromBookmarks", QStringLiteral("&Remove from bookmarks"));
    actRemoveFromBookmarks->setShortcut(QKeySequence(QStringLiteral("Shift+Ctrl+I")));
    actCopyFields = Make("actCopyFields", QStringLiteral("Cop&y"));
    actCopyLogin = Make("actCopyLogin", QStringLiteral("Copy &login"));
    actCopyLogin->setShortcut(QKeySequence(QStringLiteral("Ctrl+F5")));
    actCopyPassword = Make("actCopyPassword", QStringLiteral("Copy &password"));
    actCopyPassword->setShortcut(QKeySequence(QStringLiteral("Ctrl+F6")));
    actClearClipboard = Make("actClearClipboard", QStringLiteral("&Clear clipboard"));
    actRefresh = Make("actRefresh", QStringLiteral("&Refresh"));
    actRefresh->setShortcuts({QKeySequence(Qt::Key_F5), QKeySequence(QStringLiteral("Ctrl+R"))});
    actEditRecord = Make("actEditRecord", QStringLiteral("Edit record"));

    FCopyFieldsMenu = new QMenu(window);
    FCopyFieldsMenu->setObjectName(QStringLiteral("mnuCopyFields"));
    actCopyFields->setMenu(FCopyFieldsMenu);
}

void TMainActions::BuildMenus(QMenuBar& bar) {
    FFileMenu = bar.addMenu(QStringLiteral("&File"));
    FFileMenu->setObjectName(QStringLiteral("mnuFile"));

    FEditMenu = bar.addMenu(QStringLiteral("&Edit"));
    FEditMenu->setObjectName(QStringLiteral("mnuEdit"));
    FEditMenu->addActions({actAddGroup, actAddFolder, actAddSubFolder, actAddRecord});
    FEditMenu->addSeparator();
    FEditMenu->addActions({actCopyFields, actCopyLogin, actCopyPassword});
    FEditMenu->addSeparator();
    FEditMenu->addActions({actRestore, actClearTrush, actEdit, actDelete, actEditFolderComment, actMoveToFolder,
                           actCopyRecord, actMoveItemUp, actMoveItemDown});
    FEditMenu->addSeparator();
    FEditMenu->addActions({actCollapseAll, actExpandAll, actSort, actSortAll});

    auto* view = bar.addMenu(QStringLiteral("&View"));
    view->setObjectName(QStringLiteral("mnuView"));
    view->addAction(actRefresh);

    FBookmarksMenu = bar.addMenu(QStringLiteral("&Bookmarks"));
    FBookmarksMenu->setObjectName(QStringLiteral("mnuBookMarks"));

    FToolsMenu = bar.addMenu(QStringLiteral("&Tools"));
    FToolsMenu->setObjectName(QStringLiteral("mnuTools"));
    FToolsMenu->addAction(actClearClipboard);

    // The context menu of the tree; its items carry no shortcut text.
    FTreeMenu = new QMenu(FWindow);
    FTreeMenu->setObjectName(QStringLiteral("pppmnuTree"));
    FTreeMenu->addActions({actAddFolder, actAddSubFolder, actAddRecord});
    FTreeMenu->addSeparator();
    FTreeMenu->addActions({actCopyFields, actRestore, actClearTrush, actEdit, actDelete, actEditFolderComment,
                           actCopyRecord, actMoveItemUp, actMoveItemDown});
    FTreeMenu->addSeparator();
    FTreeMenu->addActions({actSort, actSortAll, actAddToBookmarks, actRemoveFromBookmarks});
}

} // namespace kv
