// korvex itself on a real X desktop: the first copy keeps running while a second copy hands
// over and ends, and "-unload" ends the running copy. Each copy gets a private HOME, data and
// runtime folder, so the tests never meet a copy of the user's.

#include "e2e/KorvexProcess.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kv {
namespace {

using namespace kvtest;

constexpr int kEndTimeoutMs = 15000;
const QString kMainTitle = QStringLiteral("Korvane - Demo");

class SingleInstanceTest : public ::testing::Test {
protected:
    // Starts "korvex -login Demo" with the password on standard input.
    QProcess* StartLogin(const QByteArray& password) {
        return FDesktop.Start({QStringLiteral("-login"), QStringLiteral("Demo")}, password + "\n");
    }

    // "AppHandle" and "MainFormHandle" of Korvex.ini's "Handles" section (empty when absent).
    QStringList Handles() const {
        QFile file(FDesktop.Path(QStringLiteral("data/Korvane/Korvex.ini")));
        if (!file.open(QIODevice::ReadOnly))
            return {};
        const QString text = QString::fromUtf8(file.readAll());
        QStringList values;
        for (const char* key : {"AppHandle", "MainFormHandle"}) {
            const QRegularExpressionMatch match =
                QRegularExpression(QStringLiteral("^%1=(\\d*)\\r?$").arg(QLatin1String(key)),
                                   QRegularExpression::MultilineOption)
                    .match(text);
            values.append(match.hasMatch() ? match.captured(1) : QString());
        }
        return values;
    }

    TKorvexDesktop FDesktop;
};

TEST_F(SingleInstanceTest, SecondCopyHandsOverAndEndsWhileTheFirstKeepsRunning) {
    // An account, so that the log-on dialog is the first copy's only window (no first-start wizard).
    FDesktop.CreateAccount(QStringLiteral("Demo"), "pw");
    QProcess* first = FDesktop.Start({});
    const QString window = WaitForWindow(first);
    ASSERT_FALSE(window.isEmpty());

    // Another window takes the focus; the second copy's restore brings the first one back.
    ASSERT_TRUE(Xdotool({QStringLiteral("windowminimize"), window}));
    QProcess* second = FDesktop.Start({});
    ASSERT_TRUE(second->waitForFinished(kEndTimeoutMs));
    EXPECT_EQ(second->exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second->exitCode(), 0);
    EXPECT_EQ(first->state(), QProcess::Running);

    EXPECT_TRUE(WaitFor([&] { return ActiveWindow() == window; }, 5000));
    EXPECT_FALSE(first->waitForFinished(300)); // still running
}

// A second copy's user finds the running copy by its record from the moment it holds the
// instance: the log-on dialog's window first, the main window's after the log-on, nothing once
// it has ended.
TEST_F(SingleInstanceTest, TheRecordNamesTheLogOnDialogUntilTheMainWindowTakesOver) {
    FDesktop.CreateAccount(QStringLiteral("Demo"), "pw");
    QProcess* first = FDesktop.Start({});
    const QString dialog = WaitForWindow(first);
    ASSERT_FALSE(dialog.isEmpty());
    const QString process = QString::number(first->processId());
    EXPECT_TRUE(WaitFor(
        [&] {
            return Handles() == QStringList{process, dialog};
        },
        5000))
        << Handles().join(QLatin1Char(' ')).toStdString() << " instead of " << process.toStdString() << " "
        << dialog.toStdString();

    // A second copy started now reaches the first and ends.
    QProcess* second = FDesktop.Start({});
    ASSERT_TRUE(second->waitForFinished(kEndTimeoutMs));
    EXPECT_EQ(second->exitCode(), 0);
    EXPECT_EQ(Handles(), (QStringList{process, dialog})) << "the second copy leaves the record alone";

    TypeText(dialog, QStringLiteral("pw"));
    PressKeys(dialog, {QStringLiteral("Return")});
    const QString main = WaitForWindow(first, kMainTitle);
    ASSERT_FALSE(main.isEmpty());
    EXPECT_TRUE(WaitFor([&] { return Handles() == QStringList{process, main}; }, 5000));

    QProcess* unload = FDesktop.Start({QStringLiteral("-unload")});
    ASSERT_TRUE(unload->waitForFinished(kEndTimeoutMs));
    ASSERT_TRUE(first->waitForFinished(kEndTimeoutMs));
    EXPECT_EQ(Handles(), (QStringList{QString(), QString()}));
}

// Started with the desktop session, the first copy's log-on dialog goes out of sight at once
// (to the tray or the taskbar) and comes back when the user starts the program again.
TEST_F(SingleInstanceTest, AutostartKeepsTheLogOnDialogMinimisedUntilAsked) {
    FDesktop.CreateAccount(QStringLiteral("Demo"), "pw");
    QProcess* first = FDesktop.Start({QStringLiteral("-autostart")});
    // The dialog exists (the record names it) but nothing stays on screen.
    ASSERT_TRUE(WaitFor([&] { return Handles().value(1).toULongLong() != 0; }, kStartTimeoutMs));
    const QString dialog = Handles().value(1);
    EXPECT_TRUE(WaitFor([&] { return ShownWindows(first).isEmpty(); }, 5000));
    WaitFor([] { return false; }, 500); // and stays so
    EXPECT_TRUE(ShownWindows(first).isEmpty()) << WindowTitles(first).join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(first->state(), QProcess::Running);

    QProcess* second = FDesktop.Start({});
    ASSERT_TRUE(second->waitForFinished(kEndTimeoutMs));
    EXPECT_EQ(WaitForWindow(first, QString(), 5000), dialog) << "the log-on dialog comes back";
    EXPECT_TRUE(WindowTitle(dialog) != kMainTitle);
}

// "-login NAME PASSWORD" keeps working, but the password is gone from the command line that
// other programs read while the copy runs.
TEST_F(SingleInstanceTest, LoginPasswordArgumentLeavesTheCommandLine) {
    FDesktop.CreateAccount(QStringLiteral("Demo"), "Secret-Pw 42");
    QProcess* korvex =
        FDesktop.Start({QStringLiteral("-login"), QStringLiteral("Demo"), QStringLiteral("Secret-Pw 42")});
    ASSERT_FALSE(WaitForWindow(korvex, kMainTitle).isEmpty()) << "the password from the argument opened the account";
    QFile cmdline(QStringLiteral("/proc/%1/cmdline").arg(korvex->processId()));
    ASSERT_TRUE(cmdline.open(QIODevice::ReadOnly));
    const QByteArray shown = cmdline.readAll();
    EXPECT_TRUE(shown.contains("-login")) << shown.toStdString();
    EXPECT_TRUE(shown.contains("Demo"));
    EXPECT_FALSE(shown.contains("Secret")) << "the password is still readable";
}

TEST_F(SingleInstanceTest, UnloadEndsTheRunningCopy) {
    FDesktop.CreateAccount(QStringLiteral("Demo"), "pw");
    QProcess* first = FDesktop.Start({});
    ASSERT_FALSE(WaitForWindow(first).isEmpty());
    QProcess* unload = FDesktop.Start({QStringLiteral("-unload")});
    ASSERT_TRUE(unload->waitForFinished(kEndTimeoutMs));
    EXPECT_EQ(unload->exitCode(), 0);
    ASSERT_TRUE(first->waitForFinished(kEndTimeoutMs));
    EXPECT_EQ(first->exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(first->exitCode(), 0);
}

TEST_F(SingleInstanceTest, UnloadWithoutARunningCopyJustEnds) {
    QProcess* unload = FDesktop.Start({QStringLiteral("-unload"), QStringLiteral("-DeleteRun")});
    ASSERT_TRUE(unload->waitForFinished(kEndTimeoutMs));
    EXPECT_EQ(unload->exitCode(), 0);
}

TEST_F(SingleInstanceTest, LoginSwitchOpensTheAccountsWindow) {
    FDesktop.CreateAccount(QStringLiteral("Demo"), "pw");
    QProcess* korvex = StartLogin("pw");
    ASSERT_FALSE(WaitForWindow(korvex).isEmpty())
        << "state " << korvex->state() << " exit " << korvex->exitCode() << " status " << korvex->exitStatus();
    EXPECT_FALSE(WaitForWindow(korvex, kMainTitle).isEmpty());
}

TEST_F(SingleInstanceTest, LoginSwitchWithAWrongPasswordOpensNoAccount) {
    FDesktop.CreateAccount(QStringLiteral("Demo"), "pw");
    QProcess* korvex = StartLogin("not the password");
    // Whatever it shows instead (a message, the log-on dialog), the account's window never opens.
    const QString first = WaitForWindow(korvex);
    EXPECT_TRUE(WaitForWindow(korvex, kMainTitle, 1500).isEmpty());
    EXPECT_TRUE(korvex->state() != QProcess::Running || !first.isEmpty());
}

// A private folder that others could reach, or that leads elsewhere, cannot hold the instance
// lock: korvex says why on standard error and in an error box, and ends with status 1 once the
// box is answered.
TEST_F(SingleInstanceTest, RefusedPrivateFolderIsSaidAndEndsWithAnError) {
    const auto folderIn = [](const QString& runtime) { return runtime + QStringLiteral("/korvane"); };
    const struct {
        const char* Name;
        std::function<bool(const QString& entry)> Make;
        const char* Reason;
        bool NeedsRoot; // only root can give a folder to another user
    } cases[] = {
        {"open",
         [](const QString& entry) {
             return QDir().mkdir(entry) && chmod(QFile::encodeName(entry).constData(), 0777) == 0;
         },
         "can be opened by other users", false},
        {"link",
         [&](const QString& entry) {
             const QString target = entry + QStringLiteral("-target");
             return QDir().mkdir(target) && chmod(QFile::encodeName(target).constData(), 0700) == 0 &&
                    symlink(QFile::encodeName(target).constData(), QFile::encodeName(entry).constData()) == 0;
         },
         "is a symbolic link", false},
        {"owner",
         [](const QString& entry) {
             return QDir().mkdir(entry) && chmod(QFile::encodeName(entry).constData(), 0700) == 0 &&
                    chown(QFile::encodeName(entry).constData(), 65534, 65534) == 0;
         },
         "belongs to another user", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        if (c.NeedsRoot && geteuid() != 0)
            continue;
        const QString runtime = FDesktop.Path(QStringLiteral("runtime-") + QLatin1String(c.Name));
        ASSERT_TRUE(QDir().mkdir(runtime));
        chmod(QFile::encodeName(runtime).constData(), 0700);
        ASSERT_TRUE(c.Make(folderIn(runtime)));

        QProcessEnvironment environment = FDesktop.Environment();
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
        QProcess korvex;
        korvex.setProcessEnvironment(environment);
        korvex.start(QStringLiteral(KORVANE_STAGE_DIR "/korvex"), {});
        ASSERT_TRUE(korvex.waitForStarted(kStartTimeoutMs));
        // The reason reaches standard error before the box waits for its answer.
        QString errors;
        EXPECT_TRUE(WaitFor(
            [&] {
                korvex.waitForReadyRead(50);
                errors += QString::fromLocal8Bit(korvex.readAllStandardError());
                return errors.contains(QLatin1String(c.Reason));
            },
            kStartTimeoutMs));
        EXPECT_TRUE(errors.contains(folderIn(runtime))) << errors.toStdString();

        const QString box = WaitForWindow(&korvex, QStringLiteral("Korvane"));
        ASSERT_FALSE(box.isEmpty()) << "the error box is shown";
        PressKeys(box, {QStringLiteral("Return")});
        ASSERT_TRUE(korvex.waitForFinished(kEndTimeoutMs));
        EXPECT_EQ(korvex.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(korvex.exitCode(), 1);
        EXPECT_FALSE(QFile::exists(folderIn(runtime) + QStringLiteral("/instance.lock"))) << "nothing written there";
    }
}

} // namespace
} // namespace kv
