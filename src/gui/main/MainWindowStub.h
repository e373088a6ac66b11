#pragma once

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
class TfrmMainStub : public QMainWindow {
    Q_OBJECT
public:
    TfrmMainStub(TOpenAccount& account, TPluginHost& plugins, QWidget* parent = nullptr);
    ~TfrmMainStub() override;

    // Loads the tree of the open account; a file that cannot be read is shown in an error box
    // and leaves the view empty. False then.
    bool LoadAccount();

    const TKVTree& Tree() const { return *FTree; }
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
