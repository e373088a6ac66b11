/*
 * Tests how TReadOnlyReload decides that an account open read-only must be loaded again after its
 * file changed, and how it reloads it. Two TOpenAccount objects point at the same folder, name and
 * password. FWriter saves new versions through SaveTree. FAccount is the reader whose tree, FTree,
 * is loaded once in the constructor. Each test asks ShouldReload first and then calls Reload.
 * Reload hands over a lambda that fills a tree through LoadTree with the reader's account and
 * plugins.
 */
#include "core/tree/TreeReload.h"

#include "unit/TestSupport.h"
#include "core/storage/AccountFile.h"
#include "core/storage/PluginHost.h"
#include "core/tree/Payload.h"

#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

namespace kv {
namespace {

// An account open read-only in this program while another program rewrites its file.
class TreeReloadTest : public ::testing::Test {
protected:
    // The first version, with A, B and C, is written before the reader loads its tree, so
    // ShouldReload starts with nothing changed, as the first test checks.
    TreeReloadTest() {
        FAccount.SetFolder(FDir.path());
        FAccount.SetName(QStringLiteral("Shared"));
        FAccount.SetPassword("pw");
        FAccount.SetMethod(QStringLiteral("Default-None"));
        FWriter.SetFolder(FDir.path());
        FWriter.SetName(QStringLiteral("Shared"));
        FWriter.SetPassword("pw");
        FWriter.SetMethod(QStringLiteral("Default-None"));
        // Only the writer's SaveTree in WriteRecords uses this environment.
        FEnv.Plugins = &FPlugins;
        FEnv.Backup.Enabled = false;
        WriteRecords({"A", "B", "C"});
        FTree = std::make_unique<TKVTree>();
        LoadTree(*FTree, FAccount, FPlugins);
    }

    // The other program saves a group "G" holding these records.
    void WriteRecords(const QList<QByteArray>& names) {
        // A new modification time even on file systems with coarse time stamps.
        QThread::msleep(20);
        TKVTree tree;
        TPasswordEntry group;
        group.Kind = nkGroup;
        group.Name = "G";
        // The group has one field, a login named "Login". The records below it get no values.
        group.Fields[0] = "Login";
        group.FieldTypes = {ftLogin};
        const TNodeId g = tree.InsertNode(kNoNode, -1, group);
        // The trash is added before the records. Records inserted at row -1 still land before it,
        // so it stays the last child.
        tree.AddTrash(g, "Trash");
        for (const QByteArray& name : names) {
            TPasswordEntry record;
            record.Kind = nkRecord;
            record.Name = name;
            tree.InsertNode(g, -1, record);
        }
        // ASSERT_TRUE in a void helper only leaves WriteRecords. The calling test keeps running
        // after a failed save.
        ASSERT_TRUE(SaveTree(tree, FWriter, FEnv, false));
    }

    // focused is a node of the current tree. On success, focus gets the node at the same place in
    // the new tree. On failure, error gets the message.
    bool Reload(TNodeId focused, TNodeId& focus, QString& error) {
        return FReload.Reload(
            FTree, FAccount, focused, [this](TKVTree& tree) { LoadTree(tree, FAccount, FPlugins); }, focus, error);
    }

    // Members are destroyed in reverse order, so the temporary folder outlives the accounts and
    // the tree that use its files.
    QTemporaryDir FDir;
    TPluginHost FPlugins{QStringLiteral(KORVANE_PLUGIN_DIR)};
    TOpenAccount FAccount;
    TOpenAccount FWriter;
    TStorageEnvironment FEnv;
    std::unique_ptr<TKVTree> FTree;
    TReadOnlyReload FReload;
};

// B sits at row 1 of G in both versions, so the focus moves to the new tree's B. The added D only
// comes after it.
TEST_F(TreeReloadTest, AChangedFileIsLoadedAgainKeepingTheFocusedPlace) {
    EXPECT_FALSE(FReload.ShouldReload(FAccount, true)) << "nothing changed yet";
    WriteRecords({"A", "B", "C", "D"});
    EXPECT_FALSE(FReload.ShouldReload(FAccount, false)) << "a writable session never reloads";
    ASSERT_TRUE(FReload.ShouldReload(FAccount, true));

    const TNodeId focused = FTree->FindPath("G/B");
    TNodeId focus = kNoNode;
    QString error;
    ASSERT_TRUE(Reload(focused, focus, error));
    EXPECT_TRUE(error.isEmpty());
    EXPECT_NE(FTree->FindPath("G/D"), kNoNode);
    EXPECT_EQ(FTree->Name(focus), "B") << "the item at the same place keeps the focus";
    EXPECT_FALSE(FReload.ShouldReload(FAccount, true)) << "the loaded version is remembered";
}

// Garbage written straight into the file makes the next load fail. Reload then returns false and
// leaves the old tree in place.
TEST_F(TreeReloadTest, ABrokenVersionKeepsTheTreeAndIsReportedOnce) {
    kvtest::WriteAll(FAccount.AccountFile(), "KV02.900 not an account any more");
    ASSERT_TRUE(FReload.ShouldReload(FAccount, true));
    TNodeId focus = kNoNode;
    QString error;
    EXPECT_FALSE(Reload(FTree->FindPath("G/A"), focus, error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_NE(FTree->FindPath("G/C"), kNoNode) << "the tree shown stays";
    EXPECT_FALSE(FReload.ShouldReload(FAccount, true)) << "the same broken version is not tried again";

    // Only a newer write arms ShouldReload again after the failed version.
    WriteRecords({"X"});
    ASSERT_TRUE(FReload.ShouldReload(FAccount, true)) << "a mended file is loaded";
    // kNoNode as focused: there is no place to keep.
    EXPECT_TRUE(Reload(kNoNode, focus, error));
    EXPECT_NE(FTree->FindPath("G/X"), kNoNode);
}

// The file is rewritten while this session holds a deny-write lock. ShouldReload must still answer
// false.
TEST_F(TreeReloadTest, ASessionHoldingTheLockNeverReloads) {
    ASSERT_TRUE(FAccount.LockAccountFile(TLockMode::lmDenyWrite));
    QThread::msleep(20);
    kvtest::WriteAll(FAccount.AccountFile(), "changed behind the lock");
    EXPECT_FALSE(FReload.ShouldReload(FAccount, true));
}

} // namespace
} // namespace kv
