#pragma once

#include "gui/session/SessionView.h"

#include <QMainWindow>
#include <QString>

#include <memory>

class QStandardItemModel;
class QTreeView;

namespace kv {

class TKVTree;
class TOpenAccount;
class TPluginHost;

// A plain main window until the real one exists: it loads the open account's tree and shows
// the names of its groups, folders and records read-only, under the caption "Korvane - "
// and the account's name, so that every way of logging on can be tried to the end.
class TfrmMainStub : public QMainWindow, public TSessionView {
    Q_OBJECT
public:
    TfrmMainStub(TOpenAccount& account, TPluginHost& plugins, QWidget* parent = nullptr);
    ~TfrmMainStub() override;

    // Loads the tree of the open account; a file that cannot be read is shown in an error box
    // and leaves the view empty. False then.
    bool LoadAccount();

    const TKVTree& Tree() const { return *FTree; }

    // The session's view of the window: it only loads, shows and forgets the tree.
    QMainWindow* Window() override { return this; }
    bool LoadTree() override { return LoadAccount(); }
    void ApplyViewOptions() override;
    void ClearControls() override {}
    void RestoreTreeState() override {}
    void SaveTreeState() override {}
    void UpdateTaskLinks() override {}
    bool HasUnsavedChanges() const override { return false; }
    void SavePendingTree() override {}
    bool SaveTreeNow(bool makeBackup) override;
    void UnloadTree() override;
    void SavePositions(int topLimit) override { (void)topLimit; }
    void RestorePositions() override;
    void CloseSessionDialogs() override {}
    void FillTrayMenu(QMenu& menu) override { (void)menu; }
    QTreeView* View() const { return FView; }

private:
    void Fill();

    TOpenAccount& FAccount;
    TPluginHost& FPlugins;
    std::unique_ptr<TKVTree> FTree;
    QStandardItemModel* FModel;
    QTreeView* FView;
};

} // namespace kv
