/*
 * Drives the log-on dialog through the widget-test fixture: each test writes unencrypted accounts
 * into the temporary data folder, builds a TfrmLogin over the shared log-on context (or calls
 * ShowLogonDialog), works its controls by object name, and checks three things: the dialog's
 * state, the message boxes the scripted QXDialogs recorded, and what the context holds afterwards.
 * New-account wizards are handled by OnWizard, a polling timer that works each wizard from inside
 * its own modal loop, so nothing waits for a click. Tests that show a modal dialog themselves post
 * their clicks first with a zero-delay timer, which runs once the dialog's loop has started.
 */
#include "gui/login/LoginDialog.h"

#include "core/settings/GlobalOptions.h"
#include "core/settings/IniFile.h"
#include "core/settings/Options.h"
#include "core/storage/AccountFile.h"
#include "core/storage/OpenAccount.h"
#include "core/storage/PluginHost.h"
#include "core/tree/Tree.h"
#include "gui/main/MainContext.h"
#include "gui/main/MainWindow.h"
#include "gui/tree/TreeView.h"
#include "gui/widgets/QXDialogs.h"
#include "gui/widgets/StealthEdit.h"
#include "gui/wizards/AddAccountWizard.h"
#include "gui/GuiFixture.h"
#include "platform/fake/FakePlatform.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QScreen>
#include <QTimer>
#include <QToolButton>

#include <functional>

#include <gtest/gtest.h>

namespace kv {
namespace {

using kvtest::Child;
using QXDialogs::TDialogKind;

// Looks `key` up in the frmLogin section of the current language, which the fixture sets to
// English, so expectations follow the language file rather than fixed strings.
QString Text(const char* key) {
    return GetText(QStringLiteral("frmLogin"), QLatin1String(key));
}

// Replaces the whole file with `bytes`. A failed open fails the test but returns only from this
// helper; the caller goes on.
void WriteText(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

class LoginDialogTest : public kvtest::TLogonTest {
protected:
    // Hands every new-account wizard that comes up to `drive`, from inside the wizard's own
    // modal loop, while the returned watcher lives.
    static std::unique_ptr<QTimer> OnWizard(std::function<void(TfrmAddAccountWizard&)> drive) {
        auto timer = std::make_unique<QTimer>();
        timer->setInterval(5);
        QObject::connect(timer.get(), &QTimer::timeout, [drive = std::move(drive)] {
            auto* wizard = qobject_cast<TfrmAddAccountWizard*>(QApplication::activeModalWidget());
            // A wizard is driven once. It must be shown and not yet closed (result 0), and the
            // "driven" property stops a later tick from handing the same wizard over again. Such a
            // tick can fire inside the nested event loops that `drive` runs, or while the wizard
            // is closing.
            if (wizard && wizard->isVisible() && wizard->result() == 0 && !wizard->property("driven").toBool()) {
                wizard->setProperty("driven", true);
                drive(*wizard);
            }
        });
        timer->start();
        return timer;
    }

    // Lets a wizard that the dialog's showing queued come up (and be driven).
    static void RunQueued() {
        // Three passes let the show's queued events run, then whatever those queue in turn. A
        // wizard opened there runs its modal loop inside a pass, where the watcher handles it.
        for (int i = 0; i < 3; ++i)
            QCoreApplication::processEvents();
    }
};

TEST_F(LoginDialogTest, FirstStartOpensTheNewAccountWizardOnceAndCancelReturnsToTheDialog) {
    int wizards = 0;
    const auto watcher = OnWizard([&](TfrmAddAccountWizard& wizard) {
        ++wizards;
        EXPECT_NE(qobject_cast<TfrmLogin*>(wizard.parentWidget()), nullptr) << "over the log-on dialog";
        Child<QPushButton>(wizard, "btnCancel")->click();
    });
    TfrmLogin dialog(FContext, nullptr);
    dialog.SetupLogon();
    dialog.show();
    // Waits up to ten seconds for exactly one wizard and for its modal loop to be over, which
    // `wizards == 1` alone would not show.
    ASSERT_TRUE(QTest::qWaitFor([&] { return wizards == 1 && !QApplication::activeModalWidget(); }, 10000));
    EXPECT_TRUE(dialog.isVisible()) << "Cancel returns to the log-on dialog";
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
    // No account was written, so the list stays empty after Cancel.
    EXPECT_EQ(Child<QComboBox>(dialog, "cbbAccount")->count(), 0);

    // Shown again (say, back from the tray) it does not insist.
    dialog.hide();
    dialog.show();
    RunQueued();
    EXPECT_EQ(wizards, 1);
    // "More..." still offers it.
    Child<QAction>(dialog, "itmCreateNewAccount")->trigger();
    // trigger() opens the wizard modally and returns only once the watcher has cancelled it, so
    // the count is already 2 here.
    EXPECT_EQ(wizards, 2);
}

TEST_F(LoginDialogTest, TheWizardWaitsWhenThereIsAnAccountALockOrAFixedFile) {
    int wizards = 0;
    const auto watcher = OnWizard([&](TfrmAddAccountWizard& wizard) {
        ++wizards;
        Child<QPushButton>(wizard, "btnCancel")->click();
    });
    // This path is never written; the dialog is only told about it.
    const QString outside = FDir.filePath(QStringLiteral("Elsewhere.pwd"));
    const struct {
        const char* Name;
        std::function<void(TfrmLogin&)> Setup;
    } cases[] = {
        {"lock", [&](TfrmLogin& d) { d.SetupLock(QStringLiteral("Elsewhere"), outside); }},
        {"fixed file", [&](TfrmLogin& d) { d.SetupLogon(outside); }},
        {"an account",
         [&](TfrmLogin& d) {
             WriteAccount(QStringLiteral("Home"), "pw");
             d.SetupLogon();
         }},
    };
    // The cases share the accounts folder and the account case comes last. The lock and fixed-file
    // cases therefore run with the folder still empty, so only their setup can hold the wizard
    // back.
    for (const auto& c : cases) {
        TfrmLogin dialog(FContext, nullptr);
        c.Setup(dialog);
        dialog.show();
        RunQueued();
        EXPECT_EQ(wizards, 0) << c.Name;
    }
}

// Started with the desktop session, the log-on dialog is the first window: it is mapped off
// screen, then minimised (into the tray when one is there and the options ask for it) and
// centred for the moment the user opens it. Only the first dialog does so.
TEST_F(LoginDialogTest, AStartWithTheDesktopSessionOpensTheDialogMinimised) {
    WriteAccount(QStringLiteral("Home"), "pw");
    FGlobal.ShowIconInSystrayWhenNotLoggingOn = true;
    const struct {
        const char* Name;
        bool Tray;
    } cases[] = {{"into the tray", true}, {"into the taskbar", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        // Each case gets its own fake platform, so tray availability is the only difference
        // between them.
        TFakePlatform platform(FFolders);
        platform.SetTrayAvailable(c.Tray);
        // Set again on each pass because the previous dialog's SetupLogon cleared it, as checked
        // just below.
        FContext.StartMinimized = true;
        TfrmLogin dialog(FContext, &platform);
        dialog.SetupLogon();
        EXPECT_FALSE(FContext.StartMinimized) << "the dialog consumed the flag";
        dialog.show();
        const QRect screen = dialog.screen()->geometry();
        // Ten thousand pixels below the screen's height: the dialog is mapped where the user
        // cannot see it before it minimises.
        EXPECT_GE(dialog.y(), screen.height() + 10000) << "waits off screen first";
        // With a tray the dialog ends hidden, without one minimised. Either can happen after
        // show() returns, so the test waits up to five seconds.
        ASSERT_TRUE(QTest::qWaitFor([&] { return c.Tray ? dialog.isHidden() : dialog.isMinimized(); }, 5000));
        const QRect area = dialog.screen()->availableGeometry();
        EXPECT_TRUE(area.contains(dialog.geometry().center())) << "centred for its showing";
        EXPECT_EQ(dialog.result(), 0) << "still waiting for the log-on";
    }
    // StartMinimized is false by now, so this dialog shows normally. The 300 ms wait gives any
    // deferred minimising time to happen, which must not occur.
    TfrmLogin later(FContext, nullptr);
    later.SetupLogon();
    later.show();
    QTest::qWait(300);
    EXPECT_TRUE(later.isVisible());
    EXPECT_FALSE(later.isMinimized());
    EXPECT_LT(later.y(), later.screen()->geometry().height());
}

TEST_F(LoginDialogTest, FirstStartWizardLogsOnToTheNewAccountLikeMore) {
    const auto watcher = OnWizard([](TfrmAddAccountWizard& wizard) {
        // Each Next or Finish is skipped once an earlier one has failed, so `finished` records
        // whether the whole walk through the pages succeeded.
        bool finished = wizard.Next() && wizard.Next();
        Child<QLineEdit>(wizard, "edtAccountName")->setText(QStringLiteral("Fresh"));
        finished = finished && wizard.Next() && wizard.Next();
        Child<TStealthEdit>(wizard, "edtPassword")->SetPass(QStringLiteral("pw"));
        Child<TStealthEdit>(wizard, "edtConfirmPassword")->SetPass(QStringLiteral("pw"));
        finished = finished && wizard.Next() && wizard.Finish();
        EXPECT_TRUE(finished);
        if (!finished) { // leave both windows rather than wait for a click that never comes
            wizard.reject();
            // Posted so it runs after the wizard has returned, when the log-on dialog is the modal
            // window. Rejecting it lets ShowLogonDialog return, so the test fails instead of
            // hanging.
            QTimer::singleShot(0, [] {
                if (TfrmLogin* dialog = OpenLogonDialog())
                    dialog->reject();
            });
        }
    });
    ASSERT_TRUE(ShowLogonDialog(FContext, nullptr, QString())) << "logged on without a click in the dialog";
    EXPECT_EQ(FAccount.Name(), QStringLiteral("Fresh"));
    // A wizard-made account goes to the documents folder's Korvane subfolder, not to the data
    // folder's Accounts, where WriteAccount puts them.
    EXPECT_EQ(FAccount.AccountFile(), FFolders.Documents + QStringLiteral("Korvane/Fresh.pwd"));
    EXPECT_EQ(FAccount.Password(), QByteArray("pw"));
}

TEST_F(LoginDialogTest, OkFollowsBothFieldsAndTheHintButtonShowsTheHint) {
    WriteAccount(QStringLiteral("Home"), "pw", QStringLiteral("the cat's name"));
    WriteAccount(QStringLiteral("Work"), "pw");
    // The stored path is written in lower case while the file is Work.pwd, yet Work is
    // preselected, so the match ignores case.
    FGlobal.LastAccountName = FAccounts + QStringLiteral("work.pwd");
    TfrmLogin dialog(FContext, nullptr);
    dialog.SetupLogon();
    auto* accounts = Child<QComboBox>(dialog, "cbbAccount");
    auto* password = Child<TStealthEdit>(dialog, "edt_Password");
    auto* ok = Child<QPushButton>(dialog, "btnOK");
    auto* hint = Child<QToolButton>(dialog, "spdbtnHint");
    ASSERT_EQ(accounts->count(), 2);
    EXPECT_EQ(accounts->currentText(), QStringLiteral("Work")) << "the last account is preselected";
    EXPECT_FALSE(ok->isEnabled());
    password->SetPass(QStringLiteral("x"));
    EXPECT_TRUE(ok->isEnabled());
    // Index -1 clears the selection while the password is still entered.
    accounts->setCurrentIndex(-1);
    EXPECT_FALSE(ok->isEnabled()) << "no account";
    EXPECT_TRUE(hint->isHidden()) << "the hint button needs a selection";

    accounts->setCurrentIndex(0);
    EXPECT_FALSE(hint->isHidden());
    hint->click();
    // Home, which has a hint, is index 0 and Work is index 1. Work has no hint, so its click shows
    // strNoHintAvailable.
    accounts->setCurrentIndex(1);
    hint->click();
    // The information boxes need no answer. TakeShown returns them in the order shown and empties
    // the record.
    const QList<QXDialogs::TShownDialog> shown = QXDialogs::TakeShown();
    ASSERT_EQ(shown.size(), 2);
    EXPECT_EQ(shown[0].Kind, TDialogKind::dkInformation);
    EXPECT_EQ(shown[0].Text, QStringLiteral("the cat's name"));
    EXPECT_EQ(shown[1].Text, Text("strNoHintAvailable"));
}

TEST_F(LoginDialogTest, OkShowsTheFirstRefusalAndKeepsTheDialogOpen) {
    const QString home = WriteAccount(QStringLiteral("Home"), "pw");
    TfrmLogin dialog(FContext, nullptr);
    dialog.SetupLogon();
    auto* password = Child<TStealthEdit>(dialog, "edt_Password");
    auto* ok = Child<QPushButton>(dialog, "btnOK");

    password->SetPass(QStringLiteral("wrong"));
    ok->click();
    QList<QXDialogs::TShownDialog> shown = QXDialogs::TakeShown();
    ASSERT_EQ(shown.size(), 1);
    EXPECT_EQ(shown[0].Kind, TDialogKind::dkError);
    EXPECT_EQ(shown[0].Text, Text("msgIncorrectPassword"));
    EXPECT_TRUE(password->Pass().isEmpty()) << "a wrong password is emptied";
    // QDialog::Rejected is 0, the result of a dialog not yet closed, so this shows only that the
    // dialog was not accepted.
    EXPECT_EQ(dialog.result(), QDialog::Rejected);

    // A newer file: the warning question first; no leaves the dialog open, yes opens it.
    QByteArray bytes;
    {
        QFile file(home);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        bytes = file.readAll();
    }
    // Only the first eight bytes change. With this header, OK asks the warning question checked
    // below before it opens the account.
    bytes.replace(0, 8, "KV02.901");
    WriteText(home, bytes);
    // Typed again because the refusal above emptied the field.
    password->SetPass(QStringLiteral("pw"));
    // The scripted no answers the warning question.
    QXDialogs::ScriptAnswer(false);
    ok->click();
    shown = QXDialogs::TakeShown();
    ASSERT_EQ(shown.size(), 1);
    EXPECT_EQ(shown[0].Kind, TDialogKind::dkWarningQuestion);
    EXPECT_EQ(shown[0].Text, Text("msgAccountCreatedInNewVersion"));
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
    EXPECT_EQ(password->Pass(), QStringLiteral("pw")) << "declining keeps the password";

    QXDialogs::ScriptAnswer(true);
    ok->click();
    // On yes only the question is recorded: the account opens without a further box.
    EXPECT_EQ(QXDialogs::TakeShown().size(), 1);
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(dialog.Outcome().Method, QStringLiteral("Default-None"));
    // Accepting the newer file leaves Home.bak beside it.
    EXPECT_TRUE(QFile::exists(FAccounts + QStringLiteral("Home.bak")));

    // Two accounts of one name: refused before anything else.
    WriteAccount(QStringLiteral("HOME"), "pw");
    // Moved to the program folder's Accounts, so Home and HOME lie in two folders yet count as one
    // name. OK refuses that before anything else.
    QFile::rename(FAccounts + QStringLiteral("HOME.pwd"), FFolders.Program + QStringLiteral("Accounts/HOME.pwd"));
    TfrmLogin again(FContext, nullptr);
    again.SetupLogon();
    Child<TStealthEdit>(again, "edt_Password")->SetPass(QStringLiteral("pw"));
    Child<QPushButton>(again, "btnOK")->click();
    shown = QXDialogs::TakeShown();
    ASSERT_EQ(shown.size(), 1);
    EXPECT_EQ(shown[0].Text, Text("msgWarningAccountsWithSameNames"));
    EXPECT_FALSE(again.TrayIconVisible());
}

TEST_F(LoginDialogTest, LanguageFollowsTheSelectedAccount) {
    WriteAccount(QStringLiteral("Home"), "pw");
    WriteAccount(QStringLiteral("Work"), "pw");
    // An account's options file beside it carries its language. Home has none and so stays in
    // English.
    WriteText(FAccounts + QStringLiteral("Work.ini"), "[Common]\nLanguage=deu.lng\n");
    TfrmLogin dialog(FContext, nullptr);
    dialog.SetupLogon();
    auto* accounts = Child<QComboBox>(dialog, "cbbAccount");
    auto* ok = Child<QPushButton>(dialog, "btnCancel");
    auto* label = Child<QLabel>(dialog, "lblAccount");
    const TLanguage& language = *Language();

    const struct {
        int Index;
        const char* File;
    } steps[] = {{1, "deu.lng"}, {0, "eng.lng"}, {1, "deu.lng"}};
    for (const auto& step : steps) {
        SCOPED_TRACE(step.File);
        accounts->setCurrentIndex(step.Index);
        const QString file = QLatin1String(step.File);
        const auto read = [&](const char* key) { return language.ReadFromFile(file, "frmLogin", key); };
        EXPECT_EQ(dialog.windowTitle(), read("strFormCaption"));
        EXPECT_EQ(ok->text(), read("btnCancel"));
        EXPECT_EQ(label->text(), read("lblAccount"));
        EXPECT_EQ(Child<QToolButton>(dialog, "spdbtnHint")->toolTip(), read("strspdbtnHint"));
    }
    // The two files must differ here; otherwise the cancel-button check above would pass without
    // any switch.
    EXPECT_NE(language.ReadFromFile("deu.lng", "frmLogin", "btnCancel"),
              language.ReadFromFile("eng.lng", "frmLogin", "btnCancel"));
}

TEST_F(LoginDialogTest, LockModeShowsOnlyTheOpenAccount) {
    WriteAccount(QStringLiteral("Home"), "pw");
    const QString work = WriteAccount(QStringLiteral("Work"), "secret");
    FAccount.SetFolder(FAccounts);
    FAccount.SetName(QStringLiteral("Work"));
    // Set before the dialog is built so the end of the test can show that unlocking leaves it as
    // it was.
    FOptions.ReadOnly = true;

    TfrmLogin dialog(FContext, nullptr);
    dialog.SetupLock(FAccount.Name(), FAccount.AccountFile());
    EXPECT_TRUE(dialog.LockMode());
    auto* accounts = Child<QComboBox>(dialog, "cbbAccount");
    EXPECT_EQ(accounts->count(), 1);
    EXPECT_EQ(accounts->currentText(), QStringLiteral("Work"));
    EXPECT_FALSE(accounts->isEnabled());
    EXPECT_TRUE(Child<QPushButton>(dialog, "btnMore")->isHidden());
    EXPECT_FALSE(Child<QToolButton>(dialog, "spdbtnHint")->isHidden());
    EXPECT_EQ(dialog.windowTitle(), Text("strLockFormCaption"));
    EXPECT_EQ(Child<QGroupBox>(dialog, "grpLogon")->title(), Text("strPleaseEnterPasswordForSelectedAccount"));

    // Only the open account's own password unlocks; no read-only warning repeats.
    auto* password = Child<TStealthEdit>(dialog, "edt_Password");
    // pw is Home's password, not the open Work account's, so OK refuses it.
    password->SetPass(QStringLiteral("pw"));
    Child<QPushButton>(dialog, "btnOK")->click();
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
    password->SetPass(QStringLiteral("secret"));
    Child<QPushButton>(dialog, "btnOK")->click();
    const QList<QXDialogs::TShownDialog> shown = QXDialogs::TakeShown();
    // Two clicks but one box: the refusal's error. The accepted unlock adds no read-only warning.
    ASSERT_EQ(shown.size(), 1) << "only the wrong password";
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(dialog.ChosenPath(), work);
    EXPECT_TRUE(FOptions.ReadOnly) << "a lock keeps the session's read-only state";
}

TEST_F(LoginDialogTest, ShowImageIsStoredInTheGlobalOptions) {
    WriteAccount(QStringLiteral("Home"), "pw");
    FGlobal.ShowImageOnLoginScreen = false;
    TfrmLogin dialog(FContext, nullptr);
    dialog.SetupLogon();
    auto* image = Child<QLabel>(dialog, "imgLogo");
    EXPECT_TRUE(image->isHidden());
    EXPECT_FALSE(image->pixmap().isNull()) << "Images/Logo.jpg is loaded";
    // Toggling the action shows the image and writes the choice straight to the global settings
    // file, which a fresh TGlobalOptions reads back.
    Child<QAction>(dialog, "itmShowImage")->trigger();
    EXPECT_FALSE(image->isHidden());
    TGlobalOptions stored(FFolders);
    stored.Load(FFolders.GlobalSettingsFile());
    EXPECT_TRUE(stored.ShowImageOnLoginScreen);
    EXPECT_TRUE(Child<QAction>(dialog, "itmInstallOnRemovableDevice")->isEnabled());
    EXPECT_TRUE(Child<QAction>(dialog, "itmGlobalOptions")->isEnabled());
}

TEST_F(LoginDialogTest, LogonOpensTheAccountInTheMainWindow) {
    WriteAccount(QStringLiteral("Home"), "pw");
    // Posted before ShowLogonDialog, so it runs inside the dialog's modal loop, where the active
    // modal widget is the log-on dialog.
    QTimer::singleShot(0, [] {
        auto* dialog = qobject_cast<TfrmLogin*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        dialog->findChild<TStealthEdit*>(QStringLiteral("edt_Password"))->SetPass(QStringLiteral("pw"));
        dialog->findChild<QPushButton*>(QStringLiteral("btnOK"))->click();
    });
    ASSERT_TRUE(ShowLogonDialog(FContext, nullptr, QString()));
    EXPECT_EQ(FAccount.Name(), QStringLiteral("Home"));
    EXPECT_EQ(FAccount.Password(), QByteArray("pw"));

    TFakePlatform platform(FFolders);
    // The main window works on the same account, options and folders that the log-on just filled.
    const TMainContext context{FAccount, FPlugins, FOptions, FGlobal, FFolders, platform};
    TfrmMain window(context);
    ASSERT_TRUE(window.LoadTree(nullptr));
    EXPECT_EQ(window.windowTitle(), QStringLiteral("Korvane - Home"));
    // Compares the top-level groups: the tree's children under kNoNode must match the view's rows.
    EXPECT_EQ(window.Tree().ChildCount(kNoNode), window.TreeView().model()->rowCount())
        << "the account's groups are shown";
}

} // namespace
} // namespace kv
