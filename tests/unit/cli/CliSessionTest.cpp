/*
 * Tests how korvex-cli commands that write an account share it with each other and with readers.
 * TCliProcess starts a command and leaves it at its password prompt, so one command can hold the
 * account while others run. The fixture account gives every writing command something to change.
 * The tests race two writers, and hold the account with a foreign lock or a waiting writer while
 * checking that each writer is refused and each reader served. They also let a waiting writer go
 * on after the first and check the accepted range of --wait.
 */
#include "core/storage/FileLock.h"
#include "core/tree/Tree.h"
#include "unit/TestSupport.h"
#include "unit/cli/CliRunner.h"

#include <QDeadlineTimer>
#include <QThread>

#include <gtest/gtest.h>

#include <memory>

using namespace kv;

namespace {

using TRun = kvtest::TCliRun;

// A korvex-cli process started now and collected later.
class TCliProcess {
public:
    // No input is written here, so the command stays at its password prompt until Type is called.
    TCliProcess(const QStringList& arguments, const QString& dataHome) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("XDG_DATA_HOME"), dataHome);
        FProcess.setProcessEnvironment(env);
        FProcess.start(QStringLiteral(KORVANE_STAGE_DIR "/korvex-cli"), arguments);
        FProcess.waitForStarted();
    }
    // A command still running at the end, such as a writer left at its prompt after a failed
    // assertion, is killed so it does not outlive the test.
    ~TCliProcess() {
        if (FProcess.state() != QProcess::NotRunning) {
            FProcess.kill();
            FProcess.waitForFinished();
        }
    }
    void Type(const QByteArray& input) {
        FProcess.write(input);
        // Closing standard input ends the input, so the command sees only these lines.
        FProcess.closeWriteChannel();
    }
    // True when the process has not finished within forMs; with 0 it only looks at the present
    // state.
    bool Running(int forMs) { return !FProcess.waitForFinished(forMs); }
    // Waits up to a minute, then reports the exit code, or -1 after a crash, with both outputs.
    TRun Result() {
        FProcess.waitForFinished(60000);
        return {FProcess.exitStatus() == QProcess::NormalExit ? FProcess.exitCode() : -1,
                QString::fromUtf8(FProcess.readAllStandardOutput()),
                QString::fromUtf8(FProcess.readAllStandardError())};
    }

private:
    QProcess FProcess;
};

// An account with a group (Login, Password, File), a folder, a record and a trashed record:
// something for every writing command to change.
class CliSessionTest : public kvtest::TCliAccountTest {
protected:
    // The trash is taken from the group AddTestGroup made, so Gone lands in Web/Trash.
    CliSessionTest() {
        TKVTree tree;
        const TNodeId g =
            kvtest::AddTestGroup(tree, "Web", {{"Login", ftLogin}, {"Password", ftPassword}, {"File", ftFile}});
        const TNodeId trash = tree.TrashOf(g);
        TPasswordEntry folder;
        folder.Kind = nkFolder;
        folder.Name = "Mail";
        tree.InsertNode(g, -1, folder);
        TPasswordEntry record;
        record.Kind = nkRecord;
        record.Name = "One";
        record.Fields = {"joe", "first", ""};
        tree.InsertNode(g, -1, record);
        // The same entry is reused: once One is inserted it is renamed and given a TrashPath, so
        // Gone carries the same field values.
        record.Name = "Gone";
        record.TrashPath = "\r";
        tree.InsertNode(trash, -1, record);
        Write(tree);
        // A local file for the attach writer to read.
        FLocal = FDir.filePath(QStringLiteral("note.txt"));
        kvtest::WriteAll(FLocal, "attached");
    }

    QString DataHome() const { return FDir.filePath(QStringLiteral("data")); }
    // The exact refusal text expected on standard error, with the account path quoted.
    QString InUse() const { return QStringLiteral("\"%1\" is in use by another program").arg(FFile); }

    // Starts a command on the account; its password is typed later (or never).
    std::unique_ptr<TCliProcess> Start(QStringList arguments) const {
        // The account path goes right after the command name, as in TCliAccountTest::Cli.
        arguments.insert(1, FFile);
        return std::make_unique<TCliProcess>(arguments, DataHome());
    }

    // Waits until some program holds the account's write lock.
    bool LockedElsewhere() const {
        // Polls every 5 ms for up to 20 s and gives false if the lock never appears, so the test
        // fails instead of hanging.
        const QDeadlineTimer deadline(20000);
        while (AccountFileAccessState(FFile) != asLockedElsewhere) {
            if (deadline.hasExpired())
                return false;
            QThread::msleep(5);
        }
        return true;
    }

    // One call of every command that changes the account.
    QList<QStringList> Writers() const {
        // Any of these that got past a held lock would change the file and show in the byte
        // comparison of the test below.
        return {
            {"add-group", "Shop"},
            {"add-folder", "Web/Post"},
            {"add-record", "Web/Two", "--set", "Login=ann"},
            {"edit", "Web/One", "--set", "Password=second"},
            {"rename", "Web/One", "Uno"},
            {"rm", "Web/One"},
            {"restore", "Web/Trash/Gone"},
            {"mv", "Web/One", "Web/Mail"},
            {"bookmark", "Web/One"},
            {"attach", "Web/One", "File", FLocal},
            {"options", "--set", "AutoFill/Delay=10"},
        };
    }

    QString FLocal;
};

// Two writers at the same moment, again and again: one may be refused, but an edit that was
// reported done is in the file afterwards.
TEST_F(CliSessionTest, WritersAtTheSameMomentNeverLoseAnEdit) {
    // Refusals are allowed, so their count is only recorded as a test property.
    int refused = 0;
    for (int round = 0; round < 50; ++round) {
        // Fresh names each round keep a record from an earlier round from passing as present.
        const QString first = QStringLiteral("Web/A%1").arg(round);
        const QString second = QStringLiteral("Web/B%1").arg(round);
        auto a = Start({"add-record", first, "--set", "Login=a"});
        auto b = Start({"add-record", second, "--set", "Login=b"});
        // Both passwords are typed back to back so the two commands contend for the lock as
        // closely as possible.
        a->Type("pw\n");
        b->Type("pw\n");
        const TRun runs[] = {a->Result(), b->Result()};
        const auto tree = Load();
        const bool present[] = {tree->FindPath(first.toUtf8()) != kNoNode, tree->FindPath(second.toUtf8()) != kNoNode};
        for (int i = 0; i < 2; ++i) {
            // A success must leave its record in the file; a refusal must exit 3 with the in-use
            // text and leave no record.
            if (runs[i].Status == 0) {
                EXPECT_TRUE(present[i]) << "round " << round << ": writer " << i << " succeeded, its record is lost";
                continue;
            }
            ++refused;
            EXPECT_EQ(runs[i].Status, 3) << "round " << round << ": " << runs[i].Err.toStdString();
            EXPECT_TRUE(runs[i].Err.contains(InUse())) << runs[i].Err.toStdString();
            EXPECT_FALSE(present[i]) << "round " << round << ": a refused writer changed the file";
        }
        // At least one writer of each pair must get through.
        EXPECT_TRUE(runs[0].Status == 0 || runs[1].Status == 0) << "round " << round << ": both were refused";
    }
    RecordProperty("RefusedWriters", refused);
}

TEST_F(CliSessionTest, HeldAccountRefusesEveryWriterAtOnceAndLetsReadersRead) {
    const QByteArray before = kvtest::ReadAll(FFile);
    // The holders: another program's write or read lock, and a writer that waits for its
    // master password and so keeps the account.
    for (const char* holder : {"write", "read", "writer"}) {
        // Both live for one pass of the loop only: leaving it drops the lock or kills the waiting
        // writer, so the next holder and the final add-folder find the account free.
        std::unique_ptr<kvtest::TLockHolder> lock;
        std::unique_ptr<TCliProcess> writer;
        // An add-folder started without its password takes the lock and waits; LockedElsewhere
        // confirms the lock before any writer runs.
        if (QByteArray(holder) == "writer") {
            writer = Start({"add-folder", "Web/Held"});
            ASSERT_TRUE(LockedElsewhere());
        } else {
            // Otherwise TLockHolder takes a lock on the file, with true asked for "write" and
            // false for "read".
            lock = std::make_unique<kvtest::TLockHolder>(FFile, QByteArray(holder) == "write");
            ASSERT_TRUE(lock->Locked());
        }
        for (const QStringList& arguments : Writers()) {
            const TRun run = Cli(arguments);
            EXPECT_EQ(run.Status, 3) << holder << ": " << arguments.join(' ').toStdString();
            EXPECT_TRUE(run.Err.contains(InUse())) << holder << ": " << run.Err.toStdString();
        }
        // A wait that runs out ends the same way.
        const TRun late = Cli({"add-folder", "Web/Late", "--wait", "0.3"});
        // --wait 0.3 waits that long for the lock; the holder stays, so the command ends in the
        // same refusal.
        EXPECT_EQ(late.Status, 3) << holder;
        EXPECT_TRUE(late.Err.contains(InUse())) << holder << ": " << late.Err.toStdString();
        // Running(0) checks without waiting that the held writer had not finished, so the refusals
        // really overlapped its hold.
        if (writer) {
            EXPECT_TRUE(writer->Running(0)) << "the refusals came while the first writer still held the account";
        }

        const QString extracted = FDir.filePath(QStringLiteral("out-%1.txt").arg(QLatin1String(holder)));
        const QList<QStringList> readers = {
            {"ls"}, {"show", "Web/One"}, {"search", "joe"}, {"analyze"}, {"extract", "Web/One", "File", extracted}};
        for (const QStringList& arguments : readers) {
            const TRun run = Cli(arguments);
            // The record has no attached file yet: extract reads the account and says so.
            EXPECT_EQ(run.Status, arguments.first() == QLatin1String("extract") ? 3 : 0)
                << holder << ": " << arguments.join(' ').toStdString() << ": " << run.Err.toStdString();
            // No reader may report the account as in use under any holder.
            EXPECT_FALSE(run.Err.contains(QStringLiteral("in use"))) << run.Err.toStdString();
        }
        // None of the runs above may have written the file.
        EXPECT_EQ(kvtest::ReadAll(FFile), before) << holder;
    }
    EXPECT_EQ(Cli({"add-folder", "Web/Free"}).Status, 0) << "the account is free again";
}

TEST_F(CliSessionTest, WaitingWriterGoesOnOnceTheFirstIsDone) {
    // The first edit takes the lock and waits at its password prompt.
    auto first = Start({"edit", "Web/One", "--set", "Login=first"});
    ASSERT_TRUE(LockedElsewhere());
    // The second edit may wait up to 30 seconds for the lock.
    auto second = Start({"edit", "Web/One", "--set", "Password=second", "--wait", "30"});
    second->Type("pw\n");
    // Still running after 300 ms shows the second writer is waiting, not refused.
    EXPECT_TRUE(second->Running(300)) << "the second writer waits while the first holds the account";
    // Typing the first password lets the first edit save and release the lock.
    first->Type("pw\n");
    const TRun firstRun = first->Result();
    const TRun secondRun = second->Result();
    EXPECT_EQ(firstRun.Status, 0) << firstRun.Err.toStdString();
    EXPECT_EQ(secondRun.Status, 0) << secondRun.Err.toStdString();
    const auto tree = Load();
    const TNodeId record = tree->FindPath("Web/One");
    EXPECT_EQ(tree->FieldValue(record, 0), QByteArray("first"));
    EXPECT_EQ(tree->FieldValue(record, 1), QByteArray("second")) << "the second edit read the first one's file";
    EXPECT_EQ(AccountFileAccessState(FFile), asFree) << "no lock outlives its command";
}

TEST_F(CliSessionTest, WaitTakesSecondsOnWritersOnly) {
    // A wait of zero or a fraction is accepted, and so is one on options; a negative, non-numeric,
    // missing or 86401 value is refused, and readers reject --wait altogether.
    const struct {
        QStringList Arguments;
        int Status;
    } cases[] = {
        {{"add-folder", "Web/A", "--wait", "0"}, 0},
        {{"add-folder", "Web/B", "--wait", "1.5"}, 0},
        {{"options", "--set", "AutoFill/Delay=10", "--wait", "2"}, 0},
        {{"add-folder", "Web/C", "--wait", "-1"}, 64},
        {{"add-folder", "Web/C", "--wait", "soon"}, 64},
        {{"add-folder", "Web/C", "--wait", "86401"}, 64},
        {{"add-folder", "Web/C", "--wait"}, 64},
        {{"ls", "--wait", "1"}, 64},
        {{"show", "Web/One", "--wait", "1"}, 64},
    };
    for (const auto& c : cases) {
        const TRun run = Cli(c.Arguments);
        EXPECT_EQ(run.Status, c.Status) << c.Arguments.join(' ').toStdString() << ": " << run.Err.toStdString();
    }
    // Web/B shows the fractional wait ran; none of the Web/C cases may have written.
    const auto tree = Load();
    EXPECT_NE(tree->FindPath("Web/B"), kNoNode);
    EXPECT_EQ(tree->FindPath("Web/C"), kNoNode);
}

} // namespace
