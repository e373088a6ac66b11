#include "core/tree/SavePolicy.h"

#include "core/settings/Folders.h"
#include "core/settings/Options.h"

#include <vector>

#include <gtest/gtest.h>

using namespace kv;

namespace {

TEST(SavePolicyTest, TheSaveTable) {
    TOptions options{TFolders{}};
    options.IgnoreRemoveItem = true;
    options.IgnoreGroupChange = true;
    const struct {
        TSaveReason Reason;
        TSaveDecision Expected;
    } cases[] = {
        {srAddItem, {true, true}},         {srEditItem, {true, true}},         {srEditGroup, {true, false}},
        {srRemoveItem, {false, false}},    {srMoveWithinGroup, {false, true}}, {srRenameInPlace, {false, true}},
        {srTransferToGroup, {true, true}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SaveDecisionFor(c.Reason, options), c.Expected) << c.Reason;
    options.IgnoreRemoveItem = false;
    options.IgnoreGroupChange = false;
    EXPECT_TRUE(SaveDecisionFor(srRemoveItem, options).MakeBackup);
    EXPECT_TRUE(SaveDecisionFor(srEditGroup, options).MakeBackup);
}

class SaveSchedulerTest : public ::testing::Test {
protected:
    std::vector<bool> Saves;
    qint64 Clock = 1000;
    bool Writable = true;
    TSaveScheduler Scheduler{[this](bool backup) {
                                 Saves.push_back(backup);
                                 return Writable;
                             },
                             [this] { return Clock; }};
};

TEST_F(SaveSchedulerTest, ABurstOfChangesIsOneSaveTwoSecondsAfterTheLast) {
    Scheduler.Schedule(true);
    Clock += 1500;
    Scheduler.Schedule(false); // restarts the delay; the last flag wins
    Clock += 1999;
    EXPECT_FALSE(Scheduler.RunIfDue());
    Clock += 1;
    EXPECT_TRUE(Scheduler.RunIfDue());
    EXPECT_FALSE(Scheduler.RunIfDue());
    EXPECT_EQ(Saves, std::vector<bool>{false});
}

TEST_F(SaveSchedulerTest, AnImmediateSaveTakesThePendingOneWithIt) {
    Scheduler.Schedule(false);
    Scheduler.SaveNow(true);
    Clock += 5000;
    EXPECT_FALSE(Scheduler.RunIfDue());
    EXPECT_EQ(Saves, std::vector<bool>{true});
}

TEST_F(SaveSchedulerTest, APendingSaveIsWrittenWithABackupWhenTheAccountCloses) {
    Scheduler.Schedule(false);
    EXPECT_TRUE(Scheduler.FlushOnClose(false));
    EXPECT_EQ(Saves, std::vector<bool>{true});
    EXPECT_TRUE(Scheduler.FlushOnClose(false)); // nothing pending any more
    EXPECT_EQ(Saves.size(), 1u);

    Scheduler.Schedule(true);
    EXPECT_TRUE(Scheduler.FlushOnClose(true)); // read-only: never written, nothing left
    EXPECT_FALSE(Scheduler.IsPending());
    EXPECT_EQ(Saves.size(), 1u);
}

// A save that fails (no space, a lock, an I/O error) must not count as written: the changes
// stay pending until a later save succeeds or the user discards them.
TEST_F(SaveSchedulerTest, AFailedSaveKeepsTheChangesPending) {
    Writable = false;
    EXPECT_FALSE(Scheduler.SaveNow(true));
    EXPECT_TRUE(Scheduler.IsPending());
    EXPECT_TRUE(Scheduler.LastSaveFailed());
    // The timer does not repeat the failing save (and its error box) on its own.
    Clock += 10000;
    EXPECT_FALSE(Scheduler.RunIfDue());
    EXPECT_EQ(Saves.size(), 1u);

    // A timed save that fails stays pending as well.
    Scheduler.Schedule(false);
    Clock += TSaveScheduler::kDelayMs;
    EXPECT_FALSE(Scheduler.RunIfDue());
    EXPECT_TRUE(Scheduler.IsPending());

    // Closing: the save fails again, the caller learns it and the changes are still there.
    EXPECT_FALSE(Scheduler.FlushOnClose(false));
    EXPECT_TRUE(Scheduler.IsPending());

    // Once the disk is back, the next close writes them.
    Writable = true;
    EXPECT_TRUE(Scheduler.FlushOnClose(false));
    EXPECT_FALSE(Scheduler.IsPending());
    EXPECT_EQ(Saves.back(), true);

    // Discarding forgets them without writing.
    Writable = false;
    Scheduler.SaveNow(false);
    Scheduler.Cancel();
    EXPECT_FALSE(Scheduler.IsPending());
    EXPECT_FALSE(Scheduler.LastSaveFailed());
}

} // namespace
