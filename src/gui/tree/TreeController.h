#pragma once

#include "core/tree/TreeOperations.h"

#include <QObject>

#include <functional>
#include <memory>

class QDialog;
class QWidget;

namespace kv {

class TKVTreeModel;
class TKVTreeView;
class TMainActions;
class TOptions;

// The tree's commands as the window runs them: each asks the tree operations, shows their
// questions, progress notes and refusals, and then shows the changed tree with the focus the
// operation chose. Enable rules are the operations' Can* queries.
class TTreeController : public QObject, public TTreeQuestions {
    Q_OBJECT
public:
    TTreeController(TKVTreeView& view, const TOptions& options, QWidget* window);
    ~TTreeController() override;

    // The operations of the loaded tree (null: no tree).
    void SetOperations(TTreeOperations* operations);
    TTreeOperations* Operations() const { return FOps; }
    TKVTreeModel& Model() const { return *FModel; }
    TNodeId Focused() const;

    // The master-password question of protected commands (true without one).
    std::function<bool()> MasterPasswordQuestion;
    // Runs a modal form of the commands (tests answer it); exec() by default.
    std::function<int(QDialog&)> ExecDialog;
    // The tree changed (counts, bookmarks menu, field list).
    std::function<void()> OnTreeChanged;

    // Connects the catalogue's tree commands (folders, copies, deletes, trash, moves, sorting,
    // bookmarks, expansion) to the commands below.
    void ConnectCommands(const TMainActions& actions);

    // ---- commands --------------------------------------------------------------------------
    void AddFolder(bool subfolder);
    void MakeCopy();
    // "Edit..." for a folder: the rename box. Other kinds need the editors (not here).
    void RenameFolder();
    void Delete();
    void DeleteBesideTrash();
    void ClearTrash();
    void Restore();
    void MoveUp();
    void MoveDown();
    void Sort();
    void SortAll();
    void SetBookmark(bool on);
    void MoveToFolder();
    void EditFolderComment();
    void ExpandAll();
    void CollapseAll();
    void Drop(TNodeId item, TNodeId target, bool copy);

    // Shows the changed tree and focuses `focus` (kNoNode: keep the current focus when it
    // still exists). Also used after the sort timer fired.
    void Refresh(TNodeId focus = kNoNode);
    // Shows a refusal of the operations as a warning or an error box.
    void ShowRefusal(const TTreeResult& result);

    // TTreeQuestions
    bool AskYesNo(const QString& key, const QString& name) override;
    bool AskMasterPassword() override;
    void BeginProgress(const QString& key) override;
    void EndProgress() override;

private:
    // Carries out an operation's result: a refusal box, or the refreshed tree.
    void Finish(const TTreeResult& result);
    int Exec(QDialog& dialog);

    TKVTreeView& FView;
    const TOptions& FOptions;
    QWidget* FWindow;
    TKVTreeModel* FModel;
    TTreeOperations* FOps = nullptr;
    std::unique_ptr<QWidget> FProgress;
};

} // namespace kv
