/*
 * Drives the session's whole life cycle (log-on, lock and unlock, log off, exit, timers, global
 * hot keys, closing the window and commands from another copy) against a fake view and a fake
 * platform. TFakeView implements TSessionView and appends the name of each call it gets to Calls,
 * so the tests can compare the exact order of the session's requests. The fixture writes an
 * account "Home" with password "pw", opens it in the account settings, gives the view its own
 * TAccountSession, and counts Quit calls. Modal log-on and lock dialogs are answered from timers
 * queued by AnswerDialog before the call that opens them. Message boxes are recorded by QXDialogs
 * in scripted mode and read back with TakeShown.
 */
#include "gui/session/Session.h"

#include "core/login/LogonWithoutDialog.h"
#include "core/settings/Folders.h"
#include "core/settings/GlobalOptions.h"
#include "core/settings/IniFile.h"
#include "core/settings/Language.h"
#include "core/settings/OpenAccountSetup.h"
#include "core/settings/Options.h"
#include "core/session/AccountSession.h"
#include "core/storage/AccountFile.h"
#include "core/storage/FileLock.h"
#include "core/storage/OpenAccount.h"
#include "core/storage/PluginHost.h"
#include "gui/login/LoginDialog.h"
#include "gui/session/SessionView.h"
#include "gui/widgets/QXDialogs.h"
#include "gui/widgets/StealthEdit.h"
#include "gui/GuiFixture.h"
#include "platform/fake/FakePlatform.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QElapsedTimer>
#include <QMainWindow>
#include <QPushButton>
#include <QSystemTrayIcon>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

namespace kv {
namespace {

// A main window that records what the session asks of it.
class TFakeView : public QMainWindow, public TSessionView {
public:
    // Gives the window a real size, so that its frame geometry has an inside for the activity
    // checks and a rectangle to compare after a lock.
    TFakeView() { setMinimumSize(600, 400); }

    QMainWindow* Window() override { return this; }
    TAccountSession& AccountSession() override { return *Session; }
    // On failure the account file is unlocked before the error is returned, so the load-failure
    // test can check that no lock is left behind.
    bool LoadTree(QString* error) override {
        Log(QStringLiteral("LoadTree"));
        if (!LoadError.isEmpty()) {
            // As the window's load does: a tree that does not load lets the account go.
            Session->Account().UnlockAccountFile();
            *error = LoadError;
            return false;
        }
        Loaded = true;
        return true;
    }
    void ApplyViewOptions() override { Log(QStringLiteral("ApplyViewOptions")); }
    void ClearControls() override { Log(QStringLiteral("ClearControls")); }
    void RestoreTreeState() override { Log(QStringLiteral("RestoreTreeState")); }
    void SaveTreeState() override { Log(QStringLiteral("SaveTreeState")); }
    void UpdateTaskLinks() override {}
    // Nothing is logged when no save is pending, so Calls lists only saves that had work to do.
    // Each failing save uses up one of FailingSaves before a save succeeds: with 2, the third call
    // is the one that writes.
    bool SavePendingTree() override {
        if (!Pending)
            return true;
        Log(QStringLiteral("SavePendingTree"));
        if (FailingSaves > 0) {
            --FailingSaves;
            return false;
        }
        Pending = false;
        return true;
    }
    // Also closes the account session, so after a log off the account is no longer open on the
    // session side either.
    void UnloadTree() override {
        Log(QStringLiteral("UnloadTree"));
        Loaded = false;
        Session->Close();
    }
    void SetSessionLocked(bool locked) override { Locked = locked; }
    void SavePositions(int topLimit) override { Log(QStringLiteral("SavePositions %1").arg(topLimit)); }
    // Not logged, so it never shows up in the Calls lists; it always puts the window at the same
    // rectangle.
    void RestorePositions() override { setGeometry(100, 100, 700, 500); }
    void CloseSessionDialogs() override {}
    void FillTrayMenu(QMenu&) override {}
    void ClearClipboardAll() override { Log(QStringLiteral("ClearClipboardAll")); }
    void SmartAutoFill() override { Log(QStringLiteral("SmartAutoFill")); }

    void Log(const QString& call) { Calls.append(call); }

    QStringList Calls;
    bool Pending = false;
    int FailingSaves = 0;
    bool Loaded = false;
    bool Locked = false;
    QString LoadError;
    TTreeQuestions* Questions = nullptr;
    std::unique_ptr<TAccountSession> Session;
};

// Answers every yes/no question from the tree with "no".
class TNoQuestions : public TTreeQuestions {
public:
    bool AskYesNo(const QString&, const QString&) override { return false; }
};

QString MainText(const char* key) {
    return GetText(QStringLiteral("frmMain"), QLatin1String(key));
}

QByteArray FileBytes(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Answers the next log-on or lock dialog from inside its modal loop.
void AnswerDialog(const QString& password, int delayMs = 0) {
    // The timer fires inside the modal loop of the dialog opened by the next session call. A null
    // password clicks Cancel, and any other fills the password box and clicks OK. The ASSERT only
    // leaves the lambda. Several calls with growing delays answer successive dialogs in order.
    QTimer::singleShot(delayMs, [password] {
        auto* dialog = qobject_cast<TfrmLogin*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr) << "a log-on dialog is open";
        if (password.isNull()) {
            dialog->findChild<QPushButton*>(QStringLiteral("btnCancel"))->click();
            return;
        }
        dialog->findChild<TStealthEdit*>(QStringLiteral("edt_Password"))->SetPass(password);
        dialog->findChild<QPushButton*>(QStringLiteral("btnOK"))->click();
    });
}

class SessionTest : public kvtest::TLogonTest {
protected:
    // The tray is made available first, because the inactivity and close tests expect hiding to
    // the tray rather than minimising.
    SessionTest() : FPlatform(FFolders) {
        FPlatform.SetTrayAvailable(true);
        FFile = WriteAccount(QStringLiteral("Home"), "pw");
        SetOpenAccount(FAccount, FGlobal, FOptions, FFile, "pw", QStringLiteral("Default-None"), false);
        FView.Session = std::make_unique<TAccountSession>(FAccount, FPlugins, FOptions, FFolders, FQuestions);
        FSession = std::make_unique<TSession>(FContext, FPlatform, FView);
        FSession->Quit = [this] { ++FQuits; };
    }
    // The session is destroyed before any member goes, while the view and platform it was given
    // still exist.
    ~SessionTest() override { FSession.reset(); }

    QString FFile;
    TFakePlatform FPlatform;
    TNoQuestions FQuestions;
    TFakeView FView;
    std::unique_ptr<TSession> FSession;
    int FQuits = 0;
};

TEST_F(SessionTest, LoginLocksTheFileLoadsAndShowsTheWindow) {
    // Each pass unlocks the file at the end, so the next Login starts without a lock held.
    for (const bool readOnly : {false, true}) {
        SCOPED_TRACE(readOnly);
        FOptions.ReadOnly = readOnly;
        FView.Calls.clear();
        FSession->Login();
        EXPECT_EQ(FSession->State(), ssOpen);
        EXPECT_EQ(FAccount.IsAccountFileLocked(), !readOnly) << "a read-only session takes no lock";
        EXPECT_TRUE(FView.isVisible());
        EXPECT_EQ(FView.windowTitle(), QStringLiteral("Korvane - Home"));
        // A log-on asks the view to load, apply the options, clear the controls and restore the
        // tree state, in exactly this order.
        EXPECT_EQ(FView.Calls, (QStringList{"LoadTree", "ApplyViewOptions", "ClearControls", "RestoreTreeState"}));
        FAccount.UnlockAccountFile();
    }
    FOptions.ReadOnly = false;
    // With LockAccountFiles the lock taken at log-on also keeps others from reading the file,
    // which AccountFileAccessState reports.
    FOptions.LockAccountFiles = true;
    FSession->Login();
    EXPECT_EQ(AccountFileAccessState(FFile), 2) << "LockAccountFiles keeps others from reading";
}

// A log-on whose lock another holder took after the checks opens read-only and says so once;
// a session the log-on already made read-only (and warned about) is not told again.
TEST_F(SessionTest, ALockThatCannotBeHadOpensReadOnlyAndSaysSo) {
    // Scripted mode records message boxes instead of showing them; the first TakeShown drops
    // anything recorded before this test.
    QXDialogs::SetScripted(true);
    QXDialogs::TakeShown();
    TFileLock other;
    // The exclusive lock is held by another holder before Login, so the session's own lock attempt
    // cannot succeed.
    ASSERT_TRUE(other.Acquire(FFile, TLockMode::lmExclusive));
    FSession->Login();
    EXPECT_EQ(FSession->State(), ssOpen);
    EXPECT_TRUE(FOptions.ReadOnly);
    EXPECT_FALSE(FAccount.IsAccountFileLocked());
    const QList<QXDialogs::TShownDialog> shown = QXDialogs::TakeShown();
    ASSERT_EQ(shown.size(), 1);
    EXPECT_EQ(shown[0].Kind, QXDialogs::TDialogKind::dkWarning);
    EXPECT_EQ(shown[0].Text, GetText(QStringLiteral("frmLogin"), QStringLiteral("msgLoginInReadOnlyMode")));

    // ReadOnly is already true from the first log-on, so this one takes no lock and gives no
    // second warning.
    FSession->Login();
    EXPECT_TRUE(FOptions.ReadOnly);
    EXPECT_TRUE(QXDialogs::TakeShown().isEmpty());
}

TEST_F(SessionTest, LockSavesPositionsBelowItsLimitAndUnlocksWithThePassword) {
    FSession->Login();
    const QRect bounds = FView.geometry();
    FView.Calls.clear();
    // The wrong password is tried at 0 ms; its error box is only recorded, the lock dialog stays
    // open, and the right password at 50 ms finds it.
    AnswerDialog(QStringLiteral("wrong"));
    AnswerDialog(QStringLiteral("pw"), 50);
    QXDialogs::SetScripted(true); // the wrong password's error box
    FSession->LockSession();
    EXPECT_EQ(FSession->State(), ssOpen);
    EXPECT_TRUE(FView.isEnabled());
    EXPECT_TRUE(FView.isVisible());
    EXPECT_EQ(FView.geometry(), bounds) << "the window comes back to its place";
    // Locking and unlocking only store the window positions (limit 9000); the tree is neither
    // saved, unloaded nor loaded again.
    EXPECT_EQ(FView.Calls, QStringList{"SavePositions 9000"}) << "a lock stores no tree state";
    EXPECT_TRUE(FAccount.IsAccountFileLocked()) << "the lock is kept";
    EXPECT_EQ(FQuits, 0);
}

TEST_F(SessionTest, HotKeysAreHeldWhileTheSessionIsOpenAndDispatchedInOrder) {
    const auto& keys = FOptions.GlobalHotKeys;
    // After a log-on these three keys are expected to be grabbed, in this order.
    const QList<TGlobalHotKey> all = {keys[ghkMinimizeRestore], keys[ghkSmartAutoFill], keys[ghkClearClipboard]};
    FPlatform.FakeHotKeys.Wayland = true;
    QXDialogs::SetScripted(true);
    FSession->Login();
    EXPECT_EQ(FPlatform.FakeHotKeys.Grabbed, all);
    const QList<QXDialogs::TShownDialog> told = QXDialogs::TakeShown();
    ASSERT_EQ(told.size(), 1) << "a Wayland session is told where hot keys work";
    EXPECT_EQ(told[0].Text, GetText(QStringLiteral("frmMain"), QStringLiteral("msgHotKeysOnlyInX11Windows")));

    FView.Calls.clear();
    FPlatform.FakeHotKeys.Press(keys[ghkSmartAutoFill]);
    FPlatform.FakeHotKeys.Press(keys[ghkClearClipboard]); // within 250 ms: dropped
    // The 260 ms wait is past the 250 ms window, so this second clear-clipboard press is
    // dispatched.
    QTest::qWait(260);
    FPlatform.FakeHotKeys.Press(keys[ghkClearClipboard]);
    EXPECT_EQ(FView.Calls, (QStringList{"SmartAutoFill", "ClearClipboardAll"}));
    // A modal dialog (a disabled window) stops auto-fill, not the clipboard's clearing.
    FView.Calls.clear();
    // A disabled window stands for one behind a modal dialog.
    FView.setEnabled(false);
    QTest::qWait(260);
    FPlatform.FakeHotKeys.Press(keys[ghkSmartAutoFill]);
    QTest::qWait(260);
    FPlatform.FakeHotKeys.Press(keys[ghkClearClipboard]);
    EXPECT_EQ(FView.Calls, QStringList{"ClearClipboardAll"});
    FView.setEnabled(true);
    // Without minimising to the tray, minimise/restore does nothing.
    FOptions.MinimizeToTray = false;
    QTest::qWait(260);
    FPlatform.FakeHotKeys.Press(keys[ghkMinimizeRestore]);
    EXPECT_TRUE(FView.isVisible());

    // While locked only the way back to the lock dialog is held; all return after the unlock.
    QList<TGlobalHotKey> whileLocked;
    // At 20 ms the lock dialog is open but not yet answered (the answer comes at 60 ms), so this
    // captures the keys grabbed while locked.
    QTimer::singleShot(20, [&] { whileLocked = FPlatform.FakeHotKeys.Grabbed; });
    AnswerDialog(QStringLiteral("pw"), 60);
    FSession->LockSession();
    EXPECT_EQ(whileLocked, QList<TGlobalHotKey>{keys[ghkMinimizeRestore]});
    EXPECT_EQ(FPlatform.FakeHotKeys.Grabbed, all);
    EXPECT_TRUE(QXDialogs::TakeShown().isEmpty()) << "the Wayland note comes once";

    // The log-on dialog shown after the log off is cancelled; every hot key must be released by
    // then.
    AnswerDialog(QString());
    FSession->LogOff();
    EXPECT_TRUE(FPlatform.FakeHotKeys.Grabbed.isEmpty());
}

TEST_F(SessionTest, ExitOfTheLockDialogSavesAndEnds) {
    FSession->Login();
    // A pending save makes SavePendingTree show up in the log when the program ends.
    FView.Pending = true;
    FView.Calls.clear();
    AnswerDialog(QString());
    FSession->LockSession();
    EXPECT_EQ(FQuits, 1);
    EXPECT_TRUE(FSession->Ended());
    // The lock stores positions with limit 9000; leaving from the lock dialog then saves the tree,
    // stores positions with limit 1000 and stores the tree state.
    EXPECT_EQ(FView.Calls,
              (QStringList{"SavePositions 9000", "SavePendingTree", "SavePositions 1000", "SaveTreeState"}));
}

TEST_F(SessionTest, ALockInTheTrayWaitsUntilTheWindowIsShownAgain) {
    FSession->Login();
    FSession->HideToTray(true);
    ASSERT_FALSE(FView.isVisible());
    bool dialogSeenEarly = true;
    // dialogSeenEarly starts true, so the check passes only if this timer runs and finds no modal
    // dialog at 400 ms; the window shown here lets the lock dialog appear before the answer at 600
    // ms.
    QTimer::singleShot(400, [&] {
        dialogSeenEarly = QApplication::activeModalWidget() != nullptr;
        FView.show(); // as a click on the tray icon would
    });
    AnswerDialog(QStringLiteral("pw"), 600);
    FSession->LockSession();
    EXPECT_FALSE(dialogSeenEarly) << "the lock dialog stays away while the program is in the tray";
    EXPECT_EQ(FSession->State(), ssOpen);
}

TEST_F(SessionTest, LogOffWritesAScheduledSaveBeforeReleasingTheLock) {
    FSession->Login();
    FView.Pending = true;
    FView.Calls.clear();
    AnswerDialog(QString()); // the log-on dialog after the log off is cancelled
    FSession->LogOff();
    // The pending save comes before UnloadTree, and the lock is released only after that save.
    EXPECT_EQ(FView.Calls,
              (QStringList{"ClearControls", "SavePendingTree", "SavePositions 1000", "SaveTreeState", "UnloadTree"}))
        << "nothing is stored again for an account that is no longer loaded";
    EXPECT_FALSE(FAccount.IsAccountFileLocked());
    EXPECT_EQ(FQuits, 1);
}

// A tree that does not load never becomes a session: no window, no lock, nothing written.
TEST_F(SessionTest, ATreeThatDoesNotLoadEndsTheProgramWithoutAWindow) {
    const QByteArray before = FileBytes(FFile);
    // Makes the fake LoadTree fail with this text, which must be the only error box shown.
    FView.LoadError = QStringLiteral("Error loading file. CRC check failed!");
    QXDialogs::SetScripted(true);
    FSession->Login();
    const QList<QXDialogs::TShownDialog> shown = QXDialogs::TakeShown();
    ASSERT_EQ(shown.size(), 1);
    EXPECT_EQ(shown[0].Kind, QXDialogs::TDialogKind::dkError);
    EXPECT_EQ(shown[0].Text, FView.LoadError);
    EXPECT_TRUE(FSession->Ended());
    EXPECT_EQ(FSession->ExitCode(), kLoadFailedExitCode);
    EXPECT_EQ(FQuits, 1);
    EXPECT_FALSE(FView.isVisible());
    EXPECT_FALSE(FAccount.IsAccountFileLocked());
    EXPECT_EQ(FSession->State(), ssLoggedOff);
    // Leaving afterwards stores nothing for the account that never opened.
    FView.Calls.clear();
    // After the failed load, SaveSettingsAndPendingData asks nothing of the view and leaves the
    // file's bytes unchanged.
    FSession->SaveSettingsAndPendingData();
    EXPECT_TRUE(FView.Calls.isEmpty()) << FView.Calls.join(u',').toStdString();
    EXPECT_EQ(FileBytes(FFile), before);
}

// Changes that cannot be written are never dropped unasked: the user retries or discards.
TEST_F(SessionTest, APendingSaveThatFailsAtLogOffAsksRetryOrDiscard) {
    FSession->Login();
    FView.Pending = true;
    // Two failures with two Retry answers: the first call fails and asks, the second fails and
    // asks, and the third writes. That gives three SavePendingTree calls and two questions.
    FView.FailingSaves = 2;
    FView.Calls.clear();
    QXDialogs::ScriptAnswer(true); // Retry: fails again
    QXDialogs::ScriptAnswer(true); // Retry: written
    AnswerDialog(QString());       // the log-on dialog after the log off is cancelled
    FSession->LogOff();
    const QList<QXDialogs::TShownDialog> shown = QXDialogs::TakeShown();
    ASSERT_EQ(shown.size(), 2);
    EXPECT_EQ(shown[0].Kind, QXDialogs::TDialogKind::dkWarningQuestion);
    EXPECT_EQ(shown[0].Text, GetText(QStringLiteral("frmMain"), QStringLiteral("msgPendingChangesNotSaved")));
    EXPECT_EQ(FView.Calls.count(QStringLiteral("SavePendingTree")), 3);
    EXPECT_FALSE(FView.Pending);
}

TEST_F(SessionTest, DiscardingChangesThatCannotBeSavedLetsTheProgramEnd) {
    FSession->Login();
    FView.Calls.clear();
    FView.Pending = true;
    // Five failures are queued, but the single Discard answer ends after one save attempt and one
    // question; the program ends with the changes not written.
    FView.FailingSaves = 5;
    QXDialogs::ScriptAnswer(false); // Discard the changes
    FSession->Exit();
    EXPECT_EQ(FView.Calls.count(QStringLiteral("SavePendingTree")), 1);
    EXPECT_EQ(QXDialogs::TakeShown().size(), 1);
    EXPECT_TRUE(FSession->Ended());
}

TEST_F(SessionTest, LogOffAndLogOnAgainOpensTheSessionOnceMore) {
    FSession->Login();
    // Setting ReadOnly now checks that the log off resets it, so the next log-on locks the file
    // again.
    FOptions.ReadOnly = true; // a log off clears the read-only state of the old session
    AnswerDialog(QStringLiteral("pw"));
    FSession->LogOff();
    EXPECT_EQ(FSession->State(), ssOpen);
    EXPECT_TRUE(FView.Loaded);
    EXPECT_TRUE(FView.isEnabled());
    EXPECT_FALSE(FOptions.ReadOnly);
    EXPECT_TRUE(FAccount.IsAccountFileLocked());
    EXPECT_EQ(FQuits, 0);
}

TEST_F(SessionTest, TimersFollowTheirIntervalsAndWaitForModalDialogs) {
    FSession->Login();
    EXPECT_FALSE(FSession->AutoLockTimer()->isActive()) << "interval 0 is off";
    EXPECT_FALSE(FSession->InactivityTimer()->isActive());

    FOptions.AutoLockInterval = 300;
    FOptions.MinimizeToTrayInterval = 1;
    FSession->ApplyTimerOptions();
    EXPECT_TRUE(FSession->AutoLockTimer()->isActive());
    // The interval is set in seconds and the timer runs in milliseconds, so 300 becomes 300000.
    EXPECT_EQ(FSession->AutoLockTimer()->interval(), 300000);
    // A modal dialog open when the inactivity timer expires: it starts again, nothing hides.
    QDialog modal(&FView);
    bool stayed = false;
    // The timer runs inside modal.exec(). It stops the inactivity timer and then calls the timeout
    // directly, so isActive being true afterwards shows the timeout restarted it instead of hiding
    // the window.
    QTimer::singleShot(0, &modal, [&] {
        FSession->InactivityTimer()->stop();
        FSession->InactivityTimeout();
        stayed = FView.isVisible() && FSession->InactivityTimer()->isActive();
        modal.accept();
    });
    modal.exec();
    EXPECT_TRUE(stayed);

    // Without a modal dialog the program goes to the tray, or to the taskbar without a tray.
    FSession->InactivityTimeout();
    EXPECT_FALSE(FView.isVisible());
    EXPECT_TRUE(FSession->TrayIcon()->isVisible()) << "the way back stays visible";
    FSession->TrayIconClick();
    EXPECT_TRUE(FView.isVisible());
    // Without a tray the same timeout minimises the window to the taskbar instead.
    FPlatform.SetTrayAvailable(false);
    FSession->InactivityTimeout();
    EXPECT_TRUE(FView.isMinimized());
}

TEST_F(SessionTest, OnlyAMoveInBothDirectionsCountsAsActivity) {
    FSession->Login();
    FView.activateWindow();
    QApplication::setActiveWindow(&FView);
    const QPoint inside = FView.frameGeometry().center();
    // A tick counts as activity only when the pointer moved on both axes since the last tick, is
    // inside the window's frame (its edge included) and the window is enabled.
    EXPECT_TRUE(FSession->ActivityTick(inside));
    EXPECT_FALSE(FSession->ActivityTick(inside + QPoint(5, 0))) << "x alone";
    EXPECT_FALSE(FSession->ActivityTick(inside + QPoint(0, 5))) << "y alone";
    EXPECT_TRUE(FSession->ActivityTick(inside + QPoint(7, 9)));
    EXPECT_FALSE(FSession->ActivityTick(FView.frameGeometry().bottomRight() + QPoint(40, 40))) << "outside";
    EXPECT_TRUE(FSession->ActivityTick(FView.frameGeometry().topLeft())) << "the edge counts as inside";
    FView.setEnabled(false);
    EXPECT_FALSE(FSession->ActivityTick(inside)) << "a disabled window";
}

TEST_F(SessionTest, ClosingHidesWhenAskedAndOtherwiseSavesAndEnds) {
    FSession->Login();
    FOptions.MinimizeInsteadOfClosing = true;
    // With MinimizeInsteadOfClosing the close is refused (close returns false) and the window only
    // hides, so Quit is not called.
    EXPECT_FALSE(FView.close());
    EXPECT_FALSE(FView.isVisible());
    EXPECT_EQ(FQuits, 0);
    FSession->TrayIconClick();
    FOptions.MinimizeInsteadOfClosing = false;
    FView.Pending = true;
    EXPECT_TRUE(FView.close());
    EXPECT_TRUE(FView.Calls.contains(QStringLiteral("SavePendingTree")));
    EXPECT_EQ(FQuits, 1);
}

TEST_F(SessionTest, ATemplateFromAnotherCopyWaitsForTheSessionAndIsRefusedWhileReadOnly) {
    QStringList applied;
    FSession->ApplyTemplate = [&](const QString& file) { applied.append(file); };
    QXDialogs::SetScripted(true);
    // The stars around the path are not part of the file name handed to ApplyTemplate.
    const TInstanceMessage message{icCopyData, 0, QStringLiteral("*/tmp/card.tmpl*")};
    // Before any log-on the command is held, and it is applied once Login opens the session.
    FSession->HandleCommand(message); // logged off: it waits for the log-on
    EXPECT_TRUE(applied.isEmpty());
    FSession->Login();
    EXPECT_EQ(applied, QStringList{"/tmp/card.tmpl"});
    FOptions.ReadOnly = true;
    // While read-only the template is refused with a message instead of being applied.
    FSession->HandleCommand(message);
    EXPECT_EQ(QXDialogs::TakeShown().value(0).Text, MainText("msgCannotApplyTemplateNow"));
    FOptions.ReadOnly = false;
    FSession->HandleCommand(message);
    EXPECT_EQ(applied.size(), 2);
    // While locked it waits for the unlock.
    AnswerDialog(QStringLiteral("pw"), 50);
    // At 10 ms the lock dialog is open (it is answered at 50 ms), so the command arrives while the
    // session is locked and is applied only after the unlock.
    QTimer::singleShot(10, [&] { FSession->HandleCommand(message); });
    FSession->LockSession();
    EXPECT_EQ(applied.size(), 3);
}

} // namespace
} // namespace kv
