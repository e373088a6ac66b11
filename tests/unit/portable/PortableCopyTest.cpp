/*
 * Checks CopyPortable on a plan of two accounts, their settings files and a generated script,
 * copied or moved into a destination. A TScriptedFeedback answers each failure from a queue, can
 * request a stop after a number of progress reports, and records what was reported. The tests
 * check which files arrive, how settings are stripped, when moved sources are removed, and what
 * the result counts.
 */
#include "core/portable/PortableCopy.h"

#include "core/settings/IniFile.h"
#include "unit/TestSupport.h"

#include <QDir>

#include <gtest/gtest.h>

#include <deque>

namespace kv {
namespace {

using kvtest::ReadAll;
using kvtest::WriteAll;

// Answers in advance and records what the copy reported.
class TScriptedFeedback : public TCopyFeedback {
public:
    // Consumed front first, one per failure; once it is empty, every further failure is answered
    // with caAbort.
    std::deque<TCopyAnswer> Answers;
    std::function<void()> BeforeAnswer; // e.g. clears the obstacle before a retry
    int StopAfter = -1;                 // files after which a stop is requested
    QStringList Progressed;
    QStringList Failed;

    // Records "index/count name" for each report.
    void Progress(int index, int count, const QString& destination) override {
        Progressed << QStringLiteral("%1/%2 %3").arg(index).arg(count).arg(QFileInfo(destination).fileName());
    }
    TCopyAnswer CannotCopy(const QString& source) override {
        Failed << QFileInfo(source).fileName();
        if (BeforeAnswer)
            BeforeAnswer();
        if (Answers.empty())
            return caAbort;
        const TCopyAnswer answer = Answers.front();
        Answers.pop_front();
        return answer;
    }
    // True once as many files were reported as StopAfter says; a negative StopAfter never stops.
    bool StopRequested() override { return StopAfter >= 0 && Progressed.size() >= StopAfter; }
};

// Two accounts (one with settings) in a source folder, and a destination.
struct TCopyFixture : ::testing::Test {
    QTemporaryDir Dir;
    QString Source;
    QString Destination;
    QString One;
    QString Two;
    TPortablePlan Plan;

    void SetUp() override {
        ASSERT_TRUE(Dir.isValid());
        Source = Dir.filePath(QStringLiteral("src"));
        Destination = Dir.filePath(QStringLiteral("stick/Korvane"));
        QDir().mkpath(Source);
        One = Source + QStringLiteral("/One.pwd");
        Two = Source + QStringLiteral("/Two.pwd");
        WriteSources();
        for (const QString& account : {One, Two}) {
            const QFileInfo info(account);
            // A settings item is made for each account, though only One.ini exists; the last
            // member names the owning account, and it is empty for the script.
            Plan.Items.push_back({account, "Accounts", info.fileName(), ikAccount, {}, false, false, account});
            Plan.Items.push_back({info.path() + "/" + info.completeBaseName() + ".ini",
                                  "Accounts",
                                  info.completeBaseName() + ".ini",
                                  ikAccountSettings,
                                  {},
                                  false,
                                  false,
                                  account});
        }
        // The script has no source; its content is given in the item itself.
        Plan.Items.push_back({{}, {}, QStringLiteral("KVPortable.sh"), ikFile, "#!/bin/sh\n", true, true, {}});
    }

    void WriteSources() {
        // 3 MiB of data.
        WriteAll(One, QByteArray(3 << 20, 'o')); // several chunks
        // Settings with the Backup and FloatingPanel sections, which the copy is expected to drop.
        WriteAll(Source + QStringLiteral("/One.ini"),
                 "[Backup]\r\nEnabled=1\r\n[General]\r\nLanguage=deu.lng\r\n[FloatingPanel]\r\nName=x\r\n");
        WriteAll(Two, "two");
    }

    QString Copied(const QString& relative) const { return Destination + QLatin1Char('/') + relative; }
    // A folder where the copy of Two.pwd must go, so that copying it fails.
    void BlockTwo() { QDir().mkpath(Copied(QStringLiteral("Accounts/Two.pwd/x"))); }
    // Removing the folder lets a retry of Two.pwd succeed.
    void UnblockTwo() { QDir(Copied(QStringLiteral("Accounts/Two.pwd"))).removeRecursively(); }
};

TEST_F(TCopyFixture, CopiesEveryFileAndDropsTheMachinesSectionsFromAccountSettings) {
    TScriptedFeedback feedback;
    // Passing false copies without moving.
    const TCopyResult result = CopyPortable(Plan, Destination, false, feedback);
    EXPECT_EQ(result.Outcome, coDone);
    // Five items are reported by their zero-based index out of 5, but the missing Two.ini is
    // skipped.
    EXPECT_EQ(result.Copied, 4) << "Two.ini does not exist and is not made";
    EXPECT_TRUE(result.AccountSettingsCopied);
    EXPECT_EQ(feedback.Progressed.first(), QStringLiteral("0/5 One.pwd"));
    EXPECT_EQ(feedback.Progressed.last(), QStringLiteral("4/5 KVPortable.sh"));
    EXPECT_TRUE(feedback.Failed.isEmpty());
    EXPECT_EQ(ReadAll(Copied(QStringLiteral("Accounts/One.pwd"))), ReadAll(One));
    EXPECT_EQ(ReadAll(Copied(QStringLiteral("Accounts/Two.pwd"))), QByteArray("two"));
    EXPECT_FALSE(QFileInfo::exists(Copied(QStringLiteral("Accounts/Two.ini"))));
    EXPECT_EQ(ReadAll(Copied(QStringLiteral("KVPortable.sh"))), QByteArray("#!/bin/sh\n"));
    EXPECT_TRUE(QFileInfo(Copied(QStringLiteral("KVPortable.sh"))).isExecutable());
    TIniFile settings;
    ASSERT_TRUE(settings.Load(Copied(QStringLiteral("Accounts/One.ini"))));
    // Only General remains in the copied settings, and its values are unchanged.
    EXPECT_EQ(settings.Sections(), QStringList{"General"});
    EXPECT_EQ(settings.ReadString(QStringLiteral("General"), QStringLiteral("Language")), QStringLiteral("deu.lng"));
    EXPECT_TRUE(QFileInfo::exists(One) && QFileInfo::exists(Two)) << "copying keeps the sources";
    EXPECT_TRUE(ReadAll(Source + QStringLiteral("/One.ini")).contains("[Backup]")) << "the source settings stay whole";
    EXPECT_EQ(QDir(Copied(QStringLiteral("Accounts"))).entryList(QDir::Files | QDir::Hidden),
              (QStringList{"One.ini", "One.pwd", "Two.pwd"}))
        << "no temporary file is left behind";
}

TEST_F(TCopyFixture, MovingRemovesASourceOnlyAfterItsWholeAccountWasCopied) {
    struct Case {
        const char* name;
        std::deque<TCopyAnswer> answers;
        int stopAfter;
        TCopyOutcome outcome;
        bool oneRemoved;
        bool twoRemoved;
    };
    // "ignore" skips Two.pwd, so only One is moved. "abort" stops with nothing removed. "retry"
    // succeeds once BeforeAnswer unblocks Two. A stop after two reports (One.pwd and One.ini)
    // stops before any source is removed.
    const Case cases[] = {
        {"ignore", {caIgnore}, -1, coDone, true, false},
        {"abort", {caAbort}, -1, coAborted, false, false},
        {"retry", {caRetry}, -1, coDone, true, true},
        {"stop after One.ini", {}, 2, coStopped, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Moving deletes sources, so each case starts again from fresh sources and an empty
        // destination.
        QDir(Destination).removeRecursively();
        WriteSources();
        const QByteArray oneBytes = ReadAll(One);
        BlockTwo();
        TScriptedFeedback feedback;
        feedback.Answers = c.answers;
        feedback.StopAfter = c.stopAfter;
        feedback.BeforeAnswer = [this] { UnblockTwo(); };
        const TCopyResult result = CopyPortable(Plan, Destination, true, feedback);
        EXPECT_EQ(result.Outcome, c.outcome);
        EXPECT_EQ(!QFileInfo::exists(One), c.oneRemoved);
        EXPECT_EQ(!QFileInfo::exists(Source + QStringLiteral("/One.ini")), c.oneRemoved);
        EXPECT_EQ(!QFileInfo::exists(Two), c.twoRemoved);
        if (c.oneRemoved) {
            EXPECT_EQ(ReadAll(Copied(QStringLiteral("Accounts/One.pwd"))), oneBytes) << "its copy is whole";
        }
        // Every account ends up in exactly one of the two lists.
        EXPECT_EQ(result.MovedAccounts.size() + result.KeptAccounts.size(), 2);
        if (c.stopAfter < 0) {
            EXPECT_EQ(feedback.Failed, QStringList{"Two.pwd"});
        }
    }
}

TEST_F(TCopyFixture, MovingIntoTheSourceFolderKeepsTheAccounts) {
    // The destination's Accounts folder is the source folder itself.
    Destination = Dir.path();
    // Renaming src to Accounts makes the destination's Accounts folder the source folder itself.
    QDir(Dir.path()).rename(QStringLiteral("src"), QStringLiteral("Accounts"));
    for (TPortableItem& item : Plan.Items) {
        item.Source.replace(QStringLiteral("/src/"), QStringLiteral("/Accounts/"));
        item.Account.replace(QStringLiteral("/src/"), QStringLiteral("/Accounts/"));
    }
    TScriptedFeedback feedback;
    const TCopyResult result = CopyPortable(Plan, Destination, true, feedback);
    EXPECT_EQ(result.Outcome, coDone);
    // No account counts as moved, and nothing is deleted or rewritten, so the settings keep their
    // Backup section.
    EXPECT_TRUE(result.MovedAccounts.isEmpty());
    EXPECT_EQ(ReadAll(Copied(QStringLiteral("Accounts/Two.pwd"))), QByteArray("two"));
    EXPECT_EQ(ReadAll(Copied(QStringLiteral("Accounts/One.pwd"))).size(), 3 << 20);
    EXPECT_TRUE(ReadAll(Copied(QStringLiteral("Accounts/One.ini"))).contains("[Backup]")) << "left as it was";
}

} // namespace
} // namespace kv
