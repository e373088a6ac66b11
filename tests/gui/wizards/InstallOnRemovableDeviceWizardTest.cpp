/*
 * Drives the wizard that copies the program and accounts to a removable device through its pages
 * (welcome, action, components, destination, copying, finish) over a small installation the
 * fixture writes into a temporary folder. Tests move forward with Next() and find widgets by
 * object name. Dialog boxes are scripted through QXDialogs, so answers are queued with
 * ScriptAnswer before the Next() that raises them, and the boxes shown are checked afterwards with
 * TakeShown. Checks made while the copy runs are posted with a zero-delay timer, because Next()
 * returns only after the copy has ended.
 */
#include "gui/wizards/InstallOnRemovableDeviceWizard.h"

#include "core/settings/IniFile.h"
#include "core/settings/Language.h"
#include "gui/GuiFixture.h"
#include "gui/widgets/QXDialogs.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStandardItemModel>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTreeView>

#include <gtest/gtest.h>

namespace kv {
namespace {

using kvtest::Child;
using QXDialogs::TDialogKind;

// Looks up a wizard text in the current language, so expectations follow the language files and
// not fixed English strings.
QString Text(const char* key) {
    return GetText(QStringLiteral("frmInstallOnRemovableDeviceWizard"), QLatin1String(key));
}

// Creates the parent folders first, so nested paths such as install/Plugins/Encryption can be
// written in one call.
void Write(const QString& path, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// Gives an empty array for a missing file, so a file that was never copied fails the comparison
// instead of stopping the test.
QByteArray Read(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A small installation (program, resources, plug-in) and two accounts, one with settings.
class InstallOnRemovableDeviceWizardTest : public ::testing::Test {
protected:
    // Every test gets fresh copies of these files, because the moving tests delete the account
    // sources.
    InstallOnRemovableDeviceWizardTest() {
        const QString root = FDir.path() + QLatin1Char('/');
        // 2 << 20 is 2,097,152 bytes. This size is checked again on the stick as KVPortable, and
        // it dominates the space the wizard reports as required.
        Write(root + "install/korvex", QByteArray(2 << 20, 'p'));
        Write(root + "install/Language/eng.lng", "[Common]\n");
        Write(root + "install/Plugins/Encryption/libStrong.so", "so");
        Write(root + "data/Korvex.ini", "[Common]\n");
        FHome = root + "accounts/Home.pwd";
        FWork = root + "accounts/Work.pwd";
        Write(FHome, "home account");
        // The Backup section lets the main test check that it is dropped from the copied Home.ini.
        Write(root + "accounts/Home.ini", "[Backup]\nEnabled=1\n[View]\nTop=1\n");
        Write(FWork, "work account");
        FContext.Accounts = {FHome, FWork};
        FContext.Sources.ProgramFile = root + "install/korvex";
        FContext.Sources.ResourceFolder = root + "install/";
        FContext.Sources.PluginFolder = root + "install/";
        FContext.Sources.DataFolder = root + "data/";
        // Only a string is placed in the context; nothing is created at this path.
        FContext.Sources.Interpreter = QStringLiteral("/lib64/ld-linux-x86-64.so.2");
        FStick = root + "stick/Korvane";
        // In scripted mode boxes do not block. They are recorded for TakeShown and answered from
        // ScriptAnswer.
        QXDialogs::SetScripted(true);
    }

    // Saves a picture of the wizard when KV_SCREENSHOT names a file ("-page" is added).
    static void Picture(QWidget& wizard, const char* page) {
        if (qEnvironmentVariableIsSet("KV_SCREENSHOT"))
            wizard.grab().save(kvtest::ScreenshotPath(QString(), QLatin1String(page)));
    }

    // Fails the test through Child when no button has that name.
    static QPushButton* Button(QWidget& wizard, const char* name) { return Child<QPushButton>(wizard, name); }

    // From the welcome page to the destination page with the default components.
    static void ToDestination(TfrmInstallOnRemovableDeviceWizard& wizard) {
        // With the default action and components, three Next() calls lead from welcome through
        // action and components to the destination.
        ASSERT_TRUE(wizard.Next());
        ASSERT_TRUE(wizard.Next());
        ASSERT_TRUE(wizard.Next());
        ASSERT_EQ(wizard.CurrentPage(), pwDestination);
    }

    kvtest::TEnglishTexts FTexts;
    QTemporaryDir FDir;
    QString FHome;
    QString FWork;
    QString FStick;
    TPortableWizardContext FContext;
};

TEST_F(InstallOnRemovableDeviceWizardTest, WalksThePagesAndCopiesTheDefaultComponents) {
    TfrmInstallOnRemovableDeviceWizard wizard(FContext);
    wizard.show();
    EXPECT_EQ(wizard.windowTitle(), Text("strFormCaption"));
    EXPECT_EQ(Child<QLabel>(wizard, "lblPageTitle")->text(), Text("strWelcomeTitle"));
    EXPECT_FALSE(Button(wizard, "btnBack")->isEnabled());
    Picture(wizard, "welcome");
    QTest::keyClick(&wizard, Qt::Key_Return); // Next is the default button
    EXPECT_EQ(wizard.CurrentPage(), pwAction);
    // Copying data is the default action, so the components page is reached without touching the
    // radio buttons.
    EXPECT_TRUE(Child<QRadioButton>(wizard, "rbCopyData")->isChecked());
    Picture(wizard, "action");
    ASSERT_TRUE(wizard.Next());

    // The tree: accounts by name below "Accounts", the settings file of this machine left out.
    QStandardItemModel* model = wizard.Components();
    // The tree has ten top-level rows. Row 7 is the global options (this machine's settings file),
    // unticked by default, which is why Korvex.ini is missing from the stick later.
    ASSERT_EQ(model->rowCount(), 10);
    EXPECT_EQ(model->item(0)->text(), Text("strAccounts"));
    EXPECT_EQ(model->item(0)->child(1)->text(), QStringLiteral("Work"));
    EXPECT_EQ(model->item(7)->text(), Text("strGlobalOptions"));
    EXPECT_EQ(model->item(7)->checkState(), Qt::Unchecked);
    EXPECT_EQ(model->item(8)->child(0)->text(), Text("strEncryptionPlugins"));
    Picture(wizard, "components");

    Button(wizard, "btnSelectNone")->click();
    EXPECT_EQ(model->item(0)->checkState(), Qt::Unchecked);
    // With nothing ticked, Next() refuses with exactly one msgNoItemsSelected box and stays on the
    // page.
    EXPECT_FALSE(wizard.Next());
    auto shown = QXDialogs::TakeShown();
    ASSERT_EQ(shown.size(), 1);
    EXPECT_EQ(shown[0].Text, Text("msgNoItemsSelected"));
    Button(wizard, "btnSelectDefault")->click();
    ASSERT_TRUE(wizard.Next());

    // 2 << 20 program bytes plus the small accounts, language and plug-in files are expected to be
    // reported as 3.
    EXPECT_EQ(Child<QLabel>(wizard, "lblSpaceRequired")->text(), Text("strSpaceRequired").arg(3));
    auto* destination = Child<QLineEdit>(wizard, "edtDestination");
    EXPECT_EQ(wizard.focusWidget(), destination) << "typing can start at once";
    // A relative path is refused. It leaves the free-space label empty, and Next() shows
    // msgIncorrectPath without leaving the page.
    destination->setText(QStringLiteral("stick/Korvane"));
    EXPECT_TRUE(Child<QLabel>(wizard, "lblFreeSpace")->text().isEmpty());
    EXPECT_FALSE(wizard.Next());
    shown = QXDialogs::TakeShown();
    ASSERT_EQ(shown.size(), 1);
    EXPECT_EQ(shown[0].Text, Text("msgIncorrectPath"));
    EXPECT_EQ(wizard.CurrentPage(), pwDestination);
    destination->setText(FStick);
    // The number of free bytes depends on the machine, so only the text before the first '%'
    // placeholder of strFreeSpace is compared.
    EXPECT_TRUE(Child<QLabel>(wizard, "lblFreeSpace")->text().startsWith(Text("strFreeSpace").section('%', 0, 0)));
    Picture(wizard, "destination");

    // Queued before Next(), because the msgAccountChanges box appears inside that call, after the
    // copy.
    QXDialogs::ScriptAnswer(true); // msgAccountChanges
    // While the copy runs: Back and Next are gone, the current destination shows shortened.
    QTimer::singleShot(0, [&wizard] {
        EXPECT_EQ(wizard.CurrentPage(), pwCopying);
        EXPECT_FALSE(Button(wizard, "btnBack")->isVisible());
        EXPECT_FALSE(Button(wizard, "btnNext")->isVisible());
        const QString shown = Child<QLabel>(wizard, "lblCurrentFile")->text();
        // The first file copied is Home.pwd, and its destination is shortened to at most 50
        // characters while keeping its tail.
        EXPECT_LE(shown.size(), 50);
        EXPECT_TRUE(shown.endsWith(QStringLiteral("/Accounts/Home.pwd"))) << shown.toStdString();
        Picture(wizard, "copying");
    });
    ASSERT_TRUE(wizard.Next());
    EXPECT_EQ(wizard.CurrentPage(), pwFinish);
    shown = QXDialogs::TakeShown();
    ASSERT_EQ(shown.size(), 1);
    EXPECT_EQ(shown[0].Kind, TDialogKind::dkInformation);
    EXPECT_EQ(shown[0].Text, Text("msgAccountChanges"));
    EXPECT_TRUE(Button(wizard, "btnNext")->isVisible());
    EXPECT_FALSE(Button(wizard, "btnNext")->isEnabled());
    EXPECT_FALSE(Button(wizard, "btnBack")->isEnabled()) << "nothing to go back to once copied";
    Picture(wizard, "finish");

    // The program lands as KVPortable with its full 2 << 20 bytes.
    EXPECT_EQ(Read(FStick + "/KVPortable").size(), 2 << 20);
    EXPECT_EQ(Read(FStick + "/Accounts/Home.pwd"), QByteArray("home account"));
    EXPECT_EQ(Read(FStick + "/Accounts/Work.pwd"), QByteArray("work account"));
    // Home.ini is copied, but without its Backup section.
    EXPECT_FALSE(Read(FStick + "/Accounts/Home.ini").contains("Backup"));
    EXPECT_TRUE(Read(FStick + "/KVPortable.sh").contains("\"$here/KVPortable\""));
    EXPECT_TRUE(QFileInfo::exists(FStick + "/KVPortable.desktop"));
    EXPECT_TRUE(QFileInfo::exists(FStick + "/Plugins/Encryption/libStrong.so"));
    EXPECT_TRUE(QFileInfo::exists(FStick + "/Language/eng.lng"));
    EXPECT_FALSE(QFileInfo::exists(FStick + "/Korvex.ini"));
    // Copying is the default account mode, so both sources remain.
    EXPECT_TRUE(QFileInfo::exists(FHome) && QFileInfo::exists(FWork)) << "copied, not moved";

    // Ticking shutdown and pressing Return accepts the dialog and reports the request through
    // ShutdownRequested.
    Child<QCheckBox>(wizard, "chkShutdown")->setChecked(true);
    QTest::keyClick(&wizard, Qt::Key_Return); // Finish is the default button now
    EXPECT_EQ(wizard.result(), QDialog::Accepted);
    EXPECT_TRUE(wizard.ShutdownRequested());
}

TEST_F(InstallOnRemovableDeviceWizardTest, ParentsFollowTheirChildrenAndTickThemAll) {
    TfrmInstallOnRemovableDeviceWizard wizard(FContext);
    wizard.show();
    // Two Next() calls lead from welcome to the components page.
    wizard.Next();
    wizard.Next();
    QStandardItemModel* model = wizard.Components();
    QStandardItem* accounts = model->item(0);
    // From the keyboard: the focus is in the tree; Down to "Home", Space unticks it.
    auto* view = Child<QTreeView>(wizard, "tvwComponents");
    ASSERT_EQ(wizard.focusWidget(), view);
    view->setCurrentIndex(accounts->child(0)->index());
    // Unticking one of the two accounts leaves the parent partly ticked. Setting the parent's
    // state then carries down to both children.
    QTest::keyClick(view, Qt::Key_Space);
    EXPECT_EQ(accounts->child(0)->checkState(), Qt::Unchecked);
    EXPECT_EQ(accounts->checkState(), Qt::PartiallyChecked);
    // Ticking the parent ticks both again.
    accounts->setCheckState(Qt::Checked);
    EXPECT_EQ(accounts->child(0)->checkState(), Qt::Checked);
    accounts->setCheckState(Qt::Unchecked);
    EXPECT_EQ(accounts->child(1)->checkState(), Qt::Unchecked);
    Button(wizard, "btnSelectAll")->click();
    // Select All also ticks row 7, which the defaults leave unticked.
    EXPECT_EQ(model->item(7)->checkState(), Qt::Checked);

    // Only the accounts: their size, and nothing else on the stick.
    Button(wizard, "btnSelectNone")->click();
    accounts->setCheckState(Qt::Checked);
    ASSERT_TRUE(wizard.Next());
    Child<QLineEdit>(wizard, "edtDestination")->setText(FStick);
    QXDialogs::ScriptAnswer(true);
    ASSERT_TRUE(wizard.Next());
    // With only the accounts ticked, the stick holds just the Accounts folder.
    EXPECT_EQ(QDir(FStick).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList{"Accounts"});
}

TEST_F(InstallOnRemovableDeviceWizardTest, CopyFailuresAskAbortRetryIgnoreAndMovingKeepsWhatFailed) {
    struct Case {
        const char* answer;
        bool finished;
        bool homeMoved;
    };
    // Retry is the core's (PortableCopyTest): here the answer cannot clear the way in between.
    const Case cases[] = {{"ignore", true, false}, {"abort", false, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answer);
        // Each round starts from an empty stick and rewrites the sources that the previous round
        // moved away.
        QDir(FDir.filePath(QStringLiteral("stick"))).removeRecursively();
        if (!QFileInfo::exists(FHome))
            Write(FHome, "home account");
        if (!QFileInfo::exists(FWork))
            Write(FWork, "work account");
        // A folder where the copy of Home.pwd must go.
        QDir().mkpath(FStick + "/Accounts/Home.pwd/in the way");
        TfrmInstallOnRemovableDeviceWizard wizard(FContext);
        wizard.show();
        ToDestination(wizard);
        Child<QLineEdit>(wizard, "edtDestination")->setText(FStick);
        Child<QRadioButton>(wizard, "rbMoveAccounts")->setChecked(true);
        // The first answer goes to the error box, and the second to the msgAccountChanges box if
        // the wizard gets that far.
        QXDialogs::ScriptAnswer(false, QLatin1String(c.answer));
        QXDialogs::ScriptAnswer(true); // msgAccountChanges, when it comes
        wizard.Next();
        const auto shown = QXDialogs::TakeShown();
        ASSERT_FALSE(shown.isEmpty());
        EXPECT_EQ(shown[0].Kind, TDialogKind::dkError);
        // The first box is the error naming the Home.pwd source.
        EXPECT_EQ(shown[0].Text, Text("msgCannotCopyFile").arg(FHome));
        EXPECT_EQ(wizard.CurrentPage() == pwFinish, c.finished);
        EXPECT_EQ(wizard.isVisible(), c.finished) << "Abort closes the wizard";
        // Home is never moved, because its copy failed.
        EXPECT_EQ(!QFileInfo::exists(FHome), c.homeMoved);
        EXPECT_EQ(!QFileInfo::exists(FWork), c.finished) << "Work was copied; it moves unless the copy was aborted";
        // Clears queued answers left unused, such as the second one after Abort.
        QXDialogs::ResetScript();
    }
}

TEST_F(InstallOnRemovableDeviceWizardTest, CancelDuringTheCopyStopsAfterTheCurrentFileAndMovesNothing) {
    TfrmInstallOnRemovableDeviceWizard wizard(FContext);
    wizard.show();
    ToDestination(wizard);
    Child<QLineEdit>(wizard, "edtDestination")->setText(FStick);
    Child<QRadioButton>(wizard, "rbMoveAccounts")->setChecked(true);
    // Cancel is pressed while the first file is copied; the user confirms.
    QTimer::singleShot(0, [&wizard] {
        EXPECT_FALSE(Child<QPushButton>(wizard, "btnNext")->isVisible()) << "hidden while copying";
        Child<QPushButton>(wizard, "btnCancel")->click();
    });
    QXDialogs::ScriptAnswer(true);
    wizard.Next();
    const auto shown = QXDialogs::TakeShown();
    ASSERT_EQ(shown.size(), 1);
    EXPECT_EQ(shown[0].Text, Text("msgConfirmExit"));
    EXPECT_FALSE(wizard.isVisible());
    EXPECT_EQ(wizard.CopyResult().Outcome, coStopped);
    // The file in progress finishes before the stop, so exactly one file (Home.pwd) is copied.
    EXPECT_EQ(wizard.CopyResult().Copied, 1);
    EXPECT_TRUE(QFileInfo::exists(FStick + "/Accounts/Home.pwd"));
    EXPECT_FALSE(QFileInfo::exists(FStick + "/Accounts/Work.pwd"));
    // Moving is chosen, yet a stopped copy removes no source.
    EXPECT_TRUE(QFileInfo::exists(FHome) && QFileInfo::exists(FWork)) << "a stopped copy moves nothing";
}

TEST_F(InstallOnRemovableDeviceWizardTest, AReadOnlySessionCopiesButDoesNotMove) {
    // In a read-only session the move option is disabled, and copying stays selected.
    FContext.ReadOnly = true;
    TfrmInstallOnRemovableDeviceWizard wizard(FContext);
    wizard.show();
    ToDestination(wizard);
    EXPECT_FALSE(Child<QRadioButton>(wizard, "rbMoveAccounts")->isEnabled());
    EXPECT_TRUE(Child<QRadioButton>(wizard, "rbCopyAccounts")->isChecked());
}

TEST_F(InstallOnRemovableDeviceWizardTest, TextsComeFromTheLanguageFiles) {
    // Checks each named widget's text against both language files, using a new wizard built from
    // the fixture context.
    kvtest::ExpectTextsInBothLanguages(
        QStringLiteral("frmInstallOnRemovableDeviceWizard"),
        {"lblWelcome", "rbCopyData", "btnSelectAll", "btnSelectNone", "btnSelectDefault", "lblDestination", "btnBrowse",
         "rbCopyAccounts", "rbMoveAccounts", "chkShutdown", "btnNext", "btnBack"},
        [this] { return std::make_unique<TfrmInstallOnRemovableDeviceWizard>(FContext); });
}

} // namespace
} // namespace kv
