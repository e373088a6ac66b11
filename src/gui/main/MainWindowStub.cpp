#include "gui/main/MainWindowStub.h"

#include "core/storage/AccountFile.h"
#include "core/storage/OpenAccount.h"
#include "core/storage/StorageError.h"
#include "core/tree/Payload.h"
#include "core/tree/Tree.h"
#include "gui/widgets/QXDialogs.h"

#include <QGuiApplication>
#include <QHeaderView>
#include <QScreen>
#include <QStandardItemModel>
#include <QTreeView>

#include <exception>

namespace kv {

TfrmMainStub::TfrmMainStub(TOpenAccount& account, TPluginHost& plugins, QWidget* parent)
    : QMainWindow(parent), FAccount(account), FPlugins(plugins), FTree(std::make_unique<TKVTree>()),
      FModel(new QStandardItemModel(this)), FView(new QTreeView(this)) {
    setObjectName(QStringLiteral("frmMain"));
    FView->setObjectName(QStringLiteral("tvMain"));
    FView->setModel(FModel);
    FView->setHeaderHidden(true);
    FView->setEditTriggers(QAbstractItemView::NoEditTriggers);
    FView->setUniformRowHeights(true);
    setCentralWidget(FView);
    setMinimumSize(600, 400);
    setWindowTitle(QStringLiteral("Korvane - ") + FAccount.Name());
}

TfrmMainStub::~TfrmMainStub() = default;

bool TfrmMainStub::LoadAccount() {
    setWindowTitle(QStringLiteral("Korvane - ") + FAccount.Name());
    // A failed load clears both the tree and the model, so a partly read tree is never shown.
    try {
        kv::LoadTree(*FTree, FAccount, FPlugins);
    } catch (const std::exception& error) {
        FTree->Clear();
        FModel->clear();
        QXDialogs::Error(QString::fromUtf8(error.what()), this);
        return false;
    }
    Fill();
    return true;
}

void TfrmMainStub::ApplyViewOptions() {
    setWindowTitle(QStringLiteral("Korvane - ") + FAccount.Name());
}

bool TfrmMainStub::SaveTreeNow(bool makeBackup) {
    TStorageEnvironment env;
    env.Plugins = &FPlugins;
    env.Account = &FAccount;
    try {
        // The environment points at this window's plugins and account; its other members keep
        // their defaults.
        return SaveTree(*FTree, FAccount, env, makeBackup);
    } catch (const std::exception& error) {
        QXDialogs::Error(QString::fromUtf8(error.what()), this);
        return false;
    }
}

void TfrmMainStub::UnloadTree() {
    FTree->Clear();
    FModel->clear();
}

void TfrmMainStub::RestorePositions() {
    // The window is sized 100 pixels past its minimum, which gives 700 by 500, and centred on the
    // primary screen's available area; no stored position is read.
    resize(minimumWidth() + 100, minimumHeight() + 100);
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

void TfrmMainStub::Fill() {
    FModel->clear();
    // Pre-order visits a parent before its children, so each node's item exists for its children.
    QHash<TNodeId, QStandardItem*> items;
    FTree->ForEachPreOrder([&](TNodeId id, int) {
        auto* item = new QStandardItem(QString::fromUtf8(FTree->Name(id)));
        items.insert(id, item);
        const TNodeId parent = FTree->Parent(id);
        // Top-level nodes hang from the invisible root item. Any other parent was added earlier in
        // the pre-order walk, so the lookup finds it.
        QStandardItem* parentItem = parent == kNoNode ? FModel->invisibleRootItem() : items.value(parent);
        parentItem->appendRow(item);
    });
    // Only the top-level items are expanded.
    FView->expandToDepth(0);
}

} // namespace kv
