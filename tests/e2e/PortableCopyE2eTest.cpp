// The removable-device wizard in korvex on a real X desktop, driven from the keyboard: it copies
// the program and an account into a folder; the copy then starts from there with "sh
// KVPortable.sh" (as from a FAT stick, where nothing is executable) with the build tree and the
// host's Qt plug-ins out of reach, runs in portable mode and opens the copied account.

#include "e2e/KorvexProcess.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <unistd.h>

namespace kv {
namespace {

using namespace kvtest;

const QString kMainTitle = QStringLiteral("Korvane - Travel");
const QString kWizardTitle = QStringLiteral("Portable installation wizard");

// What ldd (with LD_LIBRARY_PATH unset) resolves for `program`: soname -> path.
QList<QPair<QString, QString>> Resolved(const QString& program) {
    QProcess ldd;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove(QStringLiteral("LD_LIBRARY_PATH"));
    ldd.setProcessEnvironment(environment);
    ldd.start(QStringLiteral("ldd"), {program});
    EXPECT_TRUE(ldd.waitForFinished(30000));
    QList<QPair<QString, QString>> resolved;
    const QRegularExpression line(QStringLiteral("^\\s*(\\S+) => (.*) \\(0x"));
    for (const QString& text : QString::fromUtf8(ldd.readAllStandardOutput()).split(QLatin1Char('\n'))) {
        const QRegularExpressionMatch match = line.match(text);
        if (match.hasMatch())
            resolved.append({match.captured(1), match.captured(2).trimmed()});
    }
    return resolved;
}

TEST(PortableCopyE2eTest, TheWizardsCopyStartsFromItsFolderAndOpensTheCopiedAccount) {
    TKorvexDesktop desktop;
    const QString account = desktop.CreateAccount(QStringLiteral("Travel"), "s3cret", "[Backup]\nEnabled=1\n");
    QTemporaryDir stick;
    ASSERT_TRUE(stick.isValid());
    const QString copy = stick.filePath(QStringLiteral("Korvane"));

    QProcess* korvex = desktop.Start({QStringLiteral("-login"), QStringLiteral("Travel")}, "s3cret\n");
    const QString window = WaitForWindow(korvex, kMainTitle);
    ASSERT_FALSE(window.isEmpty());
    // File menu, "Install on a removable device..." (its key "r" also marks "Read only", so it
    // is highlighted first and Return runs it).
    PressKeys(window, {QStringLiteral("alt+f"), QStringLiteral("r"), QStringLiteral("Return")});
    const QString wizard = WaitForWindow(korvex, kWizardTitle);
    ASSERT_FALSE(wizard.isEmpty()) << "the wizard opens from the main window";
    // Welcome, what to do, components (the default selection): Next is the default button.
    PressKeys(wizard, {QStringLiteral("Return"), QStringLiteral("Return"), QStringLiteral("Return")});
    TypeText(wizard, copy);
    Screenshot(QStringLiteral("e2e-portable-destination"));
    PressKeys(wizard, {QStringLiteral("Return")});
    // The account's settings lost their backup section: the program says so at the end.
    ASSERT_TRUE(WaitFor([&] { return !VisibleWindow(korvex, QStringLiteral("Korvane")).isEmpty(); }, 120000, 200))
        << "the copy ends with its message";
    PressKeys(VisibleWindow(korvex, QStringLiteral("Korvane")), {QStringLiteral("Return")});
    Screenshot(QStringLiteral("e2e-portable-finish"));
    PressKeys(wizard, {QStringLiteral("Return")});
    ASSERT_TRUE(WaitUntilGone(korvex, kWizardTitle));
    PressKeys(window, {QStringLiteral("alt+F4")});
    ASSERT_TRUE(korvex->waitForFinished(kStartTimeoutMs));

    for (const char* file : {"KVPortable", "KVPortable.sh", "KVPortable.desktop", "qt.conf", "Accounts/Travel.pwd",
                             "Language/eng.lng", "Dictionaries/dic.dic", "qtplugins/platforms/libqxcb.so"})
        EXPECT_TRUE(QFileInfo::exists(copy + QLatin1Char('/') + QLatin1String(file))) << file;
    EXPECT_FALSE(QFileInfo(copy + QStringLiteral("/lib/libQt6Core.so.6")).isSymLink());

    // Every Qt library and libsodium comes from the copy, found through its run path.
    int fromCopy = 0;
    for (const auto& [soname, path] : Resolved(copy + QStringLiteral("/KVPortable"))) {
        if (!soname.startsWith(QLatin1String("libQt6")) && !soname.startsWith(QLatin1String("libsodium")) &&
            !soname.startsWith(QLatin1String("libicu")))
            continue;
        EXPECT_EQ(path, copy + QStringLiteral("/lib/") + soname);
        ++fromCopy;
    }
    EXPECT_GE(fromCopy, 4);

    if (geteuid() != 0 ||
        QProcess::execute(QStringLiteral("unshare"), {QStringLiteral("-m"), QStringLiteral("true")}) != 0)
        GTEST_SKIP() << "hiding the build tree needs a private mount namespace (root)";
    // Only the copy has the account now.
    ASSERT_TRUE(QFile::remove(account));
    const QString build = QDir::cleanPath(QStringLiteral(KORVANE_STAGE_DIR "/.."));
    const QString hostPlugins = QStringLiteral("/usr/lib/x86_64-linux-gnu/qt6/plugins");
    QProcess* portable = desktop.StartProgram(
        QStringLiteral("unshare"),
        {QStringLiteral("-m"), QStringLiteral("sh"), QStringLiteral("-c"),
         QStringLiteral("mount -t tmpfs none \"$1\" && { [ ! -d \"$2\" ] || mount -t tmpfs none \"$2\"; } && "
                        "cd / && exec sh \"$3\" -login Travel"),
         QStringLiteral("sh"), build, hostPlugins, copy + QStringLiteral("/KVPortable.sh")},
        "s3cret\n");
    const QString portableWindow = WaitForWindow(portable, kMainTitle);
    ASSERT_FALSE(portableWindow.isEmpty()) << "the copy opens its account";
    Screenshot(QStringLiteral("e2e-portable-copy-running"));
    PressKeys(portableWindow, {QStringLiteral("alt+F4")});
    ASSERT_TRUE(portable->waitForFinished(kStartTimeoutMs));
    EXPECT_EQ(portable->exitCode(), 0);
    EXPECT_TRUE(QFileInfo::exists(copy + QStringLiteral("/Korvex.ini"))) << "its data folder is its own folder";
}

} // namespace
} // namespace kv
