#include "gui/editors/EditorsFixture.h"
#include "gui/search/AdvancedSearchWindow.h"
#include "gui/search/FindDialog.h"
#include "gui/search/QuickSearchBox.h"

#include "core/settings/IniFile.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>

namespace kv {
namespace {

// A group "Mail" (Login, Password, URL, Notes, Host) with the records "Alpha", "Beta" and
// "Data", and a search context over it.
class SearchWindowsTest : public EditorsFixture {
protected:
    SearchWindowsTest() : Searching{Tree, Search, Settings, [this] { ++SettingsWrites; }, false, {}, {}, {}, {}} {
        Mail =
            Group("Mail",
                  {{"Login", ftLogin}, {"Password", ftPassword}, {"URL", ftURL}, {"Notes", ftText}, {"Host", ftText}});
        Alpha = Record(Mail, "Alpha", {"alice", "pw", "http://xKEYx", "", "key two"});
        Beta = Record(Mail, "Beta", {"bob", "key"});
        Data = Record(Mail, "Data", {"dora"});
        Searching.Focused = [this] { return Focused; };
        Searching.Now = [this] { return Now; };
    }

    // Runs "Find..." with the dialog driven by `drive`.
    TFindResult RunFind(std::function<void(TfrmSearch*)> drive) {
        OnModal<TfrmSearch>(std::move(drive));
        return RunFindDialog(Searching);
    }

    TTreeSearch Search{Tree};
    TIniFile Settings;
    TSearchContext Searching;
    int SettingsWrites = 0;
    TNodeId Focused = kNoNode;
    TNodeId Mail = kNoNode, Alpha = kNoNode, Beta = kNoNode, Data = kNoNode;
};

TEST_F(SearchWindowsTest, FindDialogOptionsComeFromAndGoBackToTheSettings) {
    for (const bool readOnly : {false, true}) {
        Settings = TIniFile();
        Settings.WriteBool("Search", "SearchInGroupsFolderRecordsNames", false);
        Settings.WriteBool("Search", "WholeStringOnly", true);
        Searching.ReadOnly = readOnly;
        Searching.LastText = "bob";
        SettingsWrites = 0;
        bool started = false;
        const TFindResult result = RunFind([&](TfrmSearch* dialog) {
            // Whole string ticked: the box starts with the previous text.
            started = !dialog->chkNames->isChecked() && dialog->chkFieldNames->isChecked() &&
                      dialog->chkFieldValues->isChecked() && dialog->chkWholeString->isChecked() &&
                      dialog->edtFindWhat->text() == "bob" && dialog->btnSearch->isEnabled();
            dialog->chkFieldNames->setChecked(false);
            dialog->edtFindWhat->setText("KEY");
            dialog->btnSearch->click();
        });
        EXPECT_TRUE(started);
        // Whole string, values only: Beta's "key", not Alpha's "xKEYx".
        EXPECT_EQ(result.Item, Beta);
        EXPECT_EQ(result.FieldName, "Password");
        EXPECT_EQ(Searching.LastText, "KEY");
        EXPECT_FALSE(Searching.LastSettings.InFieldNames);
        EXPECT_EQ(SettingsWrites, readOnly ? 0 : 1);
        EXPECT_EQ(Settings.ReadBool("Search", "SearchInFieldNames", true), readOnly);
        EXPECT_TRUE(Settings.ReadBool("Search", "WholeStringOnly", false));
    }
    // Without whole-string matching the box starts empty, and Search waits for a text.
    Settings = TIniFile();
    bool emptyStart = false;
    RunFind([&](TfrmSearch* dialog) {
        emptyStart = dialog->edtFindWhat->text().isEmpty() && !dialog->btnSearch->isEnabled();
        dialog->reject();
    });
    EXPECT_TRUE(emptyStart);
}

TEST_F(SearchWindowsTest, NothingToLookAtIsRefusedAndTheDialogStays) {
    bool stayed = false;
    const TFindResult result = RunFind([&](TfrmSearch* dialog) {
        dialog->edtFindWhat->setText("a");
        dialog->chkNames->setChecked(false);
        dialog->chkFieldNames->setChecked(false);
        dialog->chkFieldValues->setChecked(false);
        dialog->btnSearch->click();
        stayed = dialog->isVisible();
        dialog->btnCancel->click();
    });
    EXPECT_TRUE(stayed);
    EXPECT_FALSE(result.Found());
    EXPECT_EQ(ShownTexts(), QStringList{GetText("frmSearch", "msgCanNotSearch")});
    EXPECT_EQ(SettingsWrites, 0);
}

TEST_F(SearchWindowsTest, FindThenFindNextWalkFieldsThenRecordsToTheEnd) {
    const TFindResult first = RunFind([](TfrmSearch* dialog) {
        dialog->edtFindWhat->setText("key");
        dialog->btnSearch->click();
    });
    EXPECT_EQ(first.Item, Alpha);
    EXPECT_EQ(first.FieldName, "URL");
    // From the focused item: its later fields first, then the following records from field 0.
    struct TStep {
        TNodeId Focused;
        TNodeId Item;
        QByteArray Field;
    } const steps[] = {{Alpha, Alpha, "Host"}, {Alpha, Beta, "Password"}, {Beta, kNoNode, {}}};
    for (const TStep& step : steps) {
        Focused = step.Focused;
        const TFindResult next = FindNext(Searching);
        EXPECT_EQ(next.Item, step.Item);
        EXPECT_EQ(next.FieldName, step.Field);
    }
    EXPECT_EQ(ShownTexts(), QStringList{GetText("frmSearch", "msgSearchFinished")});
    // A name match at the focused item does not count for "Find next".
    Searching.LastText = "Data";
    Focused = Data;
    Search.ResetPosition();
    EXPECT_FALSE(FindNext(Searching).Found());
    EXPECT_EQ(ShownTexts().size(), 1);
}

TEST_F(SearchWindowsTest, AdvancedSearchListsMatchesAndReportsAGoneItem) {
    Settings.WriteBool("AdvancedSearch", "SearchInFieldNames", false);
    Settings.WriteBool("AdvancedSearch", "SearchInFieldValues", false);
    TfrmAdvancedSearch window(Searching);
    window.ItemIcon = [](TNodeId) { return QIcon(); };
    std::vector<TNodeId> chosen;
    window.OnGoToItem = [&](TNodeId id) { chosen.push_back(id); };
    window.show();
    EXPECT_TRUE(window.rbEntireAccount->isChecked());
    EXPECT_FALSE(window.chkFieldNames->isChecked());
    EXPECT_FALSE(window.dtpChangedAfter->isEnabled());
    EXPECT_FALSE(window.btnStart->isEnabled());

    window.edtText->setText("*ta");
    window.btnStart->click();
    EXPECT_EQ(window.Results(), (std::vector<TNodeId>{Beta, Data}));
    EXPECT_EQ(window.lvResults->item(1)->text(), "Data");
    EXPECT_TRUE(Settings.ReadBool("AdvancedSearch", "SearchEntireAccount", false));

    window.GoTo(1);
    EXPECT_EQ(chosen, std::vector<TNodeId>{Data});
    ASSERT_TRUE(Ops.DeleteBesideTrash(Beta).Done());
    window.GoTo(0);
    EXPECT_EQ(chosen.size(), 1u);
    EXPECT_EQ(ShownTexts(), QStringList{GetText("frmAdvancedSearch", "msgItemNotExists")});

    // Nothing found, a broken mask, and "Current group" without a focused item.
    struct TCase {
        QString Text;
        bool CurrentGroup;
        QString Shown; // empty: the matcher's own error
    } const cases[] = {
        {"zz*", false, GetText("frmAdvancedSearch", "msgNoMatchesFound")},
        {"[ab", false, {}},
        {"a*", true, GetText("frmAdvancedSearch", "msgNoItemsSelectedInTreeView")},
    };
    for (const TCase& c : cases) {
        window.edtText->setText(c.Text);
        (c.CurrentGroup ? window.rbCurrentGroup : window.rbEntireAccount)->setChecked(true);
        window.btnStart->click();
        EXPECT_TRUE(window.Results().empty()) << c.Text.toStdString();
        const QList<QXDialogs::TShownDialog> shown = QXDialogs::TakeShown();
        ASSERT_EQ(shown.size(), 1) << c.Text.toStdString();
        if (!c.Shown.isEmpty())
            EXPECT_EQ(shown[0].Text, c.Shown);
        else
            EXPECT_EQ(shown[0].Kind, QXDialogs::TDialogKind::dkError);
    }
}

TEST_F(SearchWindowsTest, BothWindowsAreShownInTheUsersLanguage) {
    kvtest::ExpectTextsInBothLanguages("frmSearch",
                                       {"lblFindWhat", "gbLookAt", "chkNames", "chkFieldNames", "chkFieldValues",
                                        "chkWholeString", "btnSearch", "btnCancel"},
                                       [] { return std::make_unique<TfrmSearch>(TFindDialogSettings{}, QString()); });
    kvtest::ExpectTextsInBothLanguages("frmAdvancedSearch",
                                       {"lblText", "gbScope", "rbEntireAccount", "rbCurrentGroup", "gbOptions",
                                        "chkNames", "chkFieldNames", "chkFieldValues", "chkExpired", "chkChangedAfter",
                                        "btnStart", "lblResults"},
                                       [this] { return std::make_unique<TfrmAdvancedSearch>(Searching); });
}

// Not a check: saves pictures of "Find..." and of the advanced search with two results for a
// person to look at.
//   korvane-gui-tests --gtest_also_run_disabled_tests --gtest_filter='*SearchWindows*Screenshot*'
// writes /tmp/search-find.png and /tmp/search-find-advanced.png (KV_SCREENSHOT names another file
// for the first; the second gets "-advanced" added).
TEST_F(SearchWindowsTest, DISABLED_SaveScreenshot) {
    const QString path = QStringLiteral("/tmp/search-find.png");
    TfrmSearch dialog(TFindDialogSettings{}, QString());
    dialog.show();
    EXPECT_TRUE(dialog.grab().save(kvtest::ScreenshotPath(path)));

    TfrmAdvancedSearch window(Searching);
    window.ItemIcon = [](TNodeId) { return QIcon(); };
    window.show();
    window.edtText->setText("*ta");
    window.btnStart->click();
    EXPECT_TRUE(window.grab().save(kvtest::ScreenshotPath(path, QStringLiteral("advanced"))));
}

TEST_F(SearchWindowsTest, QuickSearchWrapsOnTypingButNotOnUpAndDown) {
    // Opened at Data: "a" wraps round to Alpha.
    TfrmQuickSearch box(Tree, Data, "Search:", QString());
    std::vector<TNodeId> focused;
    bool closed = false;
    box.OnFocusItem = [&](TNodeId id) { focused.push_back(id); };
    box.OnClosed = [&] { closed = true; };
    QTest::keyClicks(box.edtText, "a");
    EXPECT_EQ(focused, std::vector<TNodeId>{Alpha});
    // Down from Alpha finds nothing further ("Beta" does not begin with "a"); Up neither.
    QTest::keyClick(box.edtText, Qt::Key_Down);
    QTest::keyClick(box.edtText, Qt::Key_Up);
    EXPECT_EQ(focused.size(), 1u);
    box.edtText->setText("d");
    EXPECT_EQ(focused.back(), Data);
    QTest::keyClick(box.edtText, Qt::Key_Up);
    EXPECT_EQ(focused.back(), Data);
    // A typed key wraps again; Escape goes back to the item focused when the box opened.
    box.edtText->selectAll();
    QTest::keyClicks(box.edtText, "b");
    EXPECT_EQ(focused.back(), Beta);
    QTest::keyClick(box.edtText, Qt::Key_Escape);
    EXPECT_EQ(focused.back(), Data);
    EXPECT_TRUE(closed);
}

} // namespace
} // namespace kv
