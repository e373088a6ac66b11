// "Your options": the rules between its controls, what OK checks and stores, the account-type
// and method changes, the hot key page; screenshots of every page in both languages.
#include "gui/GuiFixture.h"

#include "core/settings/Language.h"
#include "core/storage/StrongMethod.h"
#include "gui/autofill/ChangeHotKeyDialog.h"
#include "gui/options/OptionsDialog.h"
#include "gui/widgets/PluginChooser.h"
#include "gui/widgets/QXFileDialogs.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTreeWidget>

namespace kv {
namespace {

// Looks up a text in the "frmOptions" section of the current language, so expectations follow
// whichever language file is loaded instead of fixed strings.
QString OptionsText(const char* key) {
    return GetText(QStringLiteral("frmOptions"), QLatin1String(key));
}

// Every dialog opens from FSetup; FOptions and FPlugins come from the base fixture, and the setup
// only points at them, so tests change the options before calling Open.
class OptionsDialogTest : public kvtest::TLogonTest {
protected:
    // Only "master" passes the master-password check, and automatic log-on always derives
    // "Derived1234", which the type-change test compares against; scripted mode makes message
    // boxes take queued answers and record what they showed instead of waiting for a user.
    OptionsDialogTest() {
        FSetup.Options = &FOptions;
        FSetup.Plugins = &FPlugins;
        FSetup.Method = QStringLiteral("Default-None");
        FSetup.HasUserIdentifiers = true;
        FSetup.IsMasterPassword = [](const QByteArray& typed) { return typed == "master"; };
        FSetup.DeriveAutoLogonPassword = []() -> std::optional<QByteArray> { return QByteArray("Derived1234"); };
        QXDialogs::SetScripted(true);
    }
    ~OptionsDialogTest() override { QXFileDialogs::ResetScript(); }

    // Each call builds a new dialog from FSetup's current contents, so a test can change FSetup
    // between two Open calls and see the change in the second dialog.
    std::unique_ptr<TfrmOptions> Open() { return std::make_unique<TfrmOptions>(FSetup); }

    TOptionsDialogSetup FSetup;
};

TEST_F(OptionsDialogTest, ControlsFollowTheBoxesTheyDependOn) {
    const auto dialog = Open();
    TfrmOptions& d = *dialog;
    // A Rule pairs a controlling button with the widgets whose enabled state must match whether
    // that button is checked.
    struct Rule {
        QAbstractButton* box;
        QList<QWidget*> dependents;
    };
    const Rule rules[] = {
        {d.chkAutoLockAccount, {d.spnAutoLockInterval}},
        {d.chkClearClipboard, {d.spnClipboardInterval}},
        {d.chkMinimizeToTray, {d.chkMinimizeToTrayAfter, d.chkLockWhenMinimizeToTray}},
        {d.chkTrayIconVisible, {d.chkShowBookmarksMenu}},
        {d.chkHidePasswordsInMainWindow, {d.chkRandomAsterisksCount}},
        {d.rbDoubleClickExecute, {d.cbbDoubleClickAction, d.lblDoubleClickAction}},
        {d.chkToolbarEnabled, {d.chkFlatToolbarButtons, d.rbCaptionsBottom, d.rbCaptionsRight, d.rbCaptionsNone}},
        {d.chkBackupEnabled, {d.grpBackupFolder, d.grpBackupIgnore}},
    };
    for (const Rule& rule : rules) {
        SCOPED_TRACE(rule.box->objectName().toStdString());
        // Going on, off, then on again checks both directions, and that the widgets come back
        // after being disabled.
        for (const bool on : {true, false, true}) {
            // The double-click rule controls radio buttons, and an exclusive radio button ignores
            // setChecked(false), so "off" is reached by checking its partner rbDoubleClickEdit.
            if (rule.box == d.rbDoubleClickExecute)
                (on ? d.rbDoubleClickExecute : d.rbDoubleClickEdit)->setChecked(true);
            else
                rule.box->setChecked(on);
            for (QWidget* dependent : rule.dependents)
                EXPECT_EQ(dependent->isEnabled(), on) << dependent->objectName().toStdString();
        }
    }
    // The system font disables the font choice.
    d.chkUseSystemCommonFont->setChecked(true);
    EXPECT_FALSE(d.btnChangeFont->isEnabled());
    d.chkUseSystemCommonFont->setChecked(false);
    EXPECT_TRUE(d.btnChangeFont->isEnabled());
    // Unchecking a box unchecks what depends on it.
    d.chkMinimizeToTrayAfter->setChecked(true);
    d.chkLockWhenMinimizeToTray->setChecked(true);
    // Turning the parent box off must also clear the dependent boxes, not just grey them out, so
    // they cannot be stored as on.
    d.chkMinimizeToTray->setChecked(false);
    EXPECT_FALSE(d.chkMinimizeToTrayAfter->isChecked());
    EXPECT_FALSE(d.chkLockWhenMinimizeToTray->isChecked());
    d.chkShowBookmarksMenu->setChecked(true);
    d.chkTrayIconVisible->setChecked(false);
    EXPECT_FALSE(d.chkShowBookmarksMenu->isChecked());
    // Without a panel to show there is nothing to enable.
    EXPECT_FALSE(d.chkShowPanel->isEnabled());
    EXPECT_TRUE(d.rbBiometric->isEnabled()) << "biometric log-on is offered";
}

// Off is stored as an interval of 0; the spin box still shows a usable value so that checking the
// box gives a sensible starting interval.
TEST_F(OptionsDialogTest, OkStoresEveryControlAndIntervalsOffAsZero) {
    FOptions.AutoLockInterval = 0;
    FOptions.ClipBoardClearInterval = 20;
    FOptions.MinimizeToTray = false;
    // With hiding to the tray off, OK is expected to store the tray interval as 0 and the lock
    // flag as false, because the dependent boxes start unchecked.
    FOptions.MinimizeToTrayInterval = 300; // stored without hiding to the tray: off
    FOptions.LockWhenMinimizeToTray = true;
    {
        const auto dialog = Open();
        EXPECT_FALSE(dialog->chkAutoLockAccount->isChecked());
        EXPECT_EQ(dialog->spnAutoLockInterval->value(), 30) << "shown when off";
        EXPECT_TRUE(dialog->chkClearClipboard->isChecked());
        EXPECT_EQ(dialog->spnClipboardInterval->value(), 20);
        dialog->btnOK->click();
        ASSERT_EQ(dialog->result(), QDialog::Accepted);
        TOptions stored = *dialog->Result().Options;
        EXPECT_EQ(stored.MinimizeToTrayInterval, 0);
        EXPECT_FALSE(stored.LockWhenMinimizeToTray);
        // The two values OK is expected to change are put back, so the loop below proves that
        // every other entry goes through the dialog unchanged.
        stored.MinimizeToTrayInterval = 300;
        stored.LockWhenMinimizeToTray = true;
        EXPECT_EQ(stored.Entries().size(), FOptions.Entries().size());
        for (int i = 0; i < stored.Entries().size(); ++i)
            EXPECT_EQ(stored.Entries()[i].Value, FOptions.Entries()[i].Value) << stored.Entries()[i].Key.toStdString();
        EXPECT_FALSE(dialog->Result().SecretChanged()) << "the Account page was not shown";
    }
    // The second dialog changes one control of each kind: a cleared box stores 0, rbCaptionsNone
    // stores style 2, and the tray combo's index 4 is stored as 4.
    const auto dialog = Open();
    dialog->chkClearClipboard->setChecked(false);
    dialog->chkAutoLockAccount->setChecked(true);
    dialog->spnAutoLockInterval->setValue(45);
    dialog->rbCaptionsNone->setChecked(true);
    dialog->cbbTrayClickAction->setCurrentIndex(4);
    dialog->chkAmp[ampAutoFill]->setChecked(true);
    dialog->chkDummyMode->setChecked(true);
    dialog->btnOK->click();
    const TOptions& stored = *dialog->Result().Options;
    EXPECT_EQ(stored.ClipBoardClearInterval, 0);
    EXPECT_EQ(stored.AutoLockInterval, 45);
    EXPECT_EQ(stored.ToolbarCaptionsStyle, 2);
    EXPECT_EQ(stored.DefaultTrayClickAction, 4);
    EXPECT_EQ(stored.DummyMode, 1);
    // The Amp flags come back in the result itself, beside the options and not inside them.
    EXPECT_TRUE(dialog->Result().Amp[ampAutoFill]);
}

// Relative, blank and doubled-slash folders are each refused; the dialog stays open and switches
// to the Backup page so the user sees the field that failed.
TEST_F(OptionsDialogTest, OkRefusesABadBackupFolderAndAMissingPlugIn) {
    const auto dialog = Open();
    dialog->chkBackupEnabled->setChecked(true);
    for (const QString& folder : {QStringLiteral("relative/backup"), QStringLiteral("  "), QStringLiteral("/a//b")}) {
        SCOPED_TRACE(folder.toStdString());
        dialog->edtBackupDir->setText(folder);
        dialog->btnOK->click();
        EXPECT_NE(dialog->result(), QDialog::Accepted);
        // QList::value(0) gives an empty entry when nothing was shown, so a missing message fails
        // the comparison instead of crashing.
        EXPECT_EQ(QXDialogs::TakeShown().value(0).Text, OptionsText("msgBackupPathIncrorrect"));
        EXPECT_EQ(dialog->CurrentPage(), TfrmOptions::pgBackup);
    }
    // Off, the folder is not looked at; "%KVRoot%" stands for the program's folder.
    dialog->edtBackupDir->setText(QStringLiteral("%KVRoot%/Accounts/Backup/"));
    dialog->ShowPage(TfrmOptions::pgAccount);
    dialog->rbUseCryptoPlugin->setChecked(true);
    // Row -1 clears the plug-in selection, so choosing the plug-in method with nothing picked must
    // stop OK.
    dialog->Plugins->List()->setCurrentRow(-1);
    dialog->btnOK->click();
    EXPECT_EQ(QXDialogs::TakeShown().value(0).Text, OptionsText("msgNoCryptoPluginSelected"));
    EXPECT_NE(dialog->result(), QDialog::Accepted);
}

// For each current method, the radio buttons must show it, and OK without any change must not
// report a method change.
TEST_F(OptionsDialogTest, TheMethodOfTheAccountIsChosenAndTheStrongOneOfferedFirst) {
    for (const QString& method : {QStringLiteral("Default-None"), QString::fromLatin1(kStrongMethod)}) {
        SCOPED_TRACE(method.toStdString());
        FSetup.Method = method;
        const auto dialog = Open();
        dialog->ShowPage(TfrmOptions::pgAccount);
        EXPECT_EQ(dialog->rbDontUseCryptoPlugin->isChecked(), method == QLatin1String("Default-None"));
        dialog->btnOK->click();
        EXPECT_FALSE(dialog->Result().MethodChanged) << "OK alone changes nothing";
    }
    // Switching to the plug-in method from "Default-None" must preselect the strong method, and OK
    // then reports it as the new method.
    FSetup.Method = QStringLiteral("Default-None");
    const auto dialog = Open();
    dialog->ShowPage(TfrmOptions::pgAccount);
    dialog->rbUseCryptoPlugin->setChecked(true);
    EXPECT_EQ(dialog->Plugins->Selected(), QString::fromLatin1(kStrongMethod));
    dialog->btnOK->click();
    EXPECT_TRUE(dialog->Result().MethodChanged);
    EXPECT_EQ(dialog->Result().Method, QString::fromLatin1(kStrongMethod));
}

TEST_F(OptionsDialogTest, ATypeChangeAsksAndTakesTheNewPassword) {
    // To automatic log-on: the question, then the master password; a wrong one keeps the dialog.
    {
        const auto dialog = Open();
        dialog->rbAutoLogon->setChecked(true);
        // Answers are taken in the order they are asked: first the yes/no question, then the
        // password dialog's reply, where the text is the typed password.
        QXDialogs::ScriptAnswer(true);                                   // change the type?
        QXDialogs::ScriptAnswer({true, QStringLiteral("wrong"), false}); // master password
        dialog->btnOK->click();
        EXPECT_NE(dialog->result(), QDialog::Accepted);
        const QList<QXDialogs::TShownDialog> shown = QXDialogs::TakeShown();
        // Three dialogs in order: the question, the password prompt, and the refusal of "wrong".
        ASSERT_EQ(shown.size(), 3);
        EXPECT_EQ(shown[0].Text, OptionsText("msgChangeAccountTypeRequest"));
        EXPECT_EQ(shown[1].Kind, QXDialogs::TDialogKind::dkPassword);
        EXPECT_EQ(shown[2].Text, OptionsText("msgInvalidPassword"));

        // Each OK asks both questions again, so both answers are queued once more before the
        // retry.
        QXDialogs::ScriptAnswer(true);
        QXDialogs::ScriptAnswer({true, QStringLiteral("master"), false});
        dialog->btnOK->click();
        ASSERT_EQ(dialog->result(), QDialog::Accepted);
        EXPECT_EQ(dialog->Result().Type, atAutoLogon);
        // The new password is the derived one, not the master password that was typed.
        EXPECT_EQ(dialog->Result().NewPassword.value_or(QByteArray()), QByteArray("Derived1234"));
        // Clears what was shown so the next block starts counting from an empty record.
        QXDialogs::TakeShown();
    }
    // Without user identifiers automatic log-on is refused.
    FSetup.HasUserIdentifiers = false;
    FSetup.Type = atStandard;
    {
        const auto dialog = Open();
        // The test enables the button itself so that OK's own check for missing user identifiers
        // is reached; value(1) is the refusal shown after the question.
        dialog->rbAutoLogon->setEnabled(true);
        dialog->rbAutoLogon->setChecked(true);
        QXDialogs::ScriptAnswer(true);
        dialog->btnOK->click();
        EXPECT_EQ(QXDialogs::TakeShown().value(1).Text, OptionsText("msgAutoLogonAvailableOnlyOnNT"));
        EXPECT_NE(dialog->result(), QDialog::Accepted);
    }
    // Back to standard: the change-password dialog gives the new password; "no" keeps the type.
    FSetup.Type = atAutoLogon;
    FSetup.AskNewMasterPassword = []() -> std::optional<QByteArray> { return QByteArray("new master"); };
    // "No" still accepts the dialog but keeps automatic log-on and gives no new password; "yes"
    // switches to standard and takes the password from AskNewMasterPassword.
    for (const bool yes : {false, true}) {
        const auto dialog = Open();
        dialog->rbStandard->setChecked(true);
        QXDialogs::ScriptAnswer(yes);
        dialog->btnOK->click();
        ASSERT_EQ(dialog->result(), QDialog::Accepted);
        EXPECT_EQ(dialog->Result().Type, yes ? atStandard : atAutoLogon);
        EXPECT_EQ(dialog->Result().NewPassword.has_value(), yes);
        QXDialogs::TakeShown();
    }
}

TEST_F(OptionsDialogTest, HotKeysAreChangedCheckedAndPutBack) {
    const auto dialog = Open();
    dialog->ShowPage(TfrmOptions::pgHotkeys);
    // The list holds one row per global hot key followed by one per local shortcut, so local row i
    // sits at ghkCount + i.
    ASSERT_EQ(dialog->lvwHotKeys->topLevelItemCount(), int(ghkCount) + int(lhkCount));
    EXPECT_EQ(dialog->lvwHotKeys->topLevelItem(0)->text(1), QStringLiteral("Win + A"));
    // Lock (the first local shortcut) takes Ctrl+F, which Find holds already: refused.
    const int lock = int(ghkCount) + int(lhkLock);
    dialog->lvwHotKeys->setCurrentItem(dialog->lvwHotKeys->topLevelItem(lock));
    int step = 0;
    // The callback runs for each change dialog that goes modal: the first time it enters Ctrl+F,
    // presses OK and then Cancel to close it; the second time it enters Shift+Ctrl+K and presses
    // OK. Returning true after the second run ends the watch.
    const auto answer = kvtest::WhileModal<TfrmChangeHotKey>([&](TfrmChangeHotKey* change) {
        change->hkHotKey->SetShortCut(
            *TShortCut::FromText(step == 0 ? QStringLiteral("Ctrl+F") : QStringLiteral("Shift+Ctrl+K")));
        change->btnOK->click();
        if (step++ == 0)
            change->btnCancel->click();
        return step == 2;
    });
    dialog->btnChangeHotKey->click();
    EXPECT_EQ(QXDialogs::TakeShown().value(0).Text, OptionsText("msgHotKeyIsAllreadyExist"));
    // The refused duplicate leaves the row at its previous shortcut.
    EXPECT_EQ(dialog->lvwHotKeys->topLevelItem(lock)->text(1), QStringLiteral("Ctrl+L"));
    dialog->btnChangeHotKey->click();
    EXPECT_EQ(dialog->lvwHotKeys->topLevelItem(lock)->text(1), QStringLiteral("Shift+Ctrl+K"));
    // The default button puts back the shortcut the row started with, and OK stores that default.
    dialog->btnDefaultHotKey->click();
    EXPECT_EQ(dialog->lvwHotKeys->topLevelItem(lock)->text(1), QStringLiteral("Ctrl+L"));
    dialog->btnOK->click();
    EXPECT_EQ(dialog->Result().Options->LocalHotKeys[lhkLock].ToText(), QStringLiteral("Ctrl+L"));
}

TEST_F(OptionsDialogTest, EveryPageInBothLanguages) {
    // Checks that the named controls change their text between the two languages, building a new
    // dialog for each language through the factory.
    kvtest::ExpectTextsInBothLanguages(QStringLiteral("frmOptions"),
                                       {QStringLiteral("chkAutoLockAccount"), QStringLiteral("grpAccountType"),
                                        QStringLiteral("rbDontUseCryptoPlugin"),
                                        QStringLiteral("chkHidePasswordsInMainWindow"),
                                        QStringLiteral("chkBackupEnabled"), QStringLiteral("chkAMPAutoFill"),
                                        QStringLiteral("btnChangeHotKey"), QStringLiteral("chkDummyMode")},
                                       [this] { return std::unique_ptr<QWidget>(new TfrmOptions(FSetup)); });
    TLanguage& language = *Language();
    for (const QString& file : {QStringLiteral("eng.lng"), QStringLiteral("deu.lng")}) {
        language.SetCurrentLanguage(file);
        TfrmOptions dialog(FSetup);
        dialog.show();
        // Every page must have a non-empty entry in the page tree; each screenshot is named by
        // language prefix and a two-digit page number, so page 3 in German gives
        // "korvane-options-deu-03".
        for (int page = 0; page < TfrmOptions::pgCount; ++page) {
            dialog.ShowPage(page);
            EXPECT_FALSE(dialog.tvPages->topLevelItem(page)->text(0).isEmpty());
            kvtest::SaveScreenshot(
                &dialog, QStringLiteral("korvane-options-%1-%2").arg(file.left(3)).arg(page, 2, 10, QLatin1Char('0')));
        }
    }
    // Puts English back so later tests compare against English texts.
    language.SetCurrentLanguage(QStringLiteral("eng.lng"));
}

} // namespace
} // namespace kv
