/*
 * Checks when a stored key-derivation cost gives way to a newly measured one. It also checks that
 * an account saved under a lower process-wide cost is raised on its next save. The second test
 * saves at cost 1, switches the host to cost 3 and loads. It then follows the open account's flag,
 * the attachment store's cost and the raise notice through two saves and a fresh load.
 */
#include "core/settings/KeyDerivation.h"

#include "core/storage/AccountFile.h"
#include "core/storage/OpenAccount.h"
#include "core/storage/PluginHost.h"
#include "core/storage/StrongMethod.h"
#include "core/tree/AttachmentStore.h"
#include "core/tree/Payload.h"
#include "core/tree/Tree.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace kv {
namespace {

// Puts the process-wide cost back to 0 when the test ends, even when an ASSERT returns early, so
// later tests do not run at cost 3.
struct TCostReset {
    ~TCostReset() { TPluginHost::SetKeyDerivationCost(0); }
};

TEST(KeyDerivationTest, AStoredCostStaysUnlessTheMeasureMovedByMoreThanAQuarter) {
    struct TCase {
        int Stored;
        int Measured;
        int Expected;
    };
    // Traced: stored 4 against measured 5 or 3 moves by exactly a quarter and stays 4. Measured 6
    // moves by half and wins, and 8 to 5 drops by three eighths and wins. A stored 0 takes the
    // measure, and a measured 0 keeps the stored value.
    for (const TCase& c :
         {TCase{0, 4, 4}, TCase{4, 5, 4}, TCase{4, 3, 4}, TCase{4, 6, 6}, TCase{8, 5, 5}, TCase{4, 0, 4}}) {
        EXPECT_EQ(ChooseKeyDerivationCost(c.Stored, c.Measured), c.Expected) << c.Stored << " " << c.Measured;
    }
}

// An account written with a cheaper key derivation than new files get: opening says so, the next
// save raises payload and attachment store together and tells once, and the raised file opens
// without the flag.
TEST(KeyDerivationTest, TheNextSaveRaisesAnOlderAccountsKeyDerivation) {
    const TCostReset reset;
    QTemporaryDir dir;
    TPluginHost plugins(QStringLiteral(KORVANE_PLUGIN_DIR));
    TOpenAccount account;
    account.SetFolder(dir.path());
    account.SetName(QStringLiteral("Home"));
    account.SetPassword("pw");
    account.SetMethod(QString::fromLatin1(kStrongMethod));
    TStorageEnvironment env;
    env.Plugins = &plugins;
    env.Backup.Enabled = false;
    const TStoreKey key{&plugins, account.Password(), account.Method()};

    TPluginHost::SetKeyDerivationCost(1);
    {
        TKVTree tree;
        TPasswordEntry group;
        group.Kind = nkGroup;
        group.Name = "Group";
        tree.InsertNode(kNoNode, -1, group);
        AddAttachment(tree.Attachments(), key, "notes.txt", "0123456789", "attached bytes");
        ASSERT_TRUE(SaveTree(tree, account, env, false));
    }
    plugins.ForgetKeys();

    TPluginHost::SetKeyDerivationCost(3);
    TKVTree tree;
    int notices = 0;
    tree.OnKeyDerivationRaised = [&notices] { ++notices; };
    LoadTree(tree, account, plugins);
    EXPECT_TRUE(account.KeyCostBelowCurrent());
    EXPECT_EQ(plugins.KeyDerivationCostOf(tree.Attachments().Held(), account.Method()), 1u);

    ASSERT_TRUE(SaveTree(tree, account, env, false));
    // Saving twice counts one notice: once the file is at cost 3, the second save has nothing left
    // to raise.
    ASSERT_TRUE(SaveTree(tree, account, env, false));
    EXPECT_EQ(notices, 1);
    EXPECT_FALSE(account.KeyCostBelowCurrent());
    EXPECT_EQ(plugins.KeyDerivationCostOf(tree.Attachments().Held(), account.Method()), 3u);

    plugins.ForgetKeys();
    TKVTree reopened;
    LoadTree(reopened, account, plugins);
    EXPECT_FALSE(account.KeyCostBelowCurrent());
    bool found = false;
    // Reading the attachment with the key built before any save shows that the raised store still
    // opens with the same password and method.
    EXPECT_EQ(FindAttachment(reopened.Attachments(), key, "notes.txt", "0123456789", found), "attached bytes");
    EXPECT_TRUE(found);
}

} // namespace
} // namespace kv
