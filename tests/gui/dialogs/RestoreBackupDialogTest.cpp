// The restore dialog's list and checks, and a restore from the log-on dialog that first checks the
// backup's password and then logs on with it.
#include "gui/GuiFixture.h"

#include "core/storage/BackupRestore.h"
#include "core/storage/Backups.h"
#include "core/storage/FileLock.h"
#include "gui/dialogs/RestoreBackupDialog.h"
#include "gui/login/LoginDialog.h"
#include "gui/widgets/StealthEdit.h"
#include "gui/widgets/KeyboardButtons.h"
#include "platform/fake/FakePlatform.h"

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

namespace kv {
namespace {

// Looks up a text in the frmRestoreBackUp section of the loaded texts.
QString RestoreText(const char* key) {
    return GetText(QStringLiteral("frmRestoreBackUp"), QLatin1String(key));
}

// Reads a whole file, giving an empty array if it cannot be opened.
QByteArray Bytes(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

class RestoreBackupTest : public kvtest::TLogonTest {
protected:
    // The account "Home" (password "pw") and two backups of it made with the password "old".
    void SetUp() override {
        // "Home" is locked with "pw". "Older" is written with "old" only to be copied into the two
        // dated backups and then removed, so each backup's password is "old".
        Home = WriteAccount(QStringLiteral("Home"), "pw");
        const QString older = WriteAccount(QStringLiteral("Older"), "old");
        Folder = FFolders.Data + QStringLiteral("Accounts/Backup/");
        QDir().mkpath(Folder);
        for (const char* date : {"2020.01.01_10-00-00", "2021.06.30_08-30-00"}) {
            const QString backup = Folder + QStringLiteral("Home (%1).~pwd").arg(QLatin1String(date));
            ASSERT_TRUE(QFile::copy(older, backup));
            Backups << backup;
        }
        QFile::remove(older);
    }
    // One account, "Home", whose backups are all looked for in Folder whatever name is asked.
    TfrmRestoreBackUp::TSetup MakeSetup() {
        TfrmRestoreBackUp::TSetup setup;
        setup.Names = {QStringLiteral("Home")};
        setup.Files = {Home};
        setup.BackupFolder = [this](const QString&) { return Folder; };
        return setup;
    }
    QString Home, Folder;
    QStringList Backups;
};

TEST_F(RestoreBackupTest, ListsTheNewestFirstAndChecksBeforeRestoring) {
    QStringList restored;
    TfrmRestoreBackUp::TSetup setup = MakeSetup();
    setup.Restore = [&](const QString& file, const QString& backup, const QByteArray& password) {
        restored << file << backup << QString::fromUtf8(password);
        return true;
    };
    TfrmRestoreBackUp dialog(setup);
    // Backups are listed newest first by the date in their names, shown as "2021.06.30 08-30-00",
    // and the newest is selected.
    ASSERT_EQ(dialog.lvwBackups->topLevelItemCount(), 2);
    EXPECT_EQ(dialog.lvwBackups->topLevelItem(0)->text(0), QStringLiteral("2021.06.30 08-30-00"));
    EXPECT_EQ(dialog.lvwBackups->currentItem(), dialog.lvwBackups->topLevelItem(0));

    QXDialogs::SetScripted(true);
    // The first click has a selection but no password and gets msgPasswordNotFound. The second has
    // a password but no selection and gets msgAccountNotSelected. Restore is called for neither.
    dialog.btnRestore->click();
    dialog.lvwBackups->setCurrentItem(nullptr);
    dialog.edtPassword->SetPass(QStringLiteral("old"));
    dialog.btnRestore->click();
    const QList<QXDialogs::TShownDialog> shown = QXDialogs::TakeShown();
    ASSERT_EQ(shown.size(), 2);
    EXPECT_EQ(shown[0].Text, RestoreText("msgPasswordNotFound"));
    EXPECT_EQ(shown[1].Text, RestoreText("msgAccountNotSelected"));
    EXPECT_TRUE(restored.isEmpty());

    // Row 1 is the older backup, Backups[0]. Restore receives the account file, that backup's path
    // and the typed password, and the dialog is accepted.
    dialog.lvwBackups->setCurrentItem(dialog.lvwBackups->topLevelItem(1));
    dialog.btnRestore->click();
    EXPECT_EQ(restored, (QStringList{Home, Backups[0], QStringLiteral("old")}));
    EXPECT_EQ(dialog.result(), QDialog::Accepted);

    TfrmRestoreBackUp::TSetup none;
    // With no accounts, Run returns false and shows msgNoAccountToLoad.
    EXPECT_FALSE(TfrmRestoreBackUp::Run(none, nullptr));
    EXPECT_EQ(QXDialogs::TakeShown().value(0).Text, RestoreText("msgNoAccountToLoad"));
}

TEST_F(RestoreBackupTest, TheKeyboardButtonTypesTheBackupsPasswordWithTheCallersLayout) {
    TfrmRestoreBackUp::TSetup setup = MakeSetup();
    // The keyboard setup comes from the global options, so the layout chosen on the keyboard lands
    // in FGlobal.
    setup.Keyboard = [this] { return TKeyboardSetup::ForGlobal(FGlobal); };
    TfrmRestoreBackUp dialog(setup);
    kvtest::ExpectKeyboardButtonsTypeInto(dialog, {dialog.edtPassword});
    EXPECT_EQ(FGlobal.VirtualKeyboardLayoutFileName, QStringLiteral("English.ini"));
}

TEST_F(RestoreBackupTest, TheLogOnDialogRestoresAfterTheChecksAndLogsOnWithTheBackup) {
    // Kept so the test can later show which content ended up where.
    const QByteArray current = Bytes(Home);
    const QByteArray newest = Bytes(Backups[1]);
    TfrmLogin login(FContext, nullptr);
    login.SetupLogon();
    login.show();
    QXDialogs::SetScripted(true);
    int attempts = 0;
    // Runs on each pass while the restore dialog is modal: "wrong" on the first, "old" on the
    // second. Returning true after the second pass stops the watcher.
    const auto poll = kvtest::WhileModal<TfrmRestoreBackUp>([&](TfrmRestoreBackUp* dialog) {
        if (attempts == 0)
            kvtest::SaveScreenshot(dialog, QStringLiteral("korvane-restore"));
        // A wrong password first: nothing moves and the dialog stays.
        dialog->edtPassword->SetPass(attempts == 0 ? QStringLiteral("wrong") : QStringLiteral("old"));
        ++attempts;
        dialog->btnRestore->click();
        return attempts == 2;
    });
    kvtest::Child<QAction>(login, "itmRestoreFromBackUp")->trigger();
    // Two attempts show that the dialog stayed open after the refused password.
    ASSERT_EQ(attempts, 2);
    const QList<QXDialogs::TShownDialog> shown = QXDialogs::TakeShown();
    ASSERT_FALSE(shown.isEmpty());
    EXPECT_EQ(shown[0].Kind, QXDialogs::TDialogKind::dkError) << "the wrong password is refused";
    // The newest backup is the account now; the replaced file is kept as a backup.
    EXPECT_EQ(Bytes(Home), newest);
    // The newest backup was moved into place, so its own file is gone.
    EXPECT_FALSE(QFile::exists(Backups[1]));
    bool kept = false;
    // Looks through Home's listed backups for one holding the replaced account's bytes.
    for (const QString& name : ListBackups(Folder, QStringLiteral("Home")))
        kept = kept || Bytes(Folder + name) == current;
    EXPECT_TRUE(kept);
    // The log-on then goes on into Home with the backup's password.
    EXPECT_EQ(login.result(), QDialog::Accepted) << "the log-on went on with the backup's password";
    EXPECT_EQ(login.ChosenPath(), Home);
}

// No session holds the account while the log-on dialog runs: another copy that has it open
// (sharing it for reading or exclusively) keeps it, and nothing moves.
TEST_F(RestoreBackupTest, TheLogOnDialogRefusesToRestoreAnAccountAnotherCopyHolds) {
    const QByteArray current = Bytes(Home);
    // Both sharing the file for reading and holding it exclusively must block the restore.
    for (const TLockMode mode : {TLockMode::lmDenyWrite, TLockMode::lmExclusive}) {
        SCOPED_TRACE(int(mode));
        TFileLock other;
        ASSERT_TRUE(other.Acquire(Home, mode));
        TfrmLogin login(FContext, nullptr);
        login.SetupLogon();
        login.show();
        QXDialogs::SetScripted(true);
        const auto poll = kvtest::WhileModal<TfrmRestoreBackUp>([](TfrmRestoreBackUp* dialog) {
            dialog->edtPassword->SetPass(QStringLiteral("old"));
            dialog->btnRestore->click();
            // Rejects after the refused click so the modal dialog closes and the log-on returns.
            dialog->reject();
            return true;
        });
        kvtest::Child<QAction>(login, "itmRestoreFromBackUp")->trigger();
        const QList<QXDialogs::TShownDialog> shown = QXDialogs::TakeShown();
        ASSERT_EQ(shown.size(), 1);
        EXPECT_EQ(shown[0].Kind, QXDialogs::TDialogKind::dkError);
        // The refusal is an error naming the account; the account and the newest backup stay as
        // they were.
        EXPECT_EQ(shown[0].Text, RestoreText("msgAccountInUse").arg(QStringLiteral("Home")));
        EXPECT_EQ(Bytes(Home), current);
        EXPECT_TRUE(QFile::exists(Backups[1]));
        EXPECT_NE(login.result(), QDialog::Accepted);
    }
}

TEST_F(RestoreBackupTest, TheLogOnDialogViewsABackupReadOnlyThroughAPrivateCopy) {
    const QByteArray current = Bytes(Home);
    const QByteArray newest = Bytes(Backups[1]);
    TFakePlatform platform(FFolders);
    // Read-only copies go to this private folder, which the test creates first.
    platform.SetPrivateFolder(FFolders.Data + QStringLiteral("private"));
    ASSERT_TRUE(QDir().mkpath(platform.PrivateFolder()));
    QXDialogs::SetScripted(true);
    // Inside the log-on dialog the restore action is triggered; inside the restore dialog the
    // backup is opened read-only with "old".
    const auto logon = kvtest::WhileModal<TfrmLogin>([](TfrmLogin* dialog) {
        kvtest::Child<QAction>(*dialog, "itmRestoreFromBackUp")->trigger();
        return true;
    });
    const auto restore = kvtest::WhileModal<TfrmRestoreBackUp>([](TfrmRestoreBackUp* dialog) {
        EXPECT_TRUE(dialog->btnOpenReadOnly->isVisible());
        dialog->edtPassword->SetPass(QStringLiteral("old"));
        dialog->btnOpenReadOnly->click();
        return true;
    });
    ASSERT_TRUE(ShowLogonDialog(FContext, &platform, QString()));
    // BackupView holds the private copy the session opened, read-only and under the backup's
    // password. The account and the backup files are unchanged.
    ASSERT_TRUE(FContext.BackupView);
    const QString copy = FContext.BackupView->AccountFile();
    EXPECT_TRUE(copy.startsWith(platform.PrivateFolder()));
    EXPECT_EQ(FAccount.AccountFile(), copy);
    EXPECT_EQ(FAccount.Password(), "old");
    EXPECT_TRUE(FOptions.ReadOnly);
    EXPECT_EQ(Bytes(copy), newest);
    EXPECT_EQ(Bytes(Home), current);
    EXPECT_EQ(Bytes(Backups[1]), newest);
    EXPECT_TRUE(FGlobal.LastAccountName.isEmpty() || FGlobal.LastAccountName != copy)
        << "a copy is never the last account";
    // Dropping BackupView deletes the private copy.
    FContext.BackupView.reset();
    EXPECT_FALSE(QFile::exists(copy));
}

} // namespace
} // namespace kv
