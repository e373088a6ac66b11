/*
 * Runs the "options" command on an account path, with a data folder inside the test's temporary
 * folder. The command reads and writes the settings file beside the account: "Home.ini" next to
 * "Home.pwd". Listing prints every option in write order and creates nothing. "--get" prints one
 * value, and "--set" checks it, normalises it and rewrites the whole file. Refusals for bad
 * arguments, bad values, a lock held on the account or an unwritable folder must each leave the
 * file's bytes as they were.
 */
#include "core/settings/Options.h"
#include "unit/TestSupport.h"
#include "unit/cli/CliRunner.h"

#include <QDir>
#include <QFileInfo>
#include <QProcessEnvironment>

#include <gtest/gtest.h>

#include <cstdlib>

#include <sys/stat.h>

namespace {

// The read-only test runs this path through execl itself, not through RunCli.
const char kCli[] = KORVANE_STAGE_DIR "/korvex-cli";

using TRun = kvtest::TCliRun;

class CliOptionsTest : public ::testing::Test {
protected:
    CliOptionsTest() {
        // It only has to exist: a missing .pwd is a refusal with status 2.
        kvtest::WriteAll(Account(), "an account file; the options command does not read it");
        QDir().mkpath(DataHome());
    }

    QString Account() const { return FDir.filePath(QStringLiteral("Home.pwd")); }
    QString Settings() const { return FDir.filePath(QStringLiteral("Home.ini")); }
    QString DataHome() const { return FDir.filePath(QStringLiteral("xdg")); }

    // Runs the command with the data folder inside the test's folder.
    TRun Run(QStringList arguments) const {
        // Each case lists only what follows the command name; standard input is empty, so no
        // password is given.
        arguments.prepend(QStringLiteral("options"));
        return kvtest::RunCli(arguments, QByteArray(), DataHome());
    }

    QTemporaryDir FDir;
};

TEST_F(CliOptionsTest, ListsGetsAndSetsOptionsInWriteOrder) {
    TRun run = Run({Account()});
    ASSERT_EQ(run.Status, 0) << run.Err.toStdString();
    const QStringList lines = run.Out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    kv::TFolders folders;
    // One printed line per entry of a default TOptions.
    EXPECT_EQ(lines.size(), kv::TOptions(folders).Entries().size());
    ASSERT_FALSE(lines.isEmpty());
    EXPECT_EQ(lines.first(), QStringLiteral("Common/MinimizeOnLogin=0"));
    EXPECT_EQ(lines.last(), QStringLiteral("Common/DummyMode=0"));
    // The default backup folder is the cleaned data folder followed by
    // "/Korvane/Accounts/Backup/".
    EXPECT_TRUE(lines.contains(QStringLiteral("Backup/BackupDir=") + QDir::cleanPath(DataHome()) +
                               QStringLiteral("/Korvane/Accounts/Backup/")));
    EXPECT_TRUE(lines.contains(QStringLiteral("GlobalHotKeys/SmartAutoFill=Win + A")));
    EXPECT_FALSE(QFileInfo::exists(Settings())) << "listing writes nothing";

    // View/StayOnTop is read back through "--get" below; Search/Text is checked to survive the
    // rewrite.
    kvtest::WriteAll(Settings(), "[Search]\nText=bank\n[View]\nStayOnTop=1\n");
    run = Run({Account(), QStringLiteral("--set"), QStringLiteral("localhotkeys/lock = ctrl + shift + k")});
    ASSERT_EQ(run.Status, 0) << run.Err.toStdString();
    // Key case and blanks are forgiven, and the shortcut is printed back as "Shift+Ctrl+K".
    EXPECT_EQ(run.Out, QStringLiteral("LocalHotKeys/Lock=Shift+Ctrl+K\n"));
    run = Run({Account(), QStringLiteral("--set"), QStringLiteral("Common/AutoLockInterval=300")});
    ASSERT_EQ(run.Status, 0) << run.Err.toStdString();

    for (const auto& [key, value] :
         {std::pair{"LocalHotKeys/Lock", "Shift+Ctrl+K"}, std::pair{"common/autolockinterval", "300"},
          std::pair{"View/StayOnTop", "1"}, std::pair{"Common/GraphicsFileName", "Default.thm"}}) {
        // Reading ignores key case too, and Common/GraphicsFileName, never set, gives its default.
        run = Run({Account(), QStringLiteral("--get"), QLatin1String(key)});
        EXPECT_EQ(run.Status, 0) << key;
        EXPECT_EQ(run.Out, QLatin1String(value) + QLatin1Char('\n')) << key;
    }
    kv::TIniFile written;
    ASSERT_TRUE(written.Load(Settings()));
    EXPECT_EQ(written.ReadString(QStringLiteral("Search"), QStringLiteral("Text")), QStringLiteral("bank"));
    // Search/Text survived, and eight Backup keys are there though none was set.
    EXPECT_EQ(written.Keys(QStringLiteral("Backup")).size(), 8) << "the whole file is written";
}

TEST_F(CliOptionsTest, RefusalsLeaveTheFileAlone) {
    const QByteArray original = "[Common]\nAutoLockInterval=5\n";
    kvtest::WriteAll(Settings(), original);
    struct Case {
        QStringList arguments;
        int status;
        const char* why;
    };
    const QString set = QStringLiteral("--set");
    const QString get = QStringLiteral("--get");
    // Argument errors give 64, values the option rejects give 3, and a missing account file gives
    // 2. Language values with a path, a wrong extension or no such file are refused, and so is a
    // panel name holding a path.
    const Case cases[] = {
        {{}, 64, "no file"},
        {{FDir.filePath(QStringLiteral("Home.txt"))}, 64, "not a .pwd name"},
        {{FDir.filePath(QStringLiteral("Missing.pwd"))}, 2, "no account file"},
        {{Account(), QStringLiteral("--bogus")}, 64, "unknown option"},
        {{Account(), get, QStringLiteral("Common/Bogus")}, 64, "unknown key"},
        {{Account(), get, QStringLiteral("Common/ReadOnly")}, 64, "never stored"},
        {{Account(), set, QStringLiteral("Common/Bogus=1")}, 64, "unknown key"},
        {{Account(), set, QStringLiteral("Common/AutoLockInterval")}, 64, "no value"},
        {{Account(), get, QStringLiteral("Common/AutoLockInterval"), set, QStringLiteral("Common/Delay=1")},
         64,
         "both at once"},
        {{Account(), set, QStringLiteral("Common/AutoLockInterval=ten")}, 3, "not a number"},
        {{Account(), set, QStringLiteral("View/ToolbarCaptionsStyle=3")}, 3, "out of range"},
        {{Account(), set, QStringLiteral("View/StayOnTop=yes")}, 3, "a boolean is a number"},
        {{Account(), set, QStringLiteral("LocalHotKeys/Lock=Ctrl+Bogus")}, 3, "shortcut that does not parse"},
        {{Account(), set, QStringLiteral("GlobalHotKeys/SmartAutoFill=Win + Nope")}, 3, "hot key that does not parse"},
        {{Account(), set, QStringLiteral("Common/Language=../x.lng")}, 3, "a path"},
        {{Account(), set, QStringLiteral("Common/Language=/etc/passwd")}, 3, "an absolute path"},
        {{Account(), set, QStringLiteral("Common/Language=x.txt")}, 3, "wrong extension"},
        {{Account(), set, QStringLiteral("Common/Language=missing.lng")}, 3, "missing file"},
        {{Account(), set, QStringLiteral("FloatingPanel/PanelName=../../evil")}, 3, "panel path"},
    };
    for (const Case& c : cases) {
        const TRun run = Run(c.arguments);
        EXPECT_EQ(run.Status, c.status) << c.why << ": " << run.Err.toStdString();
        EXPECT_TRUE(run.Err.startsWith(QStringLiteral("korvex-cli: "))) << c.why;
    }
    // Checked once after all cases, so a write by any single case fails it.
    EXPECT_EQ(kvtest::ReadAll(Settings()), original);
}

TEST_F(CliOptionsTest, RefusesWhileTheAccountIsInUse) {
    const QByteArray original = "[Common]\nAutoLockInterval=5\n";
    kvtest::WriteAll(Settings(), original);
    const QStringList setDelay = {Account(), QStringLiteral("--set"), QStringLiteral("AutoFill/Delay=10")};
    // Either lock on the account blocks "--set", while "--get" still reads the old value.
    for (bool write : {false, true}) {
        kvtest::TLockHolder holder(Account(), write);
        ASSERT_TRUE(holder.Locked());
        const TRun run = Run(setDelay);
        EXPECT_EQ(run.Status, 3) << (write ? "write lock" : "read lock");
        EXPECT_TRUE(run.Err.contains(QStringLiteral("in use"))) << run.Err.toStdString();
        EXPECT_EQ(Run({Account(), QStringLiteral("--get"), QStringLiteral("Common/AutoLockInterval")}).Out,
                  QStringLiteral("5\n"))
            << "reading is still allowed";
    }
    EXPECT_EQ(kvtest::ReadAll(Settings()), original);
}

TEST_F(CliOptionsTest, RefusesInAReadOnlyFolder) {
    const QByteArray original = "[Common]\nAutoLockInterval=5\n";
    kvtest::WriteAll(Settings(), original);
    const QByteArray folder = QFile::encodeName(FDir.path());
    // Mode 0555 makes the folder readable but not writable; it is set back to 0700 afterwards so
    // the temporary folder can be removed.
    chmod(folder.constData(), 0555);
    const QByteArray account = QFile::encodeName(Account());
    const QByteArray dataHome = QFile::encodeName(DataHome());
    // XDG_DATA_HOME is set here because RunCli is not used; 127 is returned only if execl fails,
    // since a successful exec never returns.
    const int status = kvtest::RunUnprivileged([&] {
        setenv("XDG_DATA_HOME", dataHome.constData(), 1);
        execl(kCli, kCli, "options", account.constData(), "--set", "AutoFill/Delay=10", static_cast<char*>(nullptr));
        return 127;
    });
    chmod(folder.constData(), 0700);
    // Status 3, as for the other refusals, and the file keeps its bytes.
    EXPECT_EQ(status, 3);
    EXPECT_EQ(kvtest::ReadAll(Settings()), original);
}

} // namespace
