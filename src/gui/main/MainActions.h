#pragma once

#include "core/commands/MainCommands.h"

#include <QObject>

#include <array>
#include <functional>

class QAction;
class QMenu;
class QMenuBar;
class QWidget;

namespace kv {

class TOptions;
struct TShortCut;

// The main window's command catalogue as actions named as the language file names them
// ("actDelete"), with their shortcuts, and the menus that hold them: the menu bar's File, Edit,
// View, Bookmarks, Tools, Options and Help menus, the tree's context menu and the toolbar's
// drop-downs. What a command does is connected by the window; when it is enabled, visible and
// checked is decided by the core's command rules and applied here.
class TMainActions : public QObject {
    Q_OBJECT
public:
    explicit TMainActions(QWidget* window);

    QAction* Action(TMainCommand command) const { return FActions[std::size_t(command)]; }

    void BuildMenus(QMenuBar& bar);
    QMenu* FileMenu() const { return FFileMenu; }
    QMenu* EditMenu() const { return FEditMenu; }
    QMenu* ViewMenu() const { return FViewMenu; }
    QMenu* BookmarksMenu() const { return FBookmarksMenu; }
    QMenu* ToolsMenu() const { return FToolsMenu; }
    QMenu* OptionsMenu() const { return FOptionsMenu; }
    QMenu* HelpMenu() const { return FHelpMenu; }
    QMenu* SearchMenu() const { return FSearchMenu; }
    QMenu* ToolbarMenu() const { return FToolbarMenu; }
    QMenu* LanguageMenu() const { return FLanguageMenu; }
    QMenu* CopyFieldsMenu() const { return FCopyFieldsMenu; }
    QMenu* AddMenu() const { return FAddMenu; }
    QMenu* TreeMenu() const { return FTreeMenu; }

    // The local hot keys of the account options, followed by each command's fixed shortcuts.
    void ApplyHotKeys(const TOptions& options);
    // Sets every command's enabled, visible and checked state; `forPopup` applies the context
    // menu's rules (moves that cannot run disappear there).
    void ApplyStates(const TCommandFacts& facts, bool forPopup = false);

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
    QMenu* AddMenu(QMenuBar& bar, const char* name, const char* caption);
    void AddTo(QMenu* menu, std::initializer_list<TMainCommand> commands);
    void ApplyKeys(const std::function<TShortCut(int)>& localHotKey);

    QWidget* FWindow;
    std::array<QAction*, mcCount> FActions{};
    // The Edit menu's separators, hidden in the icon-bar mode.
    QList<QAction*> FEditSeparators;
    QMenu* FFileMenu = nullptr;
    QMenu* FEditMenu = nullptr;
    QMenu* FViewMenu = nullptr;
    QMenu* FBookmarksMenu = nullptr;
    QMenu* FToolsMenu = nullptr;
    QMenu* FOptionsMenu = nullptr;
    QMenu* FHelpMenu = nullptr;
    QMenu* FSearchMenu = nullptr;
    QMenu* FToolbarMenu = nullptr;
    QMenu* FLanguageMenu = nullptr;
    QMenu* FCopyFieldsMenu = nullptr;
    QMenu* FAddMenu = nullptr;
    QMenu* FTreeMenu = nullptr;
};

} // namespace kv
