// Saves killed at random moments and saves that meet a full disk, on the three paths that write
// an account: the low-level writer, the program's own save of a record tree with backups, and
// korvex-cli. After every kill the account file is, byte for byte, the generation before the
// save or the one the save wrote; every backup opens as a complete account; and once the account
// is saved again no temporary file is left beside the account or its backups.
//
// KV_CRASH_KILLS sets the number of kills over the three paths: about 50 by default, 1000 for
// the full campaign. Each path prints a line with its figures.
#include "core/storage/AccountFile.h"

#include "core/storage/OpenAccount.h"
#include "core/storage/PluginHost.h"
#include "core/tree/Payload.h"
#include "helpers/SaveGenerations.h"
#include "unit/TestSupport.h"
#include "unit/cli/CliRunner.h"

#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QProcessEnvironment>
#include <QSet>
#include <QThread>

#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <random>

namespace kv {
namespace {

int KillsPerPath() {
    const int total = qEnvironmentVariableIsSet("KV_CRASH_KILLS") ? qEnvironmentVariableIntValue("KV_CRASH_KILLS") : 51;
    return std::max(1, (total + 2) / 3);
}

// The body of a complete account written by kv-account-writer, or empty when the file cannot
// be opened as an account.
QByteArray OpenedBody(const QString& file) {
    TPluginHost plugins(QStringLiteral("/nonexistent"));
    TOpenAccount account;
    if (!VerifyAccountPassword(plugins, "pw", file, QStringLiteral("Default-None")))
        return QByteArray();
    return OpenAccountContent(plugins, account, file, "pw", QStringLiteral("Default-None")).Body;
}

// Why `file` does not open as a complete account (seal, payload check value, attachment
// store); empty when it does.
QString CompletenessProblem(const QString& file) {
    try {
        TPluginHost plugins(QStringLiteral("/nonexistent"));
        const QByteArray bytes = ReadAccountFileBytes(file);
        if (!VerifyAccountPasswordBytes(plugins, kvcrash::kPassword, bytes, QString::fromLatin1(kvcrash::kMethod)))
            return QStringLiteral("the seal does not match");
        TAccountContent content =
            OpenAccountBytes(plugins, bytes, kvcrash::kPassword, QString::fromLatin1(kvcrash::kMethod));
        TKVTree tree;
        ReadBody(tree, content.Body, "Trash");
        tree.Attachments().SetHeld(content.Trailer);
        if (!tree.Attachments().IsEmpty()) {
            const TAttachmentBatch opened(tree.Attachments(),
                                          {&plugins, kvcrash::kPassword, QString::fromLatin1(kvcrash::kMethod)});
        }
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    }
    return QString();
}

// Files a save writes before they take their name.
QStringList TempFiles(const QString& folder) {
    return QDir(folder).entryList({QStringLiteral("*.tmp-*")}, QDir::Files | QDir::Hidden);
}

std::string TempNames(const QString& folder) {
    return TempFiles(folder).join(QLatin1String(", ")).toStdString();
}

QStringList Backups(const QString& folder) {
    return QDir(folder).entryList({QStringLiteral("*.~pwd")}, QDir::Files);
}

std::map<QString, QByteArray> FolderBytes(const QString& folder) {
    std::map<QString, QByteArray> files;
    for (const QString& name : QDir(folder).entryList(QDir::Files | QDir::Hidden))
        files[name] = kvtest::ReadAll(QDir(folder).filePath(name));
    return files;
}

// The reports of a writer: one finished generation per line.
QList<int> Reported(QProcess& process) {
    QList<int> generations;
    for (const QByteArray& line : process.readAllStandardOutput().split('\n'))
        if (!line.trimmed().isEmpty())
            generations << line.trimmed().toInt();
    return generations;
}

// What the fault library does to a program (tests/preload/kv-disk-faults.cpp).
struct TDiskFaults {
    QString FullFolder; // writes below it may add FullLeft bytes in all
    qint64 FullLeft = 0;
    QString FullAtFlush; // fsync of files below it fails
    QString OtherDisk;   // lies on a file system of its own
};

QProcessEnvironment FaultEnvironment(const TDiskFaults& faults) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("LD_PRELOAD"), kvtest::HelperPath("kv-disk-faults.so"));
    // Under AddressSanitizer its runtime would otherwise insist on coming first.
    env.insert(QStringLiteral("ASAN_OPTIONS"),
               env.value(QStringLiteral("ASAN_OPTIONS")) + QStringLiteral(":verify_asan_link_order=0"));
    auto folder = [](const QString& path) { return QFileInfo(path).canonicalFilePath(); };
    if (!faults.FullFolder.isEmpty())
        env.insert(QStringLiteral("KV_FULL_DISK"),
                   QString::number(faults.FullLeft) + QLatin1Char(':') + folder(faults.FullFolder));
    if (!faults.FullAtFlush.isEmpty())
        env.insert(QStringLiteral("KV_FULL_AT_FLUSH"), folder(faults.FullAtFlush));
    if (!faults.OtherDisk.isEmpty())
        env.insert(QStringLiteral("KV_OTHER_DISK"), folder(faults.OtherDisk));
    return env;
}

// What a campaign saw, printed for the record.
struct TTally {
    const char* Path;
    int Kills = 0;
    int Previous = 0; // the file still held the generation before the save
    int Next = 0;     // it held the generation the save wrote
    int MidWrite = 0; // a temporary file was left: the kill landed inside a write
    QElapsedTimer Clock;

    explicit TTally(const char* path) : Path(path) { Clock.start(); }
    ~TTally() {
        std::printf("[ kills ] %s: %d kills, %d left the previous generation, %d the new one, %d inside a write; "
                    "%.1f s\n",
                    Path, Kills, Previous, Next, MidWrite, double(Clock.elapsed()) / 1000.0);
    }
};

// Byte images of generations, made by the same writer into a scratch folder.
class TGenerations {
public:
    explicit TGenerations(std::function<void(int, const QString&)> write) : FWrite(std::move(write)) {}
    const QByteArray& Bytes(int generation) {
        auto it = FCache.find(generation);
        if (it == FCache.end()) {
            const QString file = FScratch.filePath(QStringLiteral("Home.pwd"));
            QFile::remove(file);
            FWrite(generation, file);
            it = FCache.emplace(generation, kvtest::ReadAll(file)).first;
            // Only recent generations are asked for again.
            while (FCache.size() > 16)
                FCache.erase(FCache.begin());
        }
        return it->second;
    }

private:
    std::function<void(int, const QString&)> FWrite;
    QTemporaryDir FScratch;
    std::map<int, QByteArray> FCache;
};

void WriteTreeGeneration(int generation, const QString& file, int records = kvcrash::kRecords) {
    TPluginHost plugins(QStringLiteral("/nonexistent"));
    TOpenAccount account;
    account.SetFolder(QFileInfo(file).absolutePath());
    account.SetName(QFileInfo(file).completeBaseName());
    account.SetPassword(kvcrash::kPassword);
    account.SetMethod(QString::fromLatin1(kvcrash::kMethod));
    TKVTree tree;
    kvcrash::BuildTreeGeneration(tree, {&plugins, account.Password(), account.Method()}, generation, records);
    TStorageEnvironment env;
    env.Plugins = &plugins;
    env.Backup.Enabled = false;
    SaveTree(tree, account, env, false);
}

// The generation whose save made the backup `name` (the tree saver dates it by generation).
int BackupGeneration(const QString& name) {
    const QString date = name.section(QLatin1Char('('), 1).section(QLatin1Char(')'), 0, 0);
    const QDateTime when = QDateTime::fromString(date, QStringLiteral("yyyy.MM.dd_HH-mm-ss"));
    return when.isValid() ? int(kvcrash::SaveTime(0).secsTo(when)) : -1;
}

// Kills writers: at a random moment within a span, or a moment after a temporary file appears
// in a folder. That moment adapts to the speed of the machine and the build, so that about half
// of those kills land inside the write and the rest just after it.
class TKiller {
public:
    explicit TKiller(unsigned seed) : FRandom(seed) {}

    void Kill(QProcess& process, int spanUs, const QString& watch) {
        FTargeted = !watch.isEmpty();
        if (FTargeted) {
            const QDeadlineTimer deadline(10000);
            while (TempFiles(watch).isEmpty() && !deadline.hasExpired() && process.state() == QProcess::Running &&
                   !process.waitForFinished(0))
                QThread::usleep(20);
            spanUs = FDelayUs;
        }
        QThread::usleep(std::uniform_int_distribution<int>(0, spanUs)(FRandom));
        process.kill(); // SIGKILL, and only while the process is ours
        process.waitForFinished();
    }
    // Whether the last kill left a temporary file behind.
    void Landed(bool insideWrite) {
        if (FTargeted)
            FDelayUs = insideWrite ? std::min(FDelayUs * 5 / 4, 200000) : std::max(FDelayUs * 3 / 4, 50);
    }

private:
    std::mt19937 FRandom;
    int FDelayUs = 2000;
    bool FTargeted = false;
};

// Waits for the first save of a paused writer, checks that this save cleared away what the last
// kill left, lets it go on and kills it; the generations it reported.
QList<int> KillPausedWriter(QProcess& writer, TKiller& killer, int spanUs, const QString& watch,
                            const QStringList& foldersToBeClean) {
    EXPECT_TRUE(writer.waitForReadyRead(30000)) << "the writer never finished a save";
    for (const QString& folder : foldersToBeClean)
        EXPECT_EQ(TempNames(folder), "") << "after a finished save in " << folder.toStdString();
    writer.write("go\n");
    writer.waitForBytesWritten();
    killer.Kill(writer, spanUs, watch);
    return Reported(writer);
}

TEST(AccountCrashTest, KilledLowLevelSavesLeaveOneOfTwoGenerations) {
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("Home.pwd"));
    TGenerations generations([](int round, const QString& path) {
        TPluginHost plugins(QStringLiteral("/nonexistent"));
        TStorageEnvironment env;
        env.Plugins = &plugins;
        WriteAccountFile(env, path, kvcrash::WriterContent(round), false);
    });
    TKiller killer(1216);
    TTally tally("low-level writer");
    for (int attempt = 0; attempt < KillsPerPath(); ++attempt) {
        SCOPED_TRACE(attempt);
        QProcess writer;
        writer.start(kvtest::HelperPath("kv-account-writer"),
                     {file, QStringLiteral("1000000"), QStringLiteral("--pause")});
        const QString watch = attempt % 2 ? dir.path() : QString();
        const QList<int> reported = KillPausedWriter(writer, killer, 40000, watch, {dir.path()});
        ASSERT_FALSE(reported.isEmpty());
        const int last = reported.last();
        const QByteArray bytes = kvtest::ReadAll(file);
        ++tally.Kills;
        const bool midWrite = !TempFiles(dir.path()).isEmpty();
        tally.MidWrite += midWrite;
        killer.Landed(midWrite);
        if (bytes == generations.Bytes(last))
            ++tally.Previous;
        else if (bytes == generations.Bytes(last + 1))
            ++tally.Next;
        else
            FAIL() << "the file is neither generation " << last << " nor " << last + 1;
        ASSERT_TRUE(OpenedBody(file).startsWith("generation "));
    }
}

TEST(AccountCrashTest, KilledTreeSavesKeepTheAccountAndEveryBackupWhole) {
    QTemporaryDir dir;
    const QString folder = dir.filePath(QStringLiteral("accounts"));
    const QString backups = dir.filePath(QStringLiteral("backups"));
    ASSERT_TRUE(QDir().mkpath(folder) && QDir().mkpath(backups));
    const QString file = folder + QStringLiteral("/Home.pwd");
    TGenerations generations([](int generation, const QString& path) { WriteTreeGeneration(generation, path); });
    TKiller killer(2718);
    TTally tally("tree saves with backups");
    for (int attempt = 0; attempt < KillsPerPath(); ++attempt) {
        SCOPED_TRACE(attempt);
        QProcess saver;
        // The backups lie on "another disk": each is a copy, which a kill can interrupt.
        TDiskFaults faults;
        faults.OtherDisk = backups;
        saver.setProcessEnvironment(FaultEnvironment(faults));
        saver.start(kvtest::HelperPath("kv-tree-saver"),
                    {folder, backups, QStringLiteral("1000000"), QStringLiteral("--pause")});
        // Every other kill waits for a temporary file: of the account, or of a backup's copy.
        const QString watch = attempt % 2 == 0 ? QString() : attempt % 4 == 1 ? folder : backups;
        const QList<int> reported = KillPausedWriter(saver, killer, 30000, watch, {folder, backups});
        ASSERT_FALSE(reported.isEmpty()) << saver.readAllStandardError().toStdString();
        const int last = reported.last();
        ++tally.Kills;
        const bool midWrite = !TempFiles(folder).isEmpty() || !TempFiles(backups).isEmpty();
        tally.MidWrite += midWrite;
        killer.Landed(midWrite);
        const QByteArray bytes = kvtest::ReadAll(file);
        if (bytes == generations.Bytes(last))
            ++tally.Previous;
        else if (bytes == generations.Bytes(last + 1))
            ++tally.Next;
        else
            FAIL() << "the file is neither generation " << last << " nor " << last + 1;
        ASSERT_EQ(CompletenessProblem(file), QString());
        // The save of generation g backs up generation g - 1 under g's second.
        for (const QString& name : Backups(backups)) {
            const int generation = BackupGeneration(name);
            ASSERT_GT(generation, 0) << name.toStdString();
            ASSERT_LE(generation, last + 1) << name.toStdString();
            const QString path = QDir(backups).filePath(name);
            EXPECT_EQ(CompletenessProblem(path), QString()) << name.toStdString();
            EXPECT_TRUE(kvtest::ReadAll(path) == generations.Bytes(generation - 1)) << name.toStdString();
        }
    }
}

// korvex-cli on the account "Home" in a folder of its own, its data folder beside it; the
// password is typed on standard input.
struct TCliAccount {
    QString Folder;
    QString Data;
    QString File() const { return Folder + QStringLiteral("/Home.pwd"); }

    void Start(QProcess& process, const QStringList& arguments,
               const QProcessEnvironment& base = QProcessEnvironment::systemEnvironment()) const {
        QProcessEnvironment env = base;
        env.insert(QStringLiteral("XDG_DATA_HOME"), Data);
        process.setProcessEnvironment(env);
        QStringList all = arguments;
        all.insert(1, File());
        process.start(QStringLiteral(KORVANE_STAGE_DIR "/korvex-cli"), all);
        process.write("pw\n");
        process.waitForBytesWritten();
        process.closeWriteChannel();
    }
    int Run(const QStringList& arguments, QString* errors = nullptr,
            const QProcessEnvironment& base = QProcessEnvironment::systemEnvironment()) const {
        QProcess process;
        Start(process, arguments, base);
        process.waitForFinished(60000);
        if (errors)
            *errors = QString::fromUtf8(process.readAllStandardError());
        return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    }
};

QByteArray Digest(const QByteArray& bytes) {
    return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256);
}

TEST(AccountCrashTest, KilledCliSavesKeepTheAccountAndEveryBackupWhole) {
    QTemporaryDir dir;
    const TCliAccount account{dir.filePath(QStringLiteral("accounts")), dir.filePath(QStringLiteral("data"))};
    const QString backups = dir.filePath(QStringLiteral("backups"));
    ASSERT_TRUE(QDir().mkpath(account.Folder));
    WriteTreeGeneration(0, account.File());
    ASSERT_EQ(account.Run({QStringLiteral("options"), QStringLiteral("--set"), "Backup/BackupDir=" + backups}), 0);

    // The generation a command must write, found when needed by running it to its end on a copy.
    QTemporaryDir scratch;
    const TCliAccount reference{scratch.filePath(QStringLiteral("accounts")), scratch.filePath(QStringLiteral("data"))};
    ASSERT_TRUE(QDir().mkpath(reference.Folder));
    qint64 commandMs = 0;
    auto command = [](int generation) {
        return QStringList{QStringLiteral("add-folder"), QStringLiteral("Web/Kill %1").arg(generation)};
    };
    QByteArray previous = kvtest::ReadAll(account.File());
    int generation = 1; // the one the next command writes
    auto expected = [&] {
        kvtest::WriteAll(reference.File(), previous);
        QElapsedTimer clock;
        clock.start();
        EXPECT_EQ(reference.Run(command(generation)), 0);
        commandMs = clock.elapsed();
        return kvtest::ReadAll(reference.File());
    };
    ASSERT_NE(expected(), previous);
    QSet<QByteArray> written{Digest(previous)};
    auto advance = [&](const QByteArray& bytes) {
        written.insert(Digest(bytes));
        previous = bytes;
        ++generation;
    };

    TKiller killer(3141);
    TTally tally("korvex-cli saves with backups");
    for (int attempt = 0; attempt < KillsPerPath(); ++attempt) {
        SCOPED_TRACE(attempt);
        QProcess cli;
        account.Start(cli, command(generation));
        killer.Kill(cli, int(commandMs) * 1000, attempt % 2 ? account.Folder : QString());
        ++tally.Kills;

        const QByteArray bytes = kvtest::ReadAll(account.File());
        if (bytes == previous) {
            ++tally.Previous;
        } else {
            ASSERT_TRUE(bytes == expected())
                << "the file is neither generation " << generation - 1 << " nor " << generation;
            ++tally.Next;
            advance(bytes);
        }
        ASSERT_EQ(CompletenessProblem(account.File()), QString());
        for (const QString& name : Backups(backups)) {
            const QString path = QDir(backups).filePath(name);
            EXPECT_EQ(CompletenessProblem(path), QString()) << name.toStdString();
            EXPECT_TRUE(written.contains(Digest(kvtest::ReadAll(path)))) << name.toStdString() << " is no generation";
        }
        const bool midWrite = !TempFiles(account.Folder).isEmpty() || !TempFiles(backups).isEmpty();
        killer.Landed(midWrite);
        if (midWrite) {
            ++tally.MidWrite;
            QString errors;
            ASSERT_EQ(account.Run(command(generation), &errors), 0) << errors.toStdString();
            ASSERT_EQ(CompletenessProblem(account.File()), QString());
            advance(kvtest::ReadAll(account.File()));
            EXPECT_EQ(TempNames(account.Folder), "");
            EXPECT_EQ(TempNames(backups), "");
        }
    }
}

TEST(AccountCrashTest, FullDiskKeepsThePreviousFileByteForByte) {
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("Home.pwd"));
    QProcess first;
    first.start(kvtest::HelperPath("kv-account-writer"), {file, QStringLiteral("1")});
    ASSERT_TRUE(first.waitForFinished() && first.exitCode() == 0);
    const QByteArray before = kvtest::ReadAll(file);

    // The second round writes a larger account than the file size limit allows, as a disk that
    // fills up in the middle of the save would.
    QProcess second;
    second.start(kvtest::HelperPath("kv-account-writer"),
                 {file, QStringLiteral("2"), QString::number(before.size() + 1000)});
    ASSERT_TRUE(second.waitForFinished());
    EXPECT_EQ(second.exitCode(), 2) << second.readAllStandardError().toStdString();
    EXPECT_EQ(kvtest::ReadAll(file), before);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("Home.pwd")})
        << "the unfinished temporary file is removed";
}

// A disk that fills up during a save with backups on: the account disk while the new file is
// written, or the backups' own disk while a backup is copied there.
TEST(AccountCrashTest, DiskFillingUpDuringSavesKeepsTheAccountAndItsBackups) {
    QTemporaryDir dir;
    const QString folder = dir.filePath(QStringLiteral("accounts"));
    const QString backups = dir.filePath(QStringLiteral("backups"));
    ASSERT_TRUE(QDir().mkpath(folder) && QDir().mkpath(backups));
    const QString file = folder + QStringLiteral("/Home.pwd");
    constexpr int kRecords = 300;
    WriteTreeGeneration(0, file, kRecords);
    auto treeSave = [&](const QProcessEnvironment& env, QString& errors) {
        QProcess saver;
        saver.setProcessEnvironment(env);
        saver.start(kvtest::HelperPath("kv-tree-saver"), {folder, backups, QStringLiteral("1")});
        saver.waitForFinished();
        errors = QString::fromUtf8(saver.readAllStandardError());
        return saver.exitStatus() == QProcess::NormalExit ? saver.exitCode() : -1;
    };
    QString errors;
    for (int i = 0; i < 2; ++i)
        ASSERT_EQ(treeSave(QProcessEnvironment::systemEnvironment(), errors), 0) << errors.toStdString();
    const TCliAccount cli{folder, dir.filePath(QStringLiteral("data"))};
    ASSERT_EQ(cli.Run({QStringLiteral("options"), QStringLiteral("--set"), "Backup/BackupDir=" + backups}), 0);
    const qint64 size = QFileInfo(file).size();
    int folders = 0;

    // The disk fills at a write (with that many bytes left) or is found full only at the flush
    // (-1); the backups' disk is one of its own, so that each backup is a copy.
    for (const bool viaCli : {false, true}) {
        for (const bool backupDisk : {false, true}) {
            for (const qint64 left : {qint64{0}, size / 2, size - 200, qint64{-1}}) {
                SCOPED_TRACE(testing::Message() << (viaCli ? "korvex-cli" : "tree save") << ", "
                                                << (backupDisk ? "backup disk" : "account disk") << ", "
                                                << (left < 0 ? "full at the flush" : "bytes left: ") << left);
                const std::map<QString, QByteArray> accountBefore = FolderBytes(folder);
                const std::map<QString, QByteArray> backupsBefore = FolderBytes(backups);
                const QString full = backupDisk ? backups : folder;
                TDiskFaults faults;
                (left >= 0 ? faults.FullFolder : faults.FullAtFlush) = full;
                faults.FullLeft = left;
                faults.OtherDisk = backupDisk ? backups : QString();
                const QProcessEnvironment env = FaultEnvironment(faults);
                const QString name = QStringLiteral("Web/Full %1").arg(++folders);
                const int status =
                    viaCli ? cli.Run({QStringLiteral("add-folder"), name}, &errors, env) : treeSave(env, errors);

                EXPECT_EQ(TempNames(folder), "");
                EXPECT_EQ(TempNames(backups), "");
                EXPECT_TRUE(FolderBytes(backups) == backupsBefore) << "every backup stays as it was";
                if (!backupDisk) {
                    EXPECT_EQ(status, 2) << "a failed save is no success";
                    EXPECT_TRUE(errors.contains(QLatin1String("No space left on device"))) << errors.toStdString();
                    EXPECT_TRUE(FolderBytes(folder) == accountBefore) << "the account stays as it was";
                } else {
                    // A backup that cannot be made is reported and the save goes on.
                    EXPECT_EQ(status, 0) << errors.toStdString();
                    EXPECT_TRUE(errors.contains(QLatin1String("Can't create backup file"))) << errors.toStdString();
                    EXPECT_NE(kvtest::ReadAll(file), accountBefore.at(QStringLiteral("Home.pwd")));
                    EXPECT_EQ(CompletenessProblem(file), QString());
                    if (viaCli) {
                        EXPECT_NE(kvtest::LoadCliAccount(file, kvcrash::kMethod)->FindPath(name.toUtf8()), kNoNode);
                    }
                }
            }
        }
    }
}

TEST(AccountCrashTest, NextSaveRemovesWhatAKilledSaveLeftBehind) {
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("Home.pwd"));
    QProcess first;
    first.start(kvtest::HelperPath("kv-account-writer"), {file, QStringLiteral("1")});
    ASSERT_TRUE(first.waitForFinished() && first.exitCode() == 0);
    // The first round fits under the size limit, the larger second one does not: the writer
    // dies while writing its temporary file.
    QProcess killed;
    killed.start(
        kvtest::HelperPath("kv-account-writer"),
        {file, QStringLiteral("2"), QString::number(kvtest::ReadAll(file).size() + 1000), QStringLiteral("die")});
    ASSERT_TRUE(killed.waitForFinished());
    ASSERT_EQ(killed.exitCode(), 9) << killed.readAllStandardError().toStdString();
    const QStringList left = QDir(dir.path()).entryList(QDir::Files);
    ASSERT_EQ(left.size(), 2) << left.join(' ').toStdString();
    EXPECT_TRUE(left.contains(QStringLiteral("Home.pwd")));
    EXPECT_TRUE(OpenedBody(file).startsWith("generation 0\r"));

    QProcess next;
    next.start(kvtest::HelperPath("kv-account-writer"), {file, QStringLiteral("1")});
    ASSERT_TRUE(next.waitForFinished());
    ASSERT_EQ(next.exitCode(), 0) << next.readAllStandardError().toStdString();
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("Home.pwd")});
}

} // namespace
} // namespace kv
