#pragma once

#include <QObject>

class QAction;
class QMenu;
class QMenuBar;
class QWidget;

namespace kv {

// The main window's commands as actions named as the language file names them ("actDelete"),
// with their shortcuts, and the menus that hold them: the menu bar's Edit, Bookmarks and Tools
// menus and the tree's context menu. What a command does and when it is enabled is decided by
// the window's controllers.
class TMainActions : public QObject {
    Q_OBJECT
public:
    explicit TMainActions(QWidget* window);

    void BuildMenus(QMenuBar& bar);
    QMenu* FileMenu() const { return FFileMenu; }
    QMenu* EditMenu() const { return FEditMenu; }
    QMenu* BookmarksMenu() const { return FBookmarksMenu; }
    QMenu* ToolsMenu() const { return FToolsMenu; }
    QMenu* CopyFieldsMenu() const { return FCopyFieldsMenu; }
    QMenu* TreeMenu() const { return FTreeMenu; }

    QAction* actAddGroup;
    QAction* actAddFolder;
    QAction* actAddSubFolder;
    QAction* actAddRecord;
    QAction* actEdit;
    QAction* actDelete;
    QAction* actDeleteBesideTheTrash;
    QAction* actRestore;
    QAction* actClearTrush;
    QAction* actEditFolderComment;
    QAction* actMoveToFolder;
    QAction* actCopyRecord;
    QAction* actMoveItemUp;
    QAction* actMoveItemDown;
    QAction* actCollapseAll;
    QAction* actExpandAll;
    QAction* actSort;
    QAction* actSortAll;
    QAction* actAddToBookmarks;
    QAction* actRemoveFromBookmarks;
    QAction* actCopyFields;
    QAction* actCopyLogin;
    QAction* actCopyPassword;
    QAction* actClearClipboard;
    QAction* actRefresh;
    QAction* actEditRecord;

private:
    QAction* Make(const char* name, const QString& caption);

    QWidget* FWindow;
    QMenu* FFileMenu = nullptr;
    QMenu* FEditMenu = nullptr;
    QMenu* FBookmarksMenu = nullptr;
    QMenu* FToolsMenu = nullptr;
    QMenu* FCopyFieldsMenu = nullptr;
    QMenu* FTreeMenu = nullptr;
};

} // namespace kv
