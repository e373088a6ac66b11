/*
 * Tests the dialog that Drop opens to map a record's fields onto a target group whose fields
 * differ. The fixture's two four-field groups share Login and Password, so only Notes and Extra
 * need a choice, giving two rows, with Choice(0) for Notes and Choice(1) for Extra. The tests
 * cover cancelling, chosen links with a field added to the target, the warning when the target has
 * no room for more fields, and translated texts.
 */
#include "gui/editors/GroupsLinksDialog.h"

#include "gui/editors/EditorsFixture.h"

#include <QComboBox>
#include <QPushButton>

namespace kv {
namespace {

QString LinksText(const char* key) {
    return GetText(QLatin1String(kLinksEditorSection), QLatin1String(key));
}

class GroupsLinksDialogTest : public EditorsFixture {
protected:
    GroupsLinksDialogTest() {
        FSource = Group("Source", {{"Login", ftLogin}, {"Password", ftPassword}, {"Notes", ftText}, {"Extra", ftText}});
        FTarget =
            Group("Target", {{"Login", ftLogin}, {"Password", ftPassword}, {"Comment", ftText}, {"Memo", ftText}});
        // One record in Source with a value in every field, so each value can be traced after the
        // move.
        FRecord = Record(FSource, "r", {"user", "pw", "a note", "more"});
    }
    TNodeId FSource = kNoNode;
    TNodeId FTarget = kNoNode;
    TNodeId FRecord = kNoNode;
};

TEST_F(GroupsLinksDialogTest, CancelChangesNothing) {
    OnModal<TfrmGroupsLinksEditor>([](TfrmGroupsLinksEditor* dialog) {
        EXPECT_EQ(dialog->RowCount(), 2);
        dialog->btnCancel->click();
    });
    // A cancelled dialog leaves the record in place and the target's four fields unchanged.
    const TTreeResult result = Ops.Drop(FRecord, FTarget, false);
    EXPECT_FALSE(result.Done());
    EXPECT_TRUE(Tree.IsValid(FRecord));
    EXPECT_EQ(Tree.ChildCount(FTarget), 1); // its trash
    EXPECT_EQ(Tree.GroupFields(FTarget).Count(), 4);
}

TEST_F(GroupsLinksDialogTest, MoveWithChosenLinksAndAddedFields) {
    OnModal<TfrmGroupsLinksEditor>([](TfrmGroupsLinksEditor* dialog) {
        // "Notes" goes into "Memo", "Extra" becomes a new field.
        QComboBox* notes = dialog->Choice(0);
        // Memo is chosen for Notes, then Add all sets every row to lnAdd, overriding that choice.
        notes->setCurrentIndex(notes->findText(QStringLiteral("Memo")));
        dialog->btnAddAll->click();
        EXPECT_EQ(notes->currentData().toInt(), int(lnAdd));
        notes->setCurrentIndex(notes->findText(QStringLiteral("Memo")));
        // Taking the field another row holds moves that row on.
        QComboBox* extra = dialog->Choice(1);
        // Extra takes Memo, which Notes held, so Notes moves on to the next free field, Comment.
        extra->setCurrentIndex(extra->findText(QStringLiteral("Memo")));
        EXPECT_EQ(notes->currentText(), QStringLiteral("Comment"));
        // Extra goes back to becoming a new field and Notes takes Memo again, the final mapping.
        extra->setCurrentIndex(extra->findData(int(lnAdd)));
        notes->setCurrentIndex(notes->findText(QStringLiteral("Memo")));
        dialog->btnOK->click();
    });
    const TTreeResult result = Ops.Drop(FRecord, FTarget, false);
    ASSERT_TRUE(result.Done()) << result.Refusal.toStdString();
    // The move leaves the original record node invalid.
    EXPECT_FALSE(Tree.IsValid(FRecord));
    const TGroupFields fields = Tree.GroupFields(FTarget);
    ASSERT_EQ(fields.Count(), 5);
    EXPECT_EQ(fields.Names[4], QByteArray("Extra"));
    const TNodeId moved = Tree.Child(FTarget, 0);
    // Login and Password match by name, Comment gets nothing, Memo receives "a note", and the new
    // fifth field, Extra, receives "more".
    const QList<QByteArray> expected = {"user", "pw", "", "a note", "more"};
    for (int i = 0; i < expected.size(); ++i)
        EXPECT_EQ(Tree.FieldValue(moved, i), expected[i]) << i;
}

TEST_F(GroupsLinksDialogTest, TwentyFieldWarningOpensTheDialogAgain) {
    TPasswordEntry full = *Tree.Entry(FTarget);
    // Fills the target up to kMaxFields fields, so any added field would go past the limit.
    for (int i = 4; i < kMaxFields; ++i) {
        full.Fields[size_t(i)] = "F" + QByteArray::number(i);
        full.FieldTypes[size_t(i)] = ftText;
    }
    Tree.SetEntry(FTarget, full);
    int shown = 0;
    // Held in a std::function so it can re-arm itself for the dialog's second showing. The first
    // showing picks Add all, which triggers the warning and reopens the dialog; the second
    // excludes every unmatched field.
    std::function<void(TfrmGroupsLinksEditor*)> answer = [&](TfrmGroupsLinksEditor* dialog) {
        ++shown;
        if (shown == 1) {
            OnModal<TfrmGroupsLinksEditor>(answer);
            dialog->btnAddAll->click();
            dialog->btnOK->click();
        } else {
            dialog->btnExcludeAll->click();
            dialog->btnOK->click();
        }
    };
    OnModal<TfrmGroupsLinksEditor>(answer);
    const TTreeResult result = Ops.Drop(FRecord, FTarget, true);
    ASSERT_TRUE(result.Done()) << result.Refusal.toStdString();
    EXPECT_EQ(shown, 2);
    EXPECT_EQ(ShownTexts(), QStringList{LinksText("strWarningTheRecordCantToContentMoreThan20Fields")});
    // The source record still exists, and the target stays at kMaxFields because the excluded
    // fields added nothing.
    EXPECT_TRUE(Tree.IsValid(FRecord));
    EXPECT_EQ(Tree.GroupFields(FTarget).Count(), kMaxFields);
}

TEST_F(GroupsLinksDialogTest, ShownInTheUsersLanguage) {
    // Links built from the record and the target, as Drop would present them.
    const TFieldsLinks links = MakeFieldsLinks(Tree, FRecord, FTarget);
    const TGroupFields destination = Tree.GroupFields(FTarget);
    kvtest::ExpectTextsInBothLanguages(QLatin1String(kLinksEditorSection),
                                       {"lblMessage", "btnAddAll", "btnExcludeAll", "btnOK", "btnCancel"},
                                       [&] { return std::make_unique<TfrmGroupsLinksEditor>(links, destination); });
}

// Not a check: saves a picture of the links dialog for a person to look at.
//   korvane-gui-tests --gtest_also_run_disabled_tests --gtest_filter='*GroupsLinksDialog*Screenshot*'
// writes /tmp/editors-links.png (KV_SCREENSHOT names another file).
TEST_F(GroupsLinksDialogTest, DISABLED_SaveScreenshot) {
    TFieldsLinks links = MakeFieldsLinks(Tree, FRecord, FTarget);
    const TGroupFields destination = Tree.GroupFields(FTarget);
    // Each pending row gets its first available choice and is marked InDialog, so the picture
    // shows filled combos.
    for (const int s : links.PendingRows()) {
        links.Source[size_t(s)].Link = LinkChoices(links, destination, s).front();
        links.Source[size_t(s)].InDialog = true;
    }
    TfrmGroupsLinksEditor dialog(links, destination);
    dialog.show();
    EXPECT_TRUE(dialog.grab().save(kvtest::ScreenshotPath(QStringLiteral("/tmp/editors-links.png"))));
}

} // namespace
} // namespace kv
