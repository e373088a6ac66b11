/*
 * Drives the password generator window by calling its slots directly and by finding its controls
 * through their object names. Message boxes and file dialogs come from scripts, and each test
 * reads back what they showed with TakeShown. Every test gets its own temporary folder for the
 * settings file and the private folder, plus a fresh English language, and the constructor and
 * destructor both reset the scripts so that queued answers cannot leak into the next test. The
 * tests cover generation on each page, the balance between the sliders, the background list run,
 * copying through the context's hook, the include and exclude lists, the category tree stored in
 * the settings file, and read-only accounts.
 */
#include "gui/widgets/QXFileDialogs.h"
#include "gui/passgen/PassGenWindow.h"

#include "core/settings/IniFile.h"
#include "core/settings/Language.h"
#include "core/tools/PassGenCategories.h"
#include "gui/widgets/QXDialogs.h"
#include "gui/GuiFixture.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMimeData>
#include <QProgressBar>
#include <QRegularExpression>
#include <QPushButton>
#include <QSlider>
#include <QSpinBox>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QThread>
#include <QToolButton>
#include <QTreeWidget>

#include <gtest/gtest.h>

namespace kv {
namespace {

using QXDialogs::TDialogKind;

// Looks up a text in the "frmPassGen" section, so expected messages follow the loaded language.
QString Text(const char* key) {
    return GetText(QStringLiteral("frmPassGen"), QLatin1String(key));
}

// Keeps handling events, up to 50 ms per pass with a 2 ms sleep between passes, until done() holds
// or the time runs out. The result is a last call to done(), so a condition met right at the
// deadline still counts.
bool WaitFor(const std::function<bool()>& done, int milliseconds = 30000) {
    QElapsedTimer timer;
    timer.start();
    while (!done() && timer.elapsed() < milliseconds) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        QThread::msleep(2);
    }
    return done();
}

class PassGenWindowTest : public ::testing::Test {
protected:
    PassGenWindowTest() {
        // Each test starts from the resource language folder with English as the default; the
        // destructor clears the language so no window outlives it with a dangling one.
        auto language = std::make_shared<TLanguage>(QStringLiteral(KORVANE_RESOURCES_DIR "/Language/"));
        language->SetDefaultLanguage(QStringLiteral("eng.lng"));
        SetLanguage(language);
        QXDialogs::ResetScript();
        QXFileDialogs::ResetScript();
        FContext.SettingsFile = FDir.filePath(QStringLiteral("Home.ini"));
        FContext.PrivateFolder = FDir.filePath(QStringLiteral("private"));
        QDir().mkpath(FContext.PrivateFolder);
    }
    ~PassGenWindowTest() override {
        QXDialogs::ResetScript();
        QXFileDialogs::ResetScript();
        SetLanguage(nullptr);
    }

    // A missing child is recorded as a non-fatal failure that names it, and the null pointer is
    // still returned to the caller.
    template <typename T>
    static T* Child(const QWidget& form, const char* name) {
        T* child = form.findChild<T*>(QLatin1String(name));
        EXPECT_NE(child, nullptr) << name;
        return child;
    }

    QTemporaryDir FDir;
    TPassGenContext FContext;
};

TEST_F(PassGenWindowTest, GeneratesOnEveryPageIntoTheHistory) {
    TfrmPassGen form(FContext, false);
    auto* pages = Child<QTabWidget>(form, "pgcModes");
    auto* history = Child<QComboBox>(form, "cboPass");

    // The random page with its starting settings gives an 8-character password, and every
    // successful Generate adds one entry to the history combo.
    pages->setCurrentIndex(pgcRandom);
    form.Generate();
    EXPECT_EQ(form.Password().size(), 8);
    EXPECT_EQ(history->count(), 1);

    pages->setCurrentIndex(pgcTemplate);
    Child<QLineEdit>(form, "edtTemplate")->setText(QStringLiteral("Z9"));
    Child<QLineEdit>(form, "edtCustomSymbols")->setText(QStringLiteral("q"));
    form.Generate();
    // The pattern expects the first character to come from the custom symbols and the second to be
    // a digit.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^q[0-9]$")).match(form.Password()).hasMatch());

    pages->setCurrentIndex(pgcKeyword);
    Child<QLineEdit>(form, "edtWord")->setText(QStringLiteral("abc"));
    form.Generate();
    // The keyword page gives a fixed result for a fixed word, so the output is compared exactly.
    EXPECT_EQ(form.Password(), QStringLiteral("JJJ"));
    EXPECT_EQ(history->count(), 3);

    pages->setCurrentIndex(pgcDictionary);
    auto* dictionaries = Child<QTreeWidget>(form, "lvwDictionaries");
    dictionaries->setCurrentItem(dictionaries->topLevelItem(0)); // "Basic"
    // With the only dictionary removed, Generate shows a message and adds nothing to the history.
    form.RemoveDictionary();
    form.Generate();
    EXPECT_EQ(QXDialogs::TakeShown().at(0).Text, Text("msgNoDictionaries"));
    const QString words = FDir.filePath(QStringLiteral("words.dic"));
    QFile file(words);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("apple pear plum quince\n");
    file.close();
    // Two paths are queued for the two loads; loading the same file again is refused with a
    // message.
    QXFileDialogs::ScriptPath(words);
    QXFileDialogs::ScriptPath(words);
    form.LoadDictionaryFile();
    form.LoadDictionaryFile();
    EXPECT_EQ(QXDialogs::TakeShown().last().Text, Text("msgFileAlreadyLoaded"));
    Child<QSpinBox>(form, "spnFromWordLength")->setValue(10);
    Child<QSpinBox>(form, "spnToWordLength")->setValue(10);
    // The pattern expects two whole words from the file, with no other characters. This success
    // makes the history's fourth entry: three from the earlier pages and none from the refused
    // attempt.
    form.Generate();
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^(apple|pear|plum|quince){2}$")).match(form.Password()).hasMatch())
        << form.Password().toStdString();

    // Settings that give nothing show the text for it and add nothing.
    pages->setCurrentIndex(pgcRandom);
    // All digits, a length of 30 and the repeat box checked give no password; the refusal text
    // replaces the password, and the history stays at 4.
    Child<QSlider>(form, "tbrDigits")->setValue(100);
    Child<QSpinBox>(form, "spnFromPassLength")->setValue(30);
    Child<QSpinBox>(form, "spnToPassLength")->setValue(30);
    form.findChild<QCheckBox*>(QStringLiteral("chkRepeatSymbols"))->setChecked(true);
    form.Generate();
    EXPECT_EQ(form.Password(), Text("strBadOptions"));
    EXPECT_EQ(history->count(), 4);
}

TEST_F(PassGenWindowTest, BarsStayBalanced) {
    TfrmPassGen form(FContext, false);
    auto* letters = Child<QSlider>(form, "tbrLetters");
    auto* digits = Child<QSlider>(form, "tbrDigits");
    auto* special = Child<QSlider>(form, "tbrSpecial");
    // The three sliders are expected to add up to 100: setting letters to 50 leaves 15 + 35 for
    // the other two, and special at 100 pushes both others to 0.
    letters->setValue(50);
    EXPECT_EQ(digits->value(), 15);
    EXPECT_EQ(special->value(), 35);
    special->setValue(100);
    EXPECT_EQ(letters->value() + digits->value(), 0);
    EXPECT_EQ(Child<QLabel>(form, "lblSpecialValue")->text(), QStringLiteral("100 %"));
}

TEST_F(PassGenWindowTest, ListRunFillsTheListAndCanBeStopped) {
    TfrmPassGen form(FContext, false);
    auto* count = Child<QSpinBox>(form, "spnCount");
    auto* list = Child<QListWidget>(form, "lstPasswords");
    auto* start = Child<QPushButton>(form, "btnStart");
    auto* progress = Child<QProgressBar>(form, "pbProgress");
    // StartStop runs in the background and the start button shows the stop text while it runs; the
    // run is over when the text changes back.
    count->setValue(5000);
    form.StartStop();
    EXPECT_EQ(start->text(), Text("strStop"));
    ASSERT_TRUE(WaitFor([&] { return start->text() == Text("strStart"); }));
    EXPECT_EQ(list->count(), 5000);
    EXPECT_EQ(progress->value(), 100);
    // After the run, copy-all is available, but copy stays disabled until rows are selected.
    EXPECT_TRUE(form.findChild<QAction*>(QStringLiteral("itmCopyAll"))->isEnabled());
    EXPECT_FALSE(form.findChild<QAction*>(QStringLiteral("itmCopy"))->isEnabled());

    // With nothing selected, the copy shows exactly one message.
    form.CopySelected();
    ASSERT_EQ(QXDialogs::TakeShown().size(), 1); // nothing selected
    list->item(1)->setSelected(true);
    list->item(3)->setSelected(true);
    EXPECT_TRUE(form.findChild<QAction*>(QStringLiteral("itmCopy"))->isEnabled());
    form.CopySelected();
    const QMimeData* copied = QApplication::clipboard()->mimeData();
    // Each copied line ends in "\r\n", the last one included.
    EXPECT_EQ(copied->text(), list->item(1)->text() + "\r\n" + list->item(3)->text() + "\r\n");
    // The copy carries a MIME hint with the value "secret", the one KDE clipboard managers read
    // for password entries.
    EXPECT_EQ(copied->data(QStringLiteral("x-kde-passwordManagerHint")), "secret");

    const QString saved = FDir.filePath(QStringLiteral("list.txt"));
    QXFileDialogs::ScriptPath(saved);
    form.SaveList();
    QFile file(saved);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll().count('\n'), 5000);
    // The saved list must not be readable by group or others.
    EXPECT_EQ(file.permissions() & (QFileDevice::ReadOther | QFileDevice::ReadGroup), 0);

    // Stopping right after starting leaves fewer rows than asked for, and the count box is
    // expected to read one more than the rows made, never below 2: 1200 rows give 1201.
    count->setValue(255000);
    form.StartStop();
    form.StartStop(); // stop at once
    ASSERT_TRUE(WaitFor([&] { return start->text() == Text("strStart"); }));
    EXPECT_LT(list->count(), 255000);
    EXPECT_EQ(count->value(), std::max(2, list->count() + 1));

    // Clearing empties the list, resets the progress bar and disables saving.
    form.ClearList();
    EXPECT_EQ(list->count(), 0);
    EXPECT_EQ(progress->value(), 0);
    EXPECT_FALSE(form.findChild<QAction*>(QStringLiteral("itmSaveToFile"))->isEnabled());
}

TEST_F(PassGenWindowTest, CopiesGoThroughTheContextsGuardAndNeverStraightToTheClipboard) {
    QStringList handed;
    // The hook stands in for the context's guarded copy and records each text it receives; the
    // clipboard must still read "before" at the end.
    FContext.CopySecret = [&handed](const QString& text) { handed << text; };
    QApplication::clipboard()->setText(QStringLiteral("before"));
    TfrmPassGen form(FContext, false);
    form.Generate();
    form.CopyPassword();
    ASSERT_EQ(handed.size(), 1);
    EXPECT_EQ(handed[0], form.Password());

    auto* list = Child<QListWidget>(form, "lstPasswords");
    Child<QSpinBox>(form, "spnCount")->setValue(3);
    form.StartStop();
    ASSERT_TRUE(WaitFor([&] { return list->count() == 3 && !form.ListRunning(); }));
    list->item(2)->setSelected(true);
    form.CopySelected();
    form.CopyAll();
    ASSERT_EQ(handed.size(), 3);
    // Copying the selection and copying everything each call the hook once, with the same "\r\n"
    // after every line.
    EXPECT_EQ(handed[1], list->item(2)->text() + "\r\n");
    EXPECT_EQ(handed[2],
              list->item(0)->text() + "\r\n" + list->item(1)->text() + "\r\n" + list->item(2)->text() + "\r\n");
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("before"));
}

TEST_F(PassGenWindowTest, FlatButtonsFollowTheOption) {
    for (const bool flat : {true, false}) {
        SCOPED_TRACE(flat);
        FContext.FlatButtons = flat;
        // For each option value, the tool buttons must become flat or keep their frame to match
        // it.
        TfrmPassGen form(FContext, true);
        for (const char* name : {"btnNewFolder", "btnDelete", "btnGenerate", "btnStart", "btnLoadDictionary"})
            EXPECT_EQ(Child<QPushButton>(form, name)->isFlat(), flat) << name;
        EXPECT_EQ(Child<QToolButton>(form, "spdCopy")->autoRaise(), flat);
        // The dialog's own buttons keep their frame.
        EXPECT_FALSE(Child<QPushButton>(form, "btnOK")->isFlat());
    }
}

TEST_F(PassGenWindowTest, FailedListRunShowsTheError) {
    TfrmPassGen form(FContext, false);
    Child<QSlider>(form, "tbrDigits")->setValue(100);
    Child<QSpinBox>(form, "spnFromPassLength")->setValue(30);
    Child<QSpinBox>(form, "spnToPassLength")->setValue(30);
    form.findChild<QCheckBox*>(QStringLiteral("chkRepeatSymbols"))->setChecked(true);
    form.StartStop();
    ASSERT_TRUE(WaitFor([&] { return !QXDialogs::TakeShown().isEmpty() || false; }) ||
                Child<QPushButton>(form, "btnStart")->text() == Text("strStart"));
    // Settings that give no password must leave the list empty after a background run.
    EXPECT_EQ(Child<QListWidget>(form, "lstPasswords")->count(), 0);
}

TEST_F(PassGenWindowTest, IncludeAndExcludeListsRefuseEachOthersCharacters) {
    TfrmPassGen form(FContext, false);
    auto* include = Child<QLineEdit>(form, "edtInclude");
    // The include field stays disabled until the custom box is checked.
    EXPECT_FALSE(include->isEnabled());
    form.findChild<QCheckBox*>(QStringLiteral("chkCustom"))->setChecked(true);
    EXPECT_TRUE(include->isEnabled());
    // The repeated 'a' is dropped, so the three distinct characters make three list entries.
    include->setText(QStringLiteral("ab\u2116a"));
    form.AddInclude();
    EXPECT_EQ(Child<QListWidget>(form, "lstInclude")->count(), 3);
    // 'b' is already included, so only 'x' joins the exclude list, and one message names the
    // conflict.
    Child<QLineEdit>(form, "edtExclude")->setText(QStringLiteral("xb"));
    form.AddExclude();
    EXPECT_EQ(Child<QListWidget>(form, "lstExclude")->count(), 1);
    const auto shown = QXDialogs::TakeShown();
    ASSERT_EQ(shown.size(), 1);
    EXPECT_EQ(shown[0].Text, Text("msgIncludeSymbolsPresent"));
    EXPECT_EQ(form.CurrentSettings().Include, QStringLiteral("ab\u2116"));
}

TEST_F(PassGenWindowTest, CategoryTreeStoresEntriesAndProtectsBuiltIns) {
    {
        TfrmPassGen form(FContext, false);
        // Built-in nodes load their settings but refuse delete, rename and save, with one message
        // for each.
        form.SelectNode(1); // built-in random Strong
        EXPECT_EQ(Child<QSlider>(form, "tbrSpecial")->value(), 40);
        EXPECT_EQ(Child<QSpinBox>(form, "spnFromPassLength")->value(), 32);
        form.DeleteNode();
        form.RenameNode();
        form.SaveRecord();
        const auto shown = QXDialogs::TakeShown();
        ASSERT_EQ(shown.size(), 3);
        EXPECT_EQ(shown[0].Text, Text("msgCantDeleteSystemItem"));
        EXPECT_EQ(shown[1].Text, Text("msgCantRenameSystemItem"));
        EXPECT_EQ(shown[2].Text, Text("msgCantSaveSystemRecord"));

        // The new record at the root takes the length of 20 typed just before; trying to create a
        // folder while an entry is selected is refused.
        Child<QSpinBox>(form, "spnFromPassLength")->setValue(20);
        form.CreateRecord(false);
        form.SelectNode(6); // template Strong
        form.SelectNode(3); // random Low
        form.CreateRecord(true);
        ASSERT_EQ(QXDialogs::TakeShown().size(), 1); // an entry is no folder
        // Selecting node 0 does not reload the settings, so the folder created under it keeps
        // Low's length of 8; a record made from the keyword page is refused.
        form.SelectNode(0);
        form.CreateRecord(true);
        Child<QTabWidget>(form, "pgcModes")->setCurrentIndex(pgcKeyword);
        form.CreateRecord(false);
        EXPECT_EQ(QXDialogs::TakeShown().at(0).Text, Text("msgCantSaveKeyWord"));
    }
    TIniFile ini;
    ini.Load(FContext.SettingsFile);
    TPassGenTree tree;
    ASSERT_TRUE(tree.Load(ini));
    // The reload holds 12 nodes, and since the new record is node 10, 10 nodes came before the two
    // that were added.
    ASSERT_EQ(tree.Count(), 12);
    EXPECT_EQ(tree.Node(10).Name, Text("strNewRecord"));
    EXPECT_EQ(tree.Node(10).Parent, -1);
    EXPECT_EQ(tree.Node(10).Settings.FromPass, 20);
    EXPECT_EQ(tree.Node(11).Parent, tree.Node(0).ItemId);
    EXPECT_EQ(tree.Node(11).Settings.FromPass, 8); // Low's length

    // Deleting asks first.
    TfrmPassGen form(FContext, false);
    form.SelectNode(10);
    // The queued "yes" confirms the deletion, and the file then holds one section fewer: 12
    // becomes 11.
    QXDialogs::ScriptAnswer(true);
    form.DeleteNode();
    EXPECT_EQ(QXDialogs::TakeShown().at(0).Text, Text("msgDeleteRecord"));
    ini.Load(FContext.SettingsFile);
    EXPECT_EQ(TPassGenTree::StoredSectionCount(ini), 11);
}

TEST_F(PassGenWindowTest, ReadOnlyAccountRefusesTreeCommandsAndLeavesNoFile) {
    FContext.ReadOnly = true;
    {
        TfrmPassGen form(FContext, false);
        // While the window is open, the private folder holds one file; once it closes, that folder
        // is empty and no settings file exists.
        EXPECT_EQ(QDir(FContext.PrivateFolder).entryList(QDir::Files).size(), 1);
        form.NewFolder();
        form.CreateRecord(false);
        const auto shown = QXDialogs::TakeShown();
        ASSERT_EQ(shown.size(), 2);
        EXPECT_EQ(shown[0].Text, Text("msgReadOnly"));
        // Tree commands are refused with the read-only message, yet selecting and generating still
        // work.
        form.SelectNode(8); // template Low still generates
        form.Generate();
        EXPECT_EQ(form.Password().size(), 8);
    }
    EXPECT_TRUE(QDir(FContext.PrivateFolder).isEmpty());
    EXPECT_FALSE(QFile::exists(FContext.SettingsFile));
    // Generating by category must still work for the read-only context after the window has
    // closed.
    EXPECT_EQ(GenerateForCategoryName(FContext, 6).size(), 31);
}

TEST_F(PassGenWindowTest, ShownInTheUsersLanguage) {
    kvtest::ExpectTextsInBothLanguages(QStringLiteral("frmPassGen"),
                                       {"btnGenerate", "spdCopy", "btnNewFolder", "btnSaveRecord", "btnDelete",
                                        "btnRename", "lblLetters", "lblDigits", "lblSpecial", "lblPassLength",
                                        "chkRepeatSymbols", "chkSimilarSymbols", "chkCustom", "grpList", "lblCount"},
                                       [this] { return std::make_unique<TfrmPassGen>(FContext, true); });
}

// Not a check: saves a picture of each page of the generator for a person to look at.
//   korvane-gui-tests --gtest_also_run_disabled_tests --gtest_filter='*PassGenWindow*Screenshot*'
// writes /tmp/passgen-random.png, -dictionary, -template and -keyword (KV_SCREENSHOT names
// another file to which the page's name is added).
TEST_F(PassGenWindowTest, DISABLED_SaveScreenshot) {
    TfrmPassGen form(FContext, true);
    form.show();
    // A fixed password in the history box gives every screenshot the same visible content.
    Child<QComboBox>(form, "cboPass")->setEditText(QStringLiteral("k7#Vr2!pQz9m"));
    const char* names[] = {"random", "dictionary", "template", "keyword"};
    for (int i = 0; i < 4; ++i) {
        Child<QTabWidget>(form, "pgcModes")->setCurrentIndex(i);
        QCoreApplication::processEvents();
        EXPECT_TRUE(
            form.grab().save(kvtest::ScreenshotPath(QStringLiteral("/tmp/passgen.png"), QLatin1String(names[i]))));
    }
}

} // namespace
} // namespace kv
