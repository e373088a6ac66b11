// "Restore from backup..." from the main window, with the real window and session: a restore
// writes the pending change into the replaced file only once the backup has passed its checks,
// and a read-only view of a backup leaves every file as it was and brings the account back.
#include "gui/main/MainWindowFixture.h"

#include "core/login/LogonWithoutDialog.h"
#include "core/settings/IniFile.h"
#include "core/settings/OpenAccountSetup.h"
#include "core/settings/StorageSettings.h"
#include "core/storage/Backups.h"
#include "core/tree/SavePolicy.h"
#include "gui/dialogs/RestoreBackupDialog.h"
#include "gui/session/Session.h"
#include "gui/widgets/StealthEdit.h"

#include <QComboBox>
#include <QDirIterator>
#include <QFile>
#include <QPushButton>
#include <QTreeWidget>

namespace kv {
namespace {

QByteArray Bytes(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Every file under `folder` with its bytes.
QMap<QString, QByteArray> Snapshot(const QString& folder) {
    QMap<QString, QByteArray> files;
    QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        files.insert(path, Bytes(path));
    }
    return files;
}

class MainWindowRestoreTest : public kvtest::TMainWindowFixture {
protected:
    void SetUp() override {
        WriteSampleAccount();
        Home = FAccount.AccountFile();
        SetOpenAccount(FAccount, FGlobal, FOptions, Home, "master", QStringLiteral("Default-None"), false);
        Folder = BackupFolderOf(Home, FFolders);
        ASSERT_TRUE(QDir().mkpath(Folder));
        ASSERT_TRUE(QDir().mkpath(FPlatform.PrivateFolder()));
        // A backup of the sample account, and the account as it is after the group Web got a
        // new name.
        Backup = Folder + QStringLiteral("Home (2020.01.01_10-00-00).~pwd");
        ASSERT_TRUE(QFile::copy(Home, Backup));

        FWindow = std::make_unique<TfrmMain>(FContext);
        FWindow->SetNow([] { return kNow; });
        FSession = std::make_unique<TSession>(FLogon, FPlatform, *FWindow);
        FSession->Quit = [] {};
        FSession->InstallCommands();
        FSession->Login();
        ASSERT_EQ(FSession->State(), ssOpen);
        QXDialogs::SetScripted(true);
    }
    void TearDown() override {
        FSession.reset();
        FWindow.reset();
    }

    void Rename(const char* path, const char* name) {
        const TNodeId id = FWindow->Tree().FindPath(path);
        ASSERT_NE(id, kNoNode);
        FWindow->Tree().SetName(id, name);
        FWindow->Saver().Schedule(true);
    }

    // Opens the dialog from the File menu's command and selects the backup `path`.
    TfrmRestoreBackUp* OpenDialog(const QString& path) {
        FWindow->findChild<QAction*>(QStringLiteral("actRestoreBackUp"))->trigger();
        QCoreApplication::processEvents();
        TfrmRestoreBackUp* dialog = FSession->RestoreDialog();
        EXPECT_NE(dialog, nullptr);
        if (!dialog)
            return nullptr;
        EXPECT_TRUE(dialog->isVisible());
        EXPECT_EQ(dialog->cbbAccounts->currentText(), QStringLiteral("Home"));
        for (int i = 0; i < dialog->lvwBackups->topLevelItemCount(); ++i)
            if (dialog->lvwBackups->topLevelItem(i)->data(0, Qt::UserRole).toString() ==
                QFileInfo(path).absoluteFilePath())
                dialog->lvwBackups->setCurrentItem(dialog->lvwBackups->topLevelItem(i));
        return dialog;
    }

    QString Home, Folder, Backup;
    TIniFile FSettings;
    TLogonContext FLogon{FPlugins, FAccount, FGlobal, FOptions, FFolders, FSettings};
    std::unique_ptr<TSession> FSession;
};

TEST_F(MainWindowRestoreTest, ARestoreKeepsThePendingChangeAsideAndOpensTheBackup) {
    Rename("Web", "Web changed");
    ASSERT_TRUE(FWindow->Saver().IsPending());
    const QByteArray before = Bytes(Home);
    const QByteArray backup = Bytes(Backup);

    TfrmRestoreBackUp* dialog = OpenDialog(Backup);
    ASSERT_NE(dialog, nullptr);
    kvtest::SaveScreenshot(dialog, QStringLiteral("korvane-restore-main"));
    // A wrong password: nothing is written or moved, the change is still pending.
    dialog->edtPassword->SetPass(QStringLiteral("wrong"));
    dialog->btnRestore->click();
    EXPECT_EQ(QXDialogs::TakeShown().value(0).Kind, QXDialogs::TDialogKind::dkError);
    EXPECT_EQ(Bytes(Home), before);
    EXPECT_EQ(Bytes(Backup), backup);
    EXPECT_TRUE(FWindow->Saver().IsPending());
    EXPECT_TRUE(FAccount.IsAccountFileLocked());

    dialog->edtPassword->SetPass(QStringLiteral("master"));
    dialog->btnRestore->click();
    QCoreApplication::processEvents();
    EXPECT_EQ(FSession->RestoreDialog(), nullptr) << "the dialog closes after a restore";
    EXPECT_EQ(Bytes(Home), backup);
    EXPECT_FALSE(QFile::exists(Backup));
    // The restored account is open, locked and writable; the change lives in the file kept aside.
    EXPECT_EQ(FSession->State(), ssOpen);
    EXPECT_TRUE(FAccount.IsAccountFileLocked());
    EXPECT_FALSE(FOptions.ReadOnly);
    EXPECT_NE(FWindow->Tree().FindPath("Web"), kNoNode);
    const QStringList kept = ListBackups(Folder, QStringLiteral("Home"));
    ASSERT_EQ(kept.size(), 2) << "the backup made by the pending save, and the replaced file";
    ASSERT_TRUE(QFile::copy(Folder + kept.last(), FFolders.Data + QStringLiteral("Aside.pwd")));
    TOpenAccount aside;
    aside.SetFolder(FFolders.Data);
    aside.SetName(QStringLiteral("Aside"));
    aside.SetPassword("master");
    aside.SetMethod(QStringLiteral("Default-None"));
    TKVTree asideTree;
    LoadTree(asideTree, aside, FPlugins);
    EXPECT_NE(asideTree.FindPath("Web changed"), kNoNode);
}

TEST_F(MainWindowRestoreTest, AReadOnlyViewChangesNoFileAndBringsTheAccountBack) {
    // The backup differs from the account: Web was renamed after it was made.
    Rename("Web", "Web now");
    ASSERT_TRUE(FWindow->SavePendingTree());
    const QByteArray account = Bytes(Home);
    const QByteArray backup = Bytes(Backup);

    TfrmRestoreBackUp* dialog = OpenDialog(Backup);
    ASSERT_NE(dialog, nullptr);
    dialog->edtPassword->SetPass(QStringLiteral("master"));
    dialog->btnOpenReadOnly->click();
    ASSERT_TRUE(FSession->ViewingBackup());
    // Leaving the account for the view stored its positions like a log off; from here on nothing
    // in the account's folder changes.
    const QMap<QString, QByteArray> files = Snapshot(FFolders.Data + QStringLiteral("Accounts"));
    EXPECT_EQ(files.value(Home), account);
    EXPECT_EQ(files.value(Backup), backup);
    EXPECT_EQ(FSession->RestoreDialog(), dialog) << "the dialog stays";
    EXPECT_TRUE(FOptions.ReadOnly);
    EXPECT_EQ(FWindow->windowTitle(), QStringLiteral("Korvane - Home (2020.01.01_10-00-00)"));
    EXPECT_NE(FWindow->Tree().FindPath("Web"), kNoNode) << "the backup's tree is shown";
    EXPECT_FALSE(FAccount.IsAccountFileLocked()) << "the account of before is let go while the copy is viewed";
    const QString copy = FAccount.AccountFile();
    EXPECT_TRUE(copy.startsWith(FPlatform.PrivateFolder()));
    kvtest::SaveScreenshot(FWindow.get(), QStringLiteral("korvane-backup-view"));

    // Read-only cannot be switched off for a copy; what the view does writes nothing.
    EXPECT_FALSE(FWindow->findChild<QAction*>(QStringLiteral("actReadOnly"))->isEnabled());
    FSession->SaveSettingsAndPendingData();

    dialog->close();
    QCoreApplication::processEvents();
    EXPECT_FALSE(FSession->ViewingBackup());
    EXPECT_FALSE(QFile::exists(copy)) << "the copy is deleted";
    const QMap<QString, QByteArray> after = Snapshot(FFolders.Data + QStringLiteral("Accounts"));
    EXPECT_EQ(after.keys(), files.keys());
    for (auto it = files.begin(); it != files.end(); ++it)
        EXPECT_EQ(after.value(it.key()), it.value()) << it.key().toStdString() << " was not touched";
    EXPECT_EQ(FAccount.AccountFile(), Home);
    EXPECT_FALSE(FOptions.ReadOnly);
    EXPECT_TRUE(FAccount.IsAccountFileLocked());
    EXPECT_NE(FWindow->Tree().FindPath("Web now"), kNoNode);
    EXPECT_TRUE(FWindow->findChild<QAction*>(QStringLiteral("actReadOnly"))->isEnabled());
}

TEST_F(MainWindowRestoreTest, LoggingOffDuringAViewDeletesTheCopyAndClosesTheDialog) {
    TfrmRestoreBackUp* dialog = OpenDialog(Backup);
    ASSERT_NE(dialog, nullptr);
    dialog->edtPassword->SetPass(QStringLiteral("master"));
    dialog->btnOpenReadOnly->click();
    ASSERT_TRUE(FSession->ViewingBackup());
    const QString copy = FAccount.AccountFile();
    // The log-on dialog that follows is cancelled: the program ends.
    QTimer::singleShot(0, [] {
        if (auto* modal = QApplication::activeModalWidget())
            modal->close();
    });
    FSession->LogOff();
    QCoreApplication::processEvents();
    EXPECT_FALSE(FSession->ViewingBackup());
    EXPECT_FALSE(QFile::exists(copy));
    EXPECT_EQ(FSession->RestoreDialog(), nullptr);
}

} // namespace
} // namespace kv
