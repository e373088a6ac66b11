// Auto-fill on a real X desktop: korvex logs on, a log-on window of another program (a GTK
// dialog, zenity, or a Qt window) has the focus, the global hot key Super+A is pressed with
// xdotool and the typed text is read back from what that program prints.
#include "e2e/KorvexProcess.h"
#include "platform/linux/X11Windows.h"

#include <QProcess>
#include <QThread>

#include <gtest/gtest.h>

#include <memory>

namespace {

using kvtest::WaitFor;

// A value with characters that no single layout holds (é, №, ж, €, ß), a blank, and a key name
// that must arrive as text.
const QString kHardValue = QString::fromUtf8("pé№ж€ß x{Enter}");

// Each test gets its own desktop with the account Demo (password pw) holding a group Web with
// Login and Password fields; targets a test starts are kept for TearDown.
class AutoFillE2eTest : public ::testing::Test {
protected:
    void SetUp() override {
        FAccount = FDesktop.CreateAccount(QStringLiteral("Demo"), "pw");
        FDesktop.AddGroup(FAccount, QStringLiteral("Web"),
                          {QStringLiteral("Login:login"), QStringLiteral("Password:password")});
    }
    void TearDown() override {
        // Targets still running after the test are killed so they do not outlive it, each waited
        // on up to 5 s.
        for (auto& process : FTargets)
            if (process->state() != QProcess::NotRunning) {
                process->kill();
                process->waitForFinished(5000);
            }
    }

    void AddRecord(const QString& name, const QString& login, const QString& password, const QString& caption,
                   const QString& script = QString()) {
        // The record's auto-fill window caption is what the target's title must match; the account
        // password goes to the command on stdin.
        QStringList arguments = {QStringLiteral("add-record"),
                                 FAccount,
                                 QStringLiteral("Web/") + name,
                                 QStringLiteral("--set"),
                                 QStringLiteral("Login=") + login,
                                 QStringLiteral("--set"),
                                 QStringLiteral("Password=") + password,
                                 QStringLiteral("--autofill-window"),
                                 caption};
        if (!script.isEmpty())
            arguments << QStringLiteral("--autofill-script") << script;
        ASSERT_EQ(FDesktop.RunCli(arguments, "pw\n"), 0);
    }

    QProcess* StartKorvex() {
        // Logs on to Demo with its password on stdin; the main window's caption shows the account
        // is open.
        QProcess* korvex = FDesktop.Start({QStringLiteral("-login"), QStringLiteral("Demo")}, "pw\n");
        EXPECT_FALSE(kvtest::WaitForWindow(korvex, QStringLiteral("Korvane - Demo")).isEmpty());
        return korvex;
    }

    // A log-on window of another program; `zenity` for the GTK dialog, else the Qt one (whose
    // login field starts with `login`).
    QProcess* StartTarget(bool zenity, const QString& caption, QString* window, const QString& login = QString()) {
        // Owned by FTargets so TearDown can kill it; the raw pointer returned stays valid for the
        // whole test.
        auto process = std::make_unique<QProcess>();
        process->setProcessEnvironment(FDesktop.Environment());
        if (zenity)
            process->start(QStringLiteral("zenity"), {QStringLiteral("--password"), QStringLiteral("--username"),
                                                      QStringLiteral("--title"), caption});
        else
            process->start(QStringLiteral(KORVANE_TYPE_TARGET), {caption, login});
        process->waitForStarted(kvtest::kStartTimeoutMs);
        QProcess* started = process.get();
        FTargets.push_back(std::move(process));
        *window = kvtest::WaitForWindow(started, caption);
        EXPECT_FALSE(window->isEmpty()) << caption.toStdString();
        EXPECT_TRUE(kvtest::Xdotool({QStringLiteral("windowactivate"), QStringLiteral("--sync"), *window}));
        EXPECT_TRUE(WaitFor([&] { return kvtest::ActiveWindow() == *window; }, 5000));
        return started;
    }

    // What the target printed when it ended ("login|password").
    static QString Output(QProcess* target, int timeoutMs = 15000) {
        // Waits for the target to end, then drops the trailing newline; on timeout it returns
        // whatever was printed so far.
        target->waitForFinished(timeoutMs);
        return QString::fromUtf8(target->readAllStandardOutput()).trimmed();
    }

    // One xdotool run: its keys follow each other 12 ms apart.
    static void Keys(const QStringList& keys) {
        EXPECT_TRUE(kvtest::Xdotool(QStringList{QStringLiteral("key")} + keys)) << keys.join(' ').toStdString();
    }

    kvtest::TKorvexDesktop FDesktop;
    QString FAccount;
    std::vector<std::unique_ptr<QProcess>> FTargets;
};

TEST_F(AutoFillE2eTest, HotKeyTypesExactlyIntoGtkOnEveryLayout) {
    AddRecord(QStringLiteral("Bank"), QStringLiteral("joe"), kHardValue, QStringLiteral("Log on"));
    // The hot key names the key labelled A: on the Russian layout that key gives ф.
    const struct {
        const char* Layout;
        const char* HotKey;
    } layouts[] = {{"us", "super+a"}, {"de", "super+a"}, {"fr", "super+a"}, {"ru", "super+Cyrillic_ef"}};
    // Each layout gets a korvex started after setxkbmap and killed at the end of the round, with a
    // fresh zenity target each time.
    for (const auto& layout : layouts) {
        SCOPED_TRACE(layout.Layout);
        ASSERT_EQ(QProcess::execute(QStringLiteral("setxkbmap"), {QString::fromLatin1(layout.Layout)}), 0);
        QProcess* korvex = StartKorvex();
        QString window;
        QProcess* target = StartTarget(true, QStringLiteral("Log on"), &window);
        Keys({QString::fromLatin1(layout.HotKey)});
        // Exact equality shows that no character of kHardValue was lost or changed and that
        // {Enter} arrived as text.
        EXPECT_EQ(Output(target), QStringLiteral("joe|") + kHardValue);
        korvex->kill();
        korvex->waitForFinished(10000);
    }
}

TEST_F(AutoFillE2eTest, QtWindowGetsTheSameTextWhileTheHotKeyIsStillHeld) {
    // The ö in the login adds a non-ASCII character to the Qt target's login as well.
    AddRecord(QStringLiteral("Bank"), QString::fromUtf8("jöe"), kHardValue, QStringLiteral("Qt log on"));
    StartKorvex();
    QString window;
    QProcess* target = StartTarget(false, QStringLiteral("Qt log on"), &window);
    // Super stays down for a while after A: typing waits until it is let go.
    EXPECT_TRUE(kvtest::Xdotool({QStringLiteral("keydown"), QStringLiteral("super")}));
    Keys({QStringLiteral("a")});
    QThread::msleep(600);
    EXPECT_TRUE(kvtest::Xdotool({QStringLiteral("keyup"), QStringLiteral("super")}));
    EXPECT_EQ(Output(target), QString::fromUtf8("jöe|") + kHardValue);
}

TEST_F(AutoFillE2eTest, CapsLockIsOffWhileTypingAndOnAgainAfter) {
    // Mixed case and a shifted symbol, whose case would be altered if Caps Lock stayed on while
    // typing.
    AddRecord(QStringLiteral("Bank"), QStringLiteral("Joe"), QStringLiteral("aB1!"), QStringLiteral("Log on"));
    StartKorvex();
    QString window;
    QProcess* target = StartTarget(false, QStringLiteral("Log on"), &window);
    // Caps Lock is switched on before the hot key.
    Keys({QStringLiteral("Caps_Lock")});
    Keys({QStringLiteral("super+a")});
    EXPECT_EQ(Output(target), QStringLiteral("Joe|aB1!"));
    // After the run, xset q reports Caps Lock on again.
    EXPECT_TRUE(
        kvtest::RunTool(QStringLiteral("xset"), {QStringLiteral("q")}).contains(QLatin1String("Caps Lock:   on")));
}

TEST_F(AutoFillE2eTest, SecureAutoFillSetsTheFieldThroughTheAccessibilityBus) {
    AddRecord(QStringLiteral("Bank"), QStringLiteral("joe"), kHardValue, QStringLiteral("Log on"));
    StartKorvex();
    // Set through the bus, the field's old text is replaced; typed, it would stay in front.
    QString window;
    QProcess* target = StartTarget(false, QStringLiteral("Log on"), &window, QStringLiteral("old"));
    QThread::msleep(1000); // the window reaches the bus
    Keys({QStringLiteral("super+a")});
    EXPECT_EQ(Output(target), QStringLiteral("joe|") + kHardValue);
}

TEST_F(AutoFillE2eTest, WithoutSecureAutoFillTheTextIsTyped) {
    // A second account whose settings turn secure auto-fill off; FAccount now names it, so
    // AddRecord writes into it.
    FAccount = FDesktop.CreateAccount(QStringLiteral("Typed"), "pw", "[AutoFill]\nUseSecureAutoFill=0\n");
    FDesktop.AddGroup(FAccount, QStringLiteral("Web"),
                      {QStringLiteral("Login:login"), QStringLiteral("Password:password")});
    AddRecord(QStringLiteral("Bank"), QStringLiteral("joe"), QStringLiteral("pw"), QStringLiteral("Log on"));
    QProcess* korvex = FDesktop.Start({QStringLiteral("-login"), QStringLiteral("Typed")}, "pw\n");
    ASSERT_FALSE(kvtest::WaitForWindow(korvex, QStringLiteral("Korvane - Typed")).isEmpty());
    QString window;
    QProcess* target = StartTarget(false, QStringLiteral("Log on"), &window, QStringLiteral("old"));
    QThread::msleep(1000);
    Keys({QStringLiteral("super+a")});
    // Typed text goes in at the cursor, which QLineEdit leaves after the starting text, so old
    // stays in front of joe.
    EXPECT_EQ(Output(target), QStringLiteral("oldjoe|pw"));
}

TEST_F(AutoFillE2eTest, TwoPressesWithin250MsRunOnce) {
    AddRecord(QStringLiteral("Bank"), QStringLiteral("joe"), QStringLiteral("pw"), QStringLiteral("Log on"),
              QStringLiteral("%Login%{Tab}%Password%"));
    StartKorvex();
    QString window;
    QProcess* target = StartTarget(false, QStringLiteral("Log on"), &window);
    // Both presses in one xdotool run, 12 ms apart; the script ends without Enter, so the test
    // presses Return itself after 1.5 s. A second run would have typed its text into the fields
    // again.
    Keys({QStringLiteral("super+a"), QStringLiteral("super+a")});
    QThread::msleep(1500);
    kvtest::PressKeys(window, {QStringLiteral("Return")});
    EXPECT_EQ(Output(target), QStringLiteral("joe|pw"));
}

TEST_F(AutoFillE2eTest, AFocusChangeDuringAPauseStopsTheRun) {
    AddRecord(QStringLiteral("Bank"), QStringLiteral("joe"), QStringLiteral("pw"), QStringLiteral("Log on"),
              QStringLiteral("%Login%{Delay2000}{Tab}%Password%{Enter}"));
    QProcess* korvex = StartKorvex();
    QString otherWindow;
    QProcess* other = StartTarget(false, QStringLiteral("Other"), &otherWindow);
    QString window;
    QProcess* target = StartTarget(false, QStringLiteral("Log on"), &window);
    Keys({QStringLiteral("super+a")});
    // 900 ms falls inside the {Delay2000} pause, after joe has been typed.
    QThread::msleep(900);
    EXPECT_TRUE(kvtest::Xdotool({QStringLiteral("windowactivate"), QStringLiteral("--sync"), otherWindow}));
    // The run says why it stopped; nothing reached the other window.
    const QString message = kvtest::WaitForWindow(korvex, QStringLiteral("Korvane"), 10000);
    ASSERT_FALSE(message.isEmpty());
    kvtest::Screenshot(QStringLiteral("autofill-target-lost"));
    kvtest::PressKeys(message, {QStringLiteral("Return")});
    kvtest::PressKeys(otherWindow, {QStringLiteral("Tab"), QStringLiteral("Return")});
    // Tab and Return end each target: "|" means the other window got nothing, "joe|" that the
    // target got only the login from before the pause.
    EXPECT_EQ(Output(other), QStringLiteral("|"));
    kvtest::PressKeys(window, {QStringLiteral("Tab"), QStringLiteral("Return")});
    EXPECT_EQ(Output(target), QStringLiteral("joe|"));
}

TEST_F(AutoFillE2eTest, TwoCandidatesOfferTheChoiceMenu) {
    // Two records matching the same caption make the hot key offer a choice.
    AddRecord(QStringLiteral("Bank A"), QStringLiteral("joe"), QStringLiteral("pw1"), QStringLiteral("Log on"));
    AddRecord(QStringLiteral("Bank B"), QStringLiteral("ann"), QStringLiteral("pw2"), QStringLiteral("Log on"));
    StartKorvex();
    QString window;
    QProcess* target = StartTarget(true, QStringLiteral("Log on"), &window);
    const QString before = kvtest::ActiveWindow();
    Keys({QStringLiteral("super+a")});
    // The menu takes the keyboard; its second record is chosen.
    QThread::msleep(1500);
    kvtest::Screenshot(QStringLiteral("autofill-choice-menu"));
    Keys({QStringLiteral("Down"), QStringLiteral("Down"), QStringLiteral("Return")});
    EXPECT_EQ(Output(target), QStringLiteral("ann|pw2"));
    // The target was already the active window before the hot key.
    EXPECT_EQ(before, window);
}

TEST_F(AutoFillE2eTest, NoCandidateSaysSoAndGivesTheFocusBack) {
    AddRecord(QStringLiteral("Bank"), QStringLiteral("joe"), QStringLiteral("pw"), QStringLiteral("Log on"));
    QProcess* korvex = StartKorvex();
    QString window;
    // A caption no record matches.
    QProcess* target = StartTarget(false, QStringLiteral("Something else"), &window);
    Keys({QStringLiteral("super+a")});
    const QString message = kvtest::WaitForWindow(korvex, QStringLiteral("Korvane"), 10000);
    ASSERT_FALSE(message.isEmpty());
    EXPECT_EQ(kvtest::ActiveWindow(), message) << "the message comes up in front";
    kvtest::Screenshot(QStringLiteral("autofill-no-record"));
    Keys({QStringLiteral("Return")});
    // After Return closes the message, the focus must come back to the target within 5 s.
    EXPECT_TRUE(WaitFor([&] { return kvtest::ActiveWindow() == window; }, 5000));
    kvtest::PressKeys(window, {QStringLiteral("Tab"), QStringLiteral("Return")});
    // Nothing was typed, so both fields are empty.
    EXPECT_EQ(Output(target), QStringLiteral("|"));
}

} // namespace

// The desktop port the window catcher and smart auto-fill read: the window in front, its
// caption, class, process and place, and activating another one.
TEST(X11WindowsTest, ReadsAndActivatesTheForegroundWindow) {
    // The port is tested on its own against two Qt targets; the first caption has an en dash and a
    // check mark, so it matches only if _NET_WM_NAME is read as UTF-8.
    kvtest::TKorvexDesktop desktop;
    const QString captions[] = {QString::fromUtf8("Bank – Sign in ✓"), QStringLiteral("Other")};
    std::vector<std::unique_ptr<QProcess>> targets;
    QStringList windows;
    for (const QString& caption : captions) {
        auto target = std::make_unique<QProcess>();
        target->setProcessEnvironment(desktop.Environment());
        target->start(QStringLiteral(KORVANE_TYPE_TARGET), {caption});
        ASSERT_TRUE(target->waitForStarted(kvtest::kStartTimeoutMs));
        windows << kvtest::WaitForWindow(target.get(), caption);
        ASSERT_FALSE(windows.last().isEmpty());
        targets.push_back(std::move(target));
    }
    kv::TX11Windows ports;
    ASSERT_TRUE(kvtest::Xdotool({QStringLiteral("windowactivate"), QStringLiteral("--sync"), windows[0]}));
    kv::TWindowInfo front = ports.Foreground();
    // xdotool names windows by decimal id, so the number is compared as text.
    EXPECT_EQ(QString::number(front.Id), windows[0]);
    EXPECT_EQ(front.Caption, captions[0]);
    EXPECT_EQ(front.ClassName, QStringLiteral("kv-type-target"));
    // _NET_WM_PID must be the target's own process.
    EXPECT_EQ(front.ProcessId, targets[0]->processId());
    EXPECT_FALSE(front.Frame.isEmpty());

    // Activate goes through the window manager, so the test waits up to 5 s for the foreground
    // caption to change.
    ports.Activate(windows[1].toULongLong());
    EXPECT_TRUE(WaitFor([&] { return ports.Foreground().Caption == captions[1]; }, 5000));
    for (auto& target : targets)
        target->kill();
    for (auto& target : targets)
        target->waitForFinished(5000);
}
