// Auto-fill into web pages on a real desktop with the accessibility bus: a log-on page served
// from 127.0.0.1 in Firefox ESR and in Chromium, an item with the page's address, Super+A; the
// page takes the values through its input events and shows what it got in its title.
#include "e2e/KorvexProcess.h"
#include "platform/linux/AtspiAccess.h"
#include "platform/linux/X11Windows.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTcpSocket>
#include <QStandardPaths>
#include <QTcpServer>
#include <QThread>

#include <gtest/gtest.h>

#include <memory>
#include <unistd.h>

namespace {

using kvtest::WaitFor;

// The password mixes characters outside ASCII, a space and a brace sequence; the tests expect the
// page to report this exact string, so every one of these characters must arrive as typed text.
const QString kValue = QString::fromUtf8("pé№ж€ß x{Tab}");

// The first visible window whose title matches the regular expression; empty when none.
QString WindowNamed(const QString& pattern) {
    // xdotool prints one window id per line, and only the first line is kept; RunTool trims the
    // output, so no match gives an empty string.
    return kvtest::RunTool(QStringLiteral("xdotool"), {QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                                                       QStringLiteral("--name"), pattern})
        .section(QLatin1Char('\n'), 0, 0);
}

// Each test gets a fresh TKorvexDesktop with an account "Demo" (password "pw") holding a group
// "Web" with Login and Password fields, plus a static page server on a loopback port; every
// process the fixture starts is owned by FProcesses.
class BrowserAutoFillE2eTest : public ::testing::Test {
protected:
    void SetUp() override {
        FAccount = FDesktop.CreateAccount(QStringLiteral("Demo"), "pw");
        FDesktop.AddGroup(FAccount, QStringLiteral("Web"),
                          {QStringLiteral("Login:login"), QStringLiteral("Password:password")});
        // A free port for the page server.
        QTcpServer probe;
        // Port 0 lets the system pick a free port; the probe is closed right away so that the
        // Python server can bind the same number.
        ASSERT_TRUE(probe.listen(QHostAddress::LocalHost, 0));
        FPort = probe.serverPort();
        probe.close();
        FServer = Start(QStringLiteral("python3"),
                        {QStringLiteral("-m"), QStringLiteral("http.server"), QString::number(FPort),
                         QStringLiteral("--bind"), QStringLiteral("127.0.0.1"), QStringLiteral("--directory"),
                         QStringLiteral(KORVANE_FIXTURES_DIR "/web")});
        // The server is only usable once a connection succeeds, so the set-up polls for up to 10
        // s, giving each connect attempt 200 ms.
        ASSERT_TRUE(WaitFor(
            [&] {
                QTcpSocket socket;
                socket.connectToHost(QHostAddress::LocalHost, FPort);
                return socket.waitForConnected(200);
            },
            10000));
    }
    // Kills the processes this fixture started; processes that FDesktop started are killed by its
    // own destructor afterwards.
    void TearDown() override {
        for (auto& process : FProcesses)
            if (process->state() != QProcess::NotRunning) {
                process->kill();
                process->waitForFinished(5000);
            }
        // Browsers leave helper processes behind their first one.
        QProcess::execute(QStringLiteral("pkill"), {QStringLiteral("-f"), FDesktop.Path(QStringLiteral("browser"))});
    }

    QString Page(const QString& name) const { return QStringLiteral("http://127.0.0.1:%1/%2").arg(FPort).arg(name); }

    // Runs the program with the desktop's environment, so it uses the private HOME and XDG
    // folders; stderr goes to the test's output and stdout is thrown away. The returned pointer
    // stays valid until the fixture is destroyed.
    QProcess* Start(const QString& program, const QStringList& arguments) {
        auto process = std::make_unique<QProcess>();
        process->setProcessEnvironment(FDesktop.Environment());
        process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process->setStandardOutputFile(QProcess::nullDevice());
        process->start(program, arguments);
        process->waitForStarted(kvtest::kStartTimeoutMs);
        FProcesses.push_back(std::move(process));
        return FProcesses.back().get();
    }

    // Adds a record "Web/<name>" through korvex-cli with Login "joe", kValue as the password and
    // `url` as its auto-fill address; the wildcard flag is passed only on request, so `url` is
    // otherwise used as written. The account password goes in on stdin.
    void AddRecord(const QString& name, const QString& url, bool wildcards = false) {
        QStringList arguments = {QStringLiteral("add-record"),
                                 FAccount,
                                 QStringLiteral("Web/") + name,
                                 QStringLiteral("--set"),
                                 QStringLiteral("Login=joe"),
                                 QStringLiteral("--set"),
                                 QStringLiteral("Password=") + kValue,
                                 QStringLiteral("--autofill-url"),
                                 url};
        if (wildcards)
            arguments << QStringLiteral("--autofill-wildcards");
        ASSERT_EQ(FDesktop.RunCli(arguments, "pw\n"), 0);
    }

    QProcess* StartKorvex() {
        // Logs in to "Demo" with the password on stdin. A missing main window only fails the
        // expectation, and the process is still returned.
        QProcess* korvex = FDesktop.Start({QStringLiteral("-login"), QStringLiteral("Demo")}, "pw\n");
        EXPECT_FALSE(kvtest::WaitForWindow(korvex, QStringLiteral("Korvane - Demo")).isEmpty());
        return korvex;
    }

    // Firefox ESR with a profile of its own that opens no first-run pages.
    QString StartFirefox(const QString& url, const QString& title) {
        // Writing the preferences before the browser starts makes Firefox read them at launch;
        // WriteOnly truncates any user.js left by an earlier call.
        const QString profile = FDesktop.Path(QStringLiteral("browser/firefox"));
        QDir().mkpath(profile);
        QFile prefs(profile + QStringLiteral("/user.js"));
        EXPECT_TRUE(prefs.open(QIODevice::WriteOnly));
        prefs.write("user_pref(\"browser.shell.checkDefaultBrowser\", false);\n"
                    "user_pref(\"browser.startup.homepage_override.mstone\", \"ignore\");\n"
                    "user_pref(\"startup.homepage_welcome_url\", \"\");\n"
                    "user_pref(\"browser.aboutwelcome.enabled\", false);\n"
                    "user_pref(\"datareporting.policy.dataSubmissionEnabled\", false);\n"
                    "user_pref(\"toolkit.telemetry.reportingpolicy.firstRun\", false);\n"
                    "user_pref(\"browser.tabs.warnOnClose\", false);\n"
                    "user_pref(\"signon.rememberSignons\", false);\n");
        prefs.close();
        // --new-instance makes this a separate Firefox that uses the given profile, instead of a
        // request to some Firefox that is already running.
        Start(QStringLiteral("firefox-esr"),
              {QStringLiteral("--new-instance"), QStringLiteral("--profile"), profile, url});
        return WaitForBrowserWindow(title + QStringLiteral(" — Mozilla Firefox"));
    }

    // --force-renderer-accessibility puts the page content on the accessibility bus, and the basic
    // password store keeps Chromium away from the desktop keyring.
    QString StartChromium(const QString& url, const QString& title) {
        QStringList arguments = {QStringLiteral("--user-data-dir=") + FDesktop.Path(QStringLiteral("browser/chromium")),
                                 QStringLiteral("--no-first-run"),
                                 QStringLiteral("--no-default-browser-check"),
                                 QStringLiteral("--force-renderer-accessibility"),
                                 QStringLiteral("--password-store=basic"),
                                 url};
        // Chromium refuses to start as root unless its sandbox is turned off.
        if (getuid() == 0)
            arguments.prepend(QStringLiteral("--no-sandbox"));
        Start(QStringLiteral("chromium"), arguments);
        return WaitForBrowserWindow(title + QStringLiteral(" - Chromium"));
    }

    // The title is escaped and anchored, so dots in it match only themselves and a longer title
    // does not match. Waits up to 60 s and returns an empty id on a timeout, naming the title in
    // the failure.
    QString WaitForBrowserWindow(const QString& title) {
        QString window;
        EXPECT_TRUE(WaitFor(
            [&] {
                window = WindowNamed(QLatin1Char('^') + QRegularExpression::escape(title) + QLatin1Char('$'));
                return !window.isEmpty();
            },
            60000, 200))
            << title.toStdString();
        return window;
    }

    // Brings the window to the front, gives the browser a moment to put it on the bus, presses
    // the hot key.
    // Brings the window to the front and presses the hot key once the browser has put the window
    // on the bus (its address can be read), which takes a moment after it appears.
    static void HotKeyIn(const QString& window, bool browser = true) {
        // --sync waits until the window really is active, because the foreground window is what
        // the program reads when the hot key is pressed.
        EXPECT_TRUE(kvtest::Xdotool({QStringLiteral("windowactivate"), QStringLiteral("--sync"), window}));
        if (browser) {
            // Polls the foreground window through AT-SPI until its address can be read, which
            // shows that the browser window is on the bus.
            kv::TX11Windows windows;
            kv::TAtspiAccess access;
            EXPECT_TRUE(WaitFor(
                [&] { return access.ReadBrowserAddress(windows.Foreground()).Result == kv::TBrowserAddress::brRead; },
                30000, 200))
                << "the browser window reaches the accessibility bus";
        } else {
            // A window that is not a browser has no address to wait for, so a fixed pause stands
            // in for the check.
            QThread::msleep(1500);
        }
        EXPECT_TRUE(kvtest::Xdotool({QStringLiteral("key"), QStringLiteral("super+a")}));
    }

    // What the page got, from its title; empty when it got nothing in time.
    static QString PageGot(int timeoutMs = 20000) {
        QString window;
        WaitFor(
            [&] {
                // The page signals its result by changing its title to start with "got:".
                window = WindowNamed(QStringLiteral("^got:"));
                return !window.isEmpty();
            },
            timeoutMs, 200);
        if (window.isEmpty())
            return {};
        const QString title = kvtest::WindowTitle(window);
        // A title such as "got:joe|abc — Mozilla Firefox" becomes "joe|abc". mid(4) drops "got:",
        // the first section removes Firefox's suffix and the second removes Chromium's suffix.
        return title.mid(4).section(QStringLiteral(" — "), 0, 0).section(QStringLiteral(" - Chromium"), 0, 0);
    }

    // Members are destroyed in reverse order, so FProcesses is released before FDesktop.
    kvtest::TKorvexDesktop FDesktop;
    QString FAccount;
    quint16 FPort = 0;
    // Does not own the process; it points into FProcesses.
    QProcess* FServer = nullptr;
    std::vector<std::unique_ptr<QProcess>> FProcesses;
};

TEST_F(BrowserAutoFillE2eTest, FirefoxPageIsFilledByItsAddressAndAnotherPageIsNot) {
    // The record's address is exactly the login page, so only that page should match.
    AddRecord(QStringLiteral("Site"), Page(QStringLiteral("login.html")));
    QProcess* korvex = StartKorvex();
    const QString window = StartFirefox(Page(QStringLiteral("login.html")), QStringLiteral("Test log-in"));
    ASSERT_FALSE(window.isEmpty());
    HotKeyIn(window);
    // The page reports the login and the password joined with "|".
    EXPECT_EQ(PageGot(), QStringLiteral("joe|") + kValue);
    kvtest::Screenshot(QStringLiteral("browser-firefox-filled"));

    // Another page of the same browser is not this record's.
    Start(QStringLiteral("firefox-esr"), {QStringLiteral("--profile"), FDesktop.Path(QStringLiteral("browser/firefox")),
                                          QStringLiteral("--new-window"), Page(QStringLiteral("other.html"))});
    const QString other = WaitForBrowserWindow(QStringLiteral("Other page — Mozilla Firefox"));
    ASSERT_FALSE(other.isEmpty());
    HotKeyIn(other);
    // No record matches, so the expected result is a window titled "Korvane" from korvex instead
    // of a fill.
    const QString message = kvtest::WaitForWindow(korvex, QStringLiteral("Korvane"), 15000);
    EXPECT_FALSE(message.isEmpty()) << "no record matches the other page";
}

TEST_F(BrowserAutoFillE2eTest, WildcardItemFillsChromium) {
    AddRecord(QStringLiteral("Site"), QStringLiteral("*127.0.0.1:*/login*"), true);
    StartKorvex();
    const QString window = StartChromium(Page(QStringLiteral("login.html")), QStringLiteral("Test log-in"));
    ASSERT_FALSE(window.isEmpty());
    HotKeyIn(window);
    EXPECT_EQ(PageGot(), QStringLiteral("joe|") + kValue);
}

TEST_F(BrowserAutoFillE2eTest, TheRecordEditorTakesTheAddressOfTheBrowserUsedLast) {
    // "Sites" is added after "Web", which makes it the last group; End then selects it.
    FDesktop.AddGroup(FAccount, QStringLiteral("Sites"), {QStringLiteral("Login:login"), QStringLiteral("URL:url")});
    QProcess* korvex = StartKorvex();
    const QString page = StartFirefox(Page(QStringLiteral("login.html")), QStringLiteral("Test log-in"));
    ASSERT_FALSE(page.isEmpty());
    EXPECT_TRUE(kvtest::Xdotool({QStringLiteral("windowactivate"), QStringLiteral("--sync"), page}));
    // The active browser is only registered after it has been in front for a while, so the editor
    // is opened afterwards.
    QThread::msleep(1500); // the program notes the browser in front
    // A new record of "Sites" (the last group), and its address button.
    const QString main = kvtest::WaitForWindow(korvex, QStringLiteral("Korvane - Demo"));
    // End selects the last group and Insert opens the editor for a new record in it.
    kvtest::PressKeys(main, {QStringLiteral("End"), QStringLiteral("Insert")});
    // Two shown windows mean the editor is open beside the main window.
    ASSERT_TRUE(WaitFor([&] { return kvtest::ShownWindows(korvex).size() >= 2; }, 10000)) << "the record editor";
    QThread::msleep(500);
    QProcess press;
    press.setProcessEnvironment(FDesktop.Environment());
    // The helper gets korvex's process id and the accessible name of the button, and prints texts
    // one per line on stdout.
    press.start(QStringLiteral("/usr/bin/python3"),
                {QStringLiteral(KORVANE_E2E_HELPERS_DIR "/press-accessible.py"), QString::number(korvex->processId()),
                 QStringLiteral("Take the address shown in the active browser"), QStringLiteral("3")});
    ASSERT_TRUE(press.waitForFinished(30000));
    const QString texts = QString::fromUtf8(press.readAllStandardOutput());
    kvtest::Screenshot(QStringLiteral("browser-address-taken"));
    // The editor must show the Firefox page's address as one whole line of the helper's output.
    EXPECT_TRUE(texts.split(QLatin1Char('\n')).contains(Page(QStringLiteral("login.html"))))
        << texts.toStdString() << press.readAllStandardError().toStdString();
}

TEST_F(BrowserAutoFillE2eTest, AnAddressThatCannotBeReadMatchesNothingAndIsExplained) {
    // A window whose caption says Firefox, but which has no address bar.
    AddRecord(QStringLiteral("Everything"), QStringLiteral("*"), true);
    QProcess* korvex = StartKorvex();
    QProcess* target = Start(QStringLiteral(KORVANE_TYPE_TARGET), {QStringLiteral("Sign in — Mozilla Firefox")});
    const QString window = kvtest::WaitForWindow(target, QStringLiteral("Sign in — Mozilla Firefox"));
    ASSERT_FALSE(window.isEmpty());
    // The window is not a real browser, so HotKeyIn does not wait for an address to appear on the
    // bus.
    HotKeyIn(window, false);
    const QString message = kvtest::WaitForWindow(korvex, QStringLiteral("Korvane"), 15000);
    ASSERT_FALSE(message.isEmpty());
    kvtest::Screenshot(QStringLiteral("browser-address-unreadable"));
}

} // namespace
