// What a locked or logged-off korvex leaves in its memory: a dump of the process (gcore) after
// the user copied a record's password and locked the session, and again after unlocking and
// logging off, must hold neither the master password nor the record's password, in UTF-8 or
// in UTF-16. Freed memory counts, since a dump sees it. The clipboard is emptied at the lock.

#include "e2e/KorvexProcess.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>

#include <gtest/gtest.h>

namespace kv {
namespace {

using namespace kvtest;

const QString kMainTitle = QStringLiteral("Korvane - Vault");
const QString kLockTitle = QStringLiteral("Korvane is locked");
const QString kLogonTitle = QStringLiteral("Log on to Korvane");
// Distinctive, so a match in a dump is never chance.
const QByteArray kMaster = "Mq7-master-Zx41vT";
const QByteArray kRecordPassword = "Rk2-record-Pw93hL";

QByteArray Utf16(const QByteArray& text) {
    const QString string = QString::fromUtf8(text);
    return QByteArray(reinterpret_cast<const char*>(string.utf16()), string.size() * 2);
}

QString ClipboardText() {
    return RunTool(QStringLiteral("xclip"),
                   {QStringLiteral("-o"), QStringLiteral("-selection"), QStringLiteral("clipboard")});
}

class SecretsE2eTest : public ::testing::Test {
protected:
    // Dumps the process's memory; the names of the secrets found in it.
    QStringList SecretsInDump(const QProcess* korvex, const QString& name) {
        const QString core = FDesktop.Path(name);
        QProcess gcore;
        gcore.start(QStringLiteral("gcore"), {QStringLiteral("-o"), core, QString::number(korvex->processId())});
        EXPECT_TRUE(gcore.waitForFinished(60000));
        QFile file(core + QLatin1Char('.') + QString::number(korvex->processId()));
        if (!file.open(QIODevice::ReadOnly)) {
            ADD_FAILURE() << "no dump was written: " << gcore.readAllStandardError().toStdString();
            return {QStringLiteral("(no dump)")};
        }
        const QByteArray dump = file.readAll();
        file.close();
        file.remove();
        QStringList found;
        const struct {
            const char* Name;
            QByteArray Bytes;
        } secrets[] = {
            {"master password (UTF-8)", kMaster},
            {"master password (UTF-16)", Utf16(kMaster)},
            {"record password (UTF-8)", kRecordPassword},
            {"record password (UTF-16)", Utf16(kRecordPassword)},
        };
        for (const auto& secret : secrets) {
            if (dump.contains(secret.Bytes))
                found.append(QLatin1String(secret.Name));
        }
        return found;
    }

    TKorvexDesktop FDesktop;
};

TEST_F(SecretsE2eTest, ALockedOrLoggedOffProcessHoldsNoSecret) {
    if (QStandardPaths::findExecutable(QStringLiteral("gcore")).isEmpty())
        GTEST_SKIP() << "gcore (gdb) is not installed";
    const QString file = FDesktop.CreateAccount(QStringLiteral("Vault"), kMaster);
    ASSERT_EQ(
        FDesktop.RunCli({QStringLiteral("add-group"), file, QStringLiteral("Web"), QStringLiteral("--field"),
                         QStringLiteral("Login:Login"), QStringLiteral("--field"), QStringLiteral("Password:Password")},
                        kMaster + "\n"),
        0);
    ASSERT_EQ(FDesktop.RunCli({QStringLiteral("add-record"), file, QStringLiteral("Web/Bank"), QStringLiteral("--set"),
                               QStringLiteral("Login=joe"), QStringLiteral("--set"),
                               QStringLiteral("Password=") + QString::fromUtf8(kRecordPassword)},
                              kMaster + "\n"),
              0);

    QProcess* korvex = FDesktop.Start({QStringLiteral("-login"), QStringLiteral("Vault")}, kMaster + "\n");
    const QString window = WaitForWindow(korvex, kMainTitle);
    ASSERT_FALSE(window.isEmpty());
    // The group is selected at log-on: open it, select its record and copy the password.
    PressKeys(window, {QStringLiteral("Right"), QStringLiteral("Down"), QStringLiteral("ctrl+F6")});
    ASSERT_TRUE(WaitFor([] { return ClipboardText() == QString::fromUtf8(kRecordPassword); }, 5000))
        << "the record's password is on the clipboard";
    // The control: while the session is open the dump does show the copied password, so the
    // dumps below would find a secret that stayed.
    EXPECT_TRUE(SecretsInDump(korvex, QStringLiteral("open")).contains(QStringLiteral("record password (UTF-16)")));

    PressKeys(window, {QStringLiteral("ctrl+l")});
    const QString lock = WaitForWindow(korvex, kLockTitle);
    ASSERT_FALSE(lock.isEmpty());
    EXPECT_TRUE(WaitFor([] { return ClipboardText().isEmpty(); }, 5000)) << "the lock empties the clipboard";
    EXPECT_EQ(SecretsInDump(korvex, QStringLiteral("locked")).join(u','), QString()) << "after the lock";

    TypeText(lock, QString::fromUtf8(kMaster));
    PressKeys(lock, {QStringLiteral("Return")});
    const QString again = WaitForWindow(korvex, kMainTitle);
    ASSERT_FALSE(again.isEmpty()) << "the master password unlocks";
    PressKeys(again, {QStringLiteral("ctrl+u")});
    ASSERT_FALSE(WaitForWindow(korvex, kLogonTitle).isEmpty());
    EXPECT_EQ(SecretsInDump(korvex, QStringLiteral("logged-off")).join(u','), QString()) << "after the log off";
    EXPECT_EQ(korvex->state(), QProcess::Running);
}

} // namespace
} // namespace kv
