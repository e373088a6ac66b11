/*
 * Tests the per-account launcher that TLinuxDesktopIntegration writes to the user's desktop
 * folder. The fixture redirects HOME and XDG_CONFIG_HOME into a temporary folder and restores the
 * previous values in its destructor. The desktop folder comes from user-dirs.dirs, or from
 * home/Desktop once that file is removed. Account names and executable paths full of quotes, shell
 * syntax, field codes, newlines and path parts must each end in exactly one launcher file. That
 * file's Exec key must parse back to just the executable and the account file, and writing must
 * fail with an empty path when the path cannot be stored.
 */
#include "platform/linux/DesktopIntegration.h"

#include "unit/TestSupport.h"

#include <QDir>
#include <QFileInfo>
#include <QMap>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace kv {
namespace {

using kvtest::ReadAll;

// HOME and XDG_CONFIG_HOME point into a temporary folder; the user's desktop folder is
// renamed in user-dirs.dirs, as a German desktop does.
class AccountLauncherTest : public ::testing::Test {
protected:
    // The desktop path in user-dirs.dirs is relative to $HOME, so the launcher is expected in
    // home/Schreibtisch below the temporary folder.
    AccountLauncherTest() {
        Set("HOME", FDir.filePath(QStringLiteral("home")));
        Set("XDG_CONFIG_HOME", FDir.filePath(QStringLiteral("config")));
        QDir().mkpath(FDir.filePath(QStringLiteral("config")));
        kvtest::WriteAll(FDir.filePath(QStringLiteral("config/user-dirs.dirs")),
                         "XDG_DESKTOP_DIR=\"$HOME/Schreibtisch\"\n");
        QDir().mkpath(FDir.filePath(QStringLiteral("home/Schreibtisch")));
        // The blank in the folder name means Exec must quote the executable.
        FExecutable = FDir.filePath(QStringLiteral("program dir/korvex"));
    }
    // A null saved value marks a variable that was unset before, so it is unset again. Any other
    // saved value is put back.
    ~AccountLauncherTest() override {
        for (auto it = FSaved.cbegin(); it != FSaved.cend(); ++it) {
            if (it.value().isNull())
                qunsetenv(it.key().constData());
            else
                qputenv(it.key().constData(), it.value());
        }
    }
    // Saves the old value before overwriting it. For an unset variable the ternary stores a null
    // array, which the destructor tests for.
    void Set(const char* name, const QString& value) {
        FSaved.insert(name, qEnvironmentVariableIsSet(name) ? qgetenv(name) : QByteArray());
        qputenv(name, value.toUtf8());
    }
    // Reads one key of the Desktop Entry group from a launcher file.
    static QString Value(const QString& file, const char* key) {
        return KeyFileValue(QString::fromUtf8(ReadAll(file)), QStringLiteral("Desktop Entry"), QLatin1String(key));
    }

    QTemporaryDir FDir;
    QMap<QByteArray, QByteArray> FSaved;
    QString FExecutable;
};

TEST_F(AccountLauncherTest, HostileNamesStayOneArgumentAndOneFile) {
    struct TCase {
        QString Account;
        QString FileName;
    };
    // Each account name with the file name expected for it. Newlines and slashes become
    // underscores, and leading dots are dropped, so ../../.bashrc becomes _.._.bashrc. Blanks,
    // quotes, percent signs and non-ASCII letters are kept.
    const TCase cases[] = {
        {QStringLiteral("Home"), QStringLiteral("Home.desktop")},
        {QStringLiteral("quote \" -unload"), QStringLiteral("quote \" -unload.desktop")},
        {QStringLiteral("$(rm -rf ~) ${HOME} `id`"), QStringLiteral("$(rm -rf ~) ${HOME} `id`.desktop")},
        {QStringLiteral("back\\slash \\\" trailing\\"), QStringLiteral("back\\slash \\\" trailing\\.desktop")},
        {QStringLiteral("50% off %f %% %U"), QStringLiteral("50% off %f %% %U.desktop")},
        {QStringLiteral("line\nExec=/bin/evil"), QStringLiteral("line_Exec=_bin_evil.desktop")},
        {QStringLiteral("../../.bashrc"), QStringLiteral("_.._.bashrc.desktop")},
        {QStringLiteral(".hidden"), QStringLiteral("hidden.desktop")},
        {QStringLiteral(" leading blank"), QStringLiteral(" leading blank.desktop")},
        {QStringLiteral("Ünïcödé №"), QStringLiteral("Ünïcödé №.desktop")},
    };
    const QString desktopFolder = FDir.filePath(QStringLiteral("home/Schreibtisch"));
    const QString validator = QStandardPaths::findExecutable(QStringLiteral("desktop-file-validate"));
    // The second executable path carries a dollar sign, quotes, a field code and backquotes. Its
    // launchers overwrite the first loop's files of the same name.
    for (const QString& executable : {FExecutable, FDir.filePath(QStringLiteral("odd $dir \"%u\"/`korvex`"))}) {
        TLinuxDesktopIntegration desktop(executable, false);
        for (const TCase& c : cases) {
            SCOPED_TRACE(c.Account.toStdString());
            // The account file path also carries a field code, backquotes and a dollar sign, and
            // it must come back unchanged as the second argument.
            const QString accountFile = FDir.filePath(QStringLiteral("acc %d `x` $y/")) + c.Account + ".pwd";
            const QString launcher = desktop.WriteAccountLauncher(c.Account, accountFile);
            ASSERT_EQ(launcher, desktopFolder + QLatin1Char('/') + c.FileName);
            EXPECT_EQ(LauncherFileName(c.Account), c.FileName);
            EXPECT_EQ(ParseExecValue(Value(launcher, "Exec")), (QStringList{executable, accountFile}));
            EXPECT_EQ(Value(launcher, "Type"), QStringLiteral("Application"));
            const QByteArray text = ReadAll(launcher);
            // Every launcher has exactly seven lines, so no character in a name starts a new key.
            EXPECT_EQ(text.count('\n'), 7) << "no name adds a line: " << text.toStdString();
            EXPECT_FALSE(Value(launcher, "Name").contains(QLatin1Char('\n')));
            struct stat st {};
            ASSERT_EQ(stat(QFile::encodeName(launcher).constData(), &st), 0);
            // Launchers are written with mode 0755, with no set-id or sticky bits.
            EXPECT_EQ(st.st_mode & 07777, 0755u);
            // The validator runs only where it is installed. A run is given 30 seconds and fails
            // the test on timeout.
            if (!validator.isEmpty()) {
                QProcess process;
                process.setProcessChannelMode(QProcess::MergedChannels);
                process.start(validator, {launcher});
                ASSERT_TRUE(process.waitForFinished(30000));
                const QString output = QString::fromUtf8(process.readAll());
                EXPECT_FALSE(output.contains(QLatin1String("error:"))) << output.toStdString();
            }
        }
    }
    // One launcher per account name; nothing else was written beside them.
    EXPECT_EQ(QDir(desktopFolder).entryList(QDir::Files | QDir::Hidden).size(), qsizetype(std::size(cases)));
}

TEST_F(AccountLauncherTest, WithoutUserDirsTheDesktopIsBelowHomeAndFailuresGiveNoPath) {
    QFile::remove(FDir.filePath(QStringLiteral("config/user-dirs.dirs")));
    TLinuxDesktopIntegration desktop(FExecutable, false);
    // Without user-dirs.dirs the desktop is home/Desktop. The fixture never created that folder,
    // so writing the launcher creates it.
    EXPECT_EQ(desktop.WriteAccountLauncher(QStringLiteral("Home"), QStringLiteral("/a/Home.pwd")),
              FDir.filePath(QStringLiteral("home/Desktop/Home.desktop")));
    // A bell character in the account path cannot be stored in a key file, so nothing is written
    // and an empty path is returned.
    EXPECT_TRUE(desktop.WriteAccountLauncher(QStringLiteral("Home"), QStringLiteral("/a/bell\a.pwd")).isEmpty())
        << "a key file cannot carry the path";
    // A file where the desktop folder should be.
    QDir(FDir.filePath(QStringLiteral("home/Desktop"))).removeRecursively();
    // A plain file at the desktop path blocks the folder, so writing fails with an empty path.
    kvtest::WriteAll(FDir.filePath(QStringLiteral("home/Desktop")), "x");
    EXPECT_TRUE(desktop.WriteAccountLauncher(QStringLiteral("Home"), QStringLiteral("/a/Home.pwd")).isEmpty());
}

} // namespace
} // namespace kv
