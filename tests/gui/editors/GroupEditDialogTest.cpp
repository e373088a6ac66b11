/*
 * Tests the group editor. Field-name rules are checked through the field dialog's check callback,
 * followed by the order of OK refusals and the keyboard shortcuts. Further tests cover field edits
 * carried to existing records, templates and default values for a new group, keeping a disabled
 * auto-fill script, and translated texts. RunEditGroup and RunAddGroup open their dialogs with
 * exec(), so each test arms OnModal first and nests further OnModal calls for the field and
 * default-value dialogs those open. QXDialogs::ScriptAnswer is set before each question to choose
 * yes or no and any typed text.
 */
#include "gui/editors/GroupEditDialog.h"

#include "core/tree/GroupTemplates.h"
#include "gui/editors/FieldEditDialog.h"
#include "gui/editors/RecordEditDialog.h"
#include "gui/editors/EditorsFixture.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTest>
#include <QTreeWidget>

namespace kv {
namespace {

// Reads the message from the group editor's text section, so expectations follow the loaded
// language.
QString EditorText(const char* key) {
    return GetText(QLatin1String(kGroupEditorSection), QLatin1String(key));
}

class GroupEditDialogTest : public EditorsFixture {};

TEST_F(GroupEditDialogTest, FieldEditorRefusesWhatTheGroupRulesForbid) {
    // The built-in default template is marked as a group before the editor is built over it.
    TPasswordEntry entry = TGroupTemplates::BuiltInDefault();
    entry.Kind = nkGroup;
    TGroupEditor editor(entry, true);
    // One case per rule: a blank name, a case-insensitive duplicate of the first field (its
    // upper-cased name), a backslash, a second login-type field, and a valid IP-address field that
    // must be accepted.
    struct TCase {
        QString Name;
        int Type;
        const char* Key; // nullptr: accepted
    } const cases[] = {
        {"", ftText, "msgFieldNameCanNotBeBlank"},
        {QString::fromUtf8(entry.Fields[0]).toUpper(), ftText, "msgFieldAlreadyExists"},
        {"a\\b", ftText, "msgIncorrectFieldName"},
        {"Second login", ftLogin, "msgUniqueTypeAlreadyExists"},
        {"Host", ftIPAddress, nullptr},
    };
    for (const TCase& c : cases) {
        // The only link from the field dialog to the group's rules is this callback, which hands
        // the name and type to the editor's CheckField.
        TfrmEditField dialog(QByteArray(), ftText, true, [&](const QByteArray& name, std::uint8_t type) {
            return editor.CheckField(-1, name, type);
        });
        dialog.show();
        Activate(&dialog);
        dialog.edtFieldName->setText(c.Name);
        // The combo index is set straight from the type value, which relies on the combo listing
        // types in type order.
        dialog.cbbFieldType->setCurrentIndex(c.Type);
        // Ctrl+Return acts as OK in the field dialog.
        QTest::keyClick(dialog.edtFieldName, Qt::Key_Return, Qt::ControlModifier);
        const QStringList shown = ShownTexts();
        if (c.Key) {
            EXPECT_EQ(shown, QStringList{EditorText(c.Key)}) << c.Key;
            // A refused field leaves the dialog open for another try.
            EXPECT_TRUE(dialog.isVisible());
        } else {
            EXPECT_TRUE(shown.isEmpty());
            EXPECT_EQ(dialog.result(), QDialog::Accepted);
            EXPECT_EQ(dialog.FieldType(), ftIPAddress);
        }
    }
    // The name box takes 50 characters, counted as characters.
    TfrmEditField dialog(QByteArray(), ftText, true, {});
    // Sixty é characters take two UTF-8 bytes each, and the box keeps 50 of them, not 25, because
    // the cap counts characters.
    dialog.edtFieldName->setText(QString(60, QChar(0x00E9)));
    EXPECT_EQ(dialog.edtFieldName->text().size(), 50);
}

TEST_F(GroupEditDialogTest, OkRefusalsComeInTheirOrder) {
    // A group named Mail already exists, so the later name MAIL shows that the duplicate check
    // ignores case.
    const TNodeId other = Group("Mail", {{"Login", ftLogin}});
    (void)other;
    TPasswordEntry entry = TGroupTemplates::BuiltInDefault();
    entry.Kind = nkGroup;
    TGroupEditor editor(entry, true);
    TfrmEditGroups dialog(Context, editor, kNoNode);
    dialog.show();
    Activate(&dialog);
    // Ctrl+Enter presses OK from anywhere, the comment page included.
    dialog.pgcEditGroups->setCurrentIndex(2);
    dialog.memComment->setFocus();
    QTest::keyClick(dialog.memComment, Qt::Key_Return, Qt::ControlModifier);
    EXPECT_EQ(ShownTexts(), QStringList{EditorText("msgGroupNameMustBeAtLeastOneCharacter")});
    // The Ctrl+Return that pressed OK put no line break into the comment.
    EXPECT_TRUE(dialog.memComment->toPlainText().isEmpty());
    dialog.edtGroupName->setText(QStringLiteral("Web\\sites"));
    QTest::mouseClick(dialog.btnOK, Qt::LeftButton);
    EXPECT_EQ(ShownTexts(), QStringList{EditorText("msgIncorrectGroupName")});
    dialog.edtGroupName->setText(QStringLiteral("MAIL"));
    QTest::mouseClick(dialog.btnOK, Qt::LeftButton);
    EXPECT_EQ(ShownTexts(), QStringList{EditorText("msgErrGroupAlreadyExists")});
    // Delete removes fields from the list, not from the name box.
    dialog.lvwFields->setFocus();
    // The built-in default holds two fields, so two Delete presses on the list empty it while the
    // name box stays untouched.
    dialog.SetCurrentField(0);
    QTest::keyClick(dialog.lvwFields, Qt::Key_Delete);
    QTest::keyClick(dialog.lvwFields, Qt::Key_Delete);
    EXPECT_EQ(editor.FieldCount(), 0);
    dialog.edtGroupName->setText(QStringLiteral("Web"));
    QTest::mouseClick(dialog.btnOK, Qt::LeftButton);
    // With a valid, unique name but no fields left, the last refusal is
    // msgYouMustSpecifyOneTypeAtLeast.
    EXPECT_EQ(ShownTexts(), QStringList{EditorText("msgYouMustSpecifyOneTypeAtLeast")});
    EXPECT_TRUE(dialog.isVisible());
    // Escape in the comment cancels the editor.
    dialog.memComment->setFocus();
    QTest::keyClick(dialog.memComment, Qt::Key_Escape);
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
    EXPECT_FALSE(dialog.isVisible());
}

TEST_F(GroupEditDialogTest, EditingFieldsCarriesTheChangesToTheRecords) {
    const TNodeId group = Group(
        "Sites",
        {{"Login", ftLogin}, {"Password", ftPassword}, {"Notes", ftText}, {"Host", ftIPAddress}, {"Extra", ftText}});
    const TNodeId a = Record(group, "a", {"alice", "pw1", "note a", "10.0.0.1", "x a"});
    const TNodeId b = Record(group, "b", {"bob", "pw2", "note b", "10.0.0.2", "x b"});

    // Remove "Notes", move "Extra" up, add "Port" (Text), change "Host" to Text; the data-loss
    // question is answered no once (the editor stays open), then yes.
    OnModal<TfrmEditGroups>([](TfrmEditGroups* dialog) {
        // The fields start as Login, Password, Notes, Host, Extra. Removing index 2 gives Login,
        // Password, Host, Extra; Ctrl+Up on index 3 gives Login, Password, Extra, Host; Insert
        // appends Port; Ctrl+E on index 3 turns Host into a text field.
        dialog->SetCurrentField(2);
        dialog->RemoveField();
        dialog->SetCurrentField(3);
        QTest::keyClick(dialog->lvwFields, Qt::Key_Up, Qt::ControlModifier);
        // Armed before the Insert key because the field dialog that key opens blocks in exec().
        OnModal<TfrmEditField>([](TfrmEditField* field) {
            field->edtFieldName->setText(QStringLiteral("Port"));
            field->cbbFieldType->setCurrentIndex(ftText);
            field->btnOK->click();
        });
        QTest::keyClick(dialog->lvwFields, Qt::Key_Insert);
        // Focus goes back to the group editor after the nested dialog closes, so the next key
        // reaches its list.
        Activate(dialog);
        dialog->SetCurrentField(3);
        OnModal<TfrmEditField>([](TfrmEditField* field) {
            field->cbbFieldType->setCurrentIndex(ftText);
            field->btnOK->click();
        });
        QTest::keyClick(dialog->lvwFields, Qt::Key_E, Qt::ControlModifier);
        Activate(dialog);
        // The first OK meets the data-loss question answered no and the editor stays open; the
        // second OK answers yes and closes it.
        QXDialogs::ScriptAnswer(false);
        dialog->btnOK->click();
        EXPECT_TRUE(dialog->isVisible());
        QXDialogs::ScriptAnswer(true);
        dialog->btnOK->click();
    });
    const TTreeResult result = RunEditGroup(Context, nullptr, group);
    ASSERT_TRUE(result.Done()) << result.Refusal.toStdString();
    const QStringList shown = ShownTexts();
    // The data-loss text appears once per OK press, two in all.
    EXPECT_EQ(shown.count(EditorText("msgDataLostAtt")), 2);

    const TGroupFields fields = Tree.GroupFields(group);
    EXPECT_EQ(fields.Count(), 5);
    EXPECT_EQ(fields.Names[2], QByteArray("Extra"));
    EXPECT_EQ(fields.Names[3], QByteArray("Host"));
    EXPECT_EQ(fields.Types[3], ftText);
    EXPECT_EQ(fields.Names[4], QByteArray("Port"));
    const struct {
        TNodeId Record;
        QList<QByteArray> Values;
    } expected[] = {{a, {"alice", "pw1", "x a", "10.0.0.1", ""}}, {b, {"bob", "pw2", "x b", "10.0.0.2", ""}}};
    for (const auto& e : expected) {
        for (int i = 0; i < e.Values.size(); ++i)
            EXPECT_EQ(Tree.FieldValue(e.Record, i), e.Values[i]) << i;
    }
}

TEST_F(GroupEditDialogTest, NewGroupWithTemplatesAndDefaults) {
    const QString templates = FFolders.Data + QStringLiteral("Templates/");
    OnModal<TfrmEditGroups>([&](TfrmEditGroups* dialog) {
        // Save as a new template: a refused name, then a good one.
        QXDialogs::ScriptAnswer(true, QStringLiteral("  "));
        dialog->SaveAsNewTemplate();
        EXPECT_EQ(ShownTexts().last(), EditorText("msgInvalidTemplateName"));
        OnModal<TfrmEditField>([](TfrmEditField* field) {
            field->edtFieldName->setText(QStringLiteral("Server"));
            field->cbbFieldType->setCurrentIndex(ftURL);
            field->btnOK->click();
        });
        // Adds a third field, Server, of URL type, to the two built-in ones.
        dialog->AddField();
        QXDialogs::ScriptAnswer(true, QStringLiteral("Web site"));
        dialog->SaveAsNewTemplate();
        // The template is saved as its name plus .gtm in Data/Templates.
        EXPECT_TRUE(QFile::exists(templates + QStringLiteral("Web site.gtm")));
        // Saving over it asks first; the template becomes the default.
        QXDialogs::ScriptAnswer(false);
        // Saving under an existing name asks first. The answer here is no, and the shown text
        // names the template.
        dialog->SaveTemplate(QStringLiteral("Web site"));
        EXPECT_EQ(ShownTexts().last(), EditorText("msgTemplateAlreadyExists").arg(QStringLiteral("Web site")));
        // Saving under DefaultTemplateName makes these fields the starting point for the next new
        // group.
        dialog->SaveTemplate(TGroupTemplates::DefaultTemplateName);
        // Back to the built-in fields, then the saved template again.
        dialog->RemoveField();
        dialog->LoadTemplate(QStringLiteral("Web site"));
        // Three rows: the two built-in fields plus Server.
        EXPECT_EQ(dialog->lvwFields->topLevelItemCount(), 3);
        // The default values page: a default login and an expiry period.
        OnModal<TfrmEditRecord>([](TfrmEditRecord* defaults) {
            // The default-values editor is the record editor with its record-name box hidden. Row
            // 0 sets a default login, and the expiry is a 90-day period.
            EXPECT_FALSE(defaults->edtRecordName->isVisible());
            defaults->Row(0).Edit->setText(QStringLiteral("admin"));
            defaults->rbExpirePeriod->setChecked(true);
            defaults->spnExpirePeriod->setValue(90);
            defaults->btnOK->click();
        });
        dialog->btnSetDefaultValues->click();
        // The info label ends with the number of fields that have a default, here 1.
        EXPECT_TRUE(dialog->lblDefaultValuesInfo->text().endsWith(QLatin1String(" 1")));
        EXPECT_TRUE(dialog->lblExpireInfo->text().contains(QLatin1String("90")));
        dialog->edtGroupName->setText(QStringLiteral("Servers"));
        dialog->btnOK->click();
    });
    const TTreeResult result = RunAddGroup(Context, nullptr);
    ASSERT_TRUE(result.Done()) << result.Refusal.toStdString();
    const TUnmaskedEntry group = Tree.Entry(result.Focus);
    EXPECT_EQ(group->Name, QByteArray("Servers"));
    EXPECT_EQ(group->Flag, 1);
    EXPECT_EQ(group->Fields[2], QByteArray("Server"));
    EXPECT_EQ(group->DefaultValues[0], QByteArray("admin"));
    EXPECT_EQ(group->ExpirePeriod, 90);
    // A new group gets a non-empty auto-fill script.
    EXPECT_FALSE(group->AutoFill.Script.isEmpty());

    // The next new group starts from the saved default template; resetting brings back the
    // built-in one.
    OnModal<TfrmEditGroups>([](TfrmEditGroups* dialog) {
        // Three fields show that the new group started from the saved default template.
        EXPECT_EQ(dialog->lvwFields->topLevelItemCount(), 3);
        QXDialogs::ScriptAnswer(true);
        // Resetting asks first; the yes answer removes the default template file, which is checked
        // after the cancel.
        dialog->ResetDefaultTemplate();
        dialog->btnCancel->click();
    });
    // Cancelling the new-group dialog makes RunAddGroup report Abandoned.
    EXPECT_TRUE(RunAddGroup(Context, nullptr).Abandoned);
    EXPECT_FALSE(TGroupTemplates(templates).Exists(TGroupTemplates::DefaultTemplateName));
}

// A disabled default auto-fill keeps its sequence when only the default values are edited.
TEST_F(GroupEditDialogTest, EditingDefaultsKeepsTheDisabledScript) {
    const TNodeId group = Group("Mail", {{"Login", ftLogin}, {"Password", ftPassword}});
    // The entry is written straight to the tree, bypassing the editor, with wildcards on and a
    // script but the auto-fill type left as TAutoFillOptions sets it.
    TPasswordEntry entry = *Tree.Entry(group);
    entry.AutoFill = TAutoFillOptions();
    entry.AutoFill.UseWildcards = true;
    entry.AutoFill.Script = "%Login%{Tab}%Password%{Enter}";
    Tree.SetEntry(group, entry);
    OnModal<TfrmEditGroups>([](TfrmEditGroups* dialog) {
        OnModal<TfrmEditRecord>([](TfrmEditRecord* defaults) {
            defaults->Row(0).Edit->setText(QStringLiteral("admin"));
            defaults->btnOK->click();
        });
        dialog->btnSetDefaultValues->click();
        dialog->btnOK->click();
    });
    ASSERT_TRUE(RunEditGroup(Context, nullptr, group).Done());
    const TUnmaskedEntry after = Tree.Entry(group);
    EXPECT_EQ(after->DefaultValues[0], QByteArray("admin"));
    // The type stays disabled, the wildcard flag and empty mask are unchanged, and the script
    // comes back exactly as stored.
    EXPECT_EQ(after->AutoFill.AutoFillType, aftAutoFillDisabled);
    EXPECT_TRUE(after->AutoFill.UseWildcards);
    EXPECT_TRUE(after->AutoFill.Mask.isEmpty());
    EXPECT_EQ(after->AutoFill.Script, entry.AutoFill.Script);
}

TEST_F(GroupEditDialogTest, ShownInTheUsersLanguage) {
    // Two fields only, just enough for the editor to open on an existing group.
    const TNodeId group = Group("Sites", {{"Login", ftLogin}, {"Password", ftPassword}});
    TGroupEditor editor(*Tree.Entry(group), false);
    kvtest::ExpectTextsInBothLanguages(QStringLiteral("frmEditGroups"),
                                       {"lblGroupName", "btnAdd", "btnEdit", "btnRemove", "btnMoveUp", "btnMoveDown",
                                        "btnTemplates", "chkSortRecords", "btnSetDefaultValues", "btnOK", "btnCancel"},
                                       [&] { return std::make_unique<TfrmEditGroups>(Context, editor, group); });
}

// Not a check: saves pictures of the group editor's first two pages for a person to look at.
//   korvane-gui-tests --gtest_also_run_disabled_tests --gtest_filter='*GroupEditDialog*Screenshot*'
// writes /tmp/editors-group.png and /tmp/editors-group-defaults.png (KV_SCREENSHOT names another
// file for the first; the second gets "-defaults" added).
TEST_F(GroupEditDialogTest, DISABLED_SaveScreenshot) {
    const TNodeId group =
        Group("Sites", {{"Login", ftLogin}, {"Password", ftPassword}, {"Address", ftURL}, {"Host", ftIPAddress}});
    TGroupEditor editor(*Tree.Entry(group), false);
    TfrmEditGroups dialog(Context, editor, group);
    dialog.show();
    const QString path = QStringLiteral("/tmp/editors-group.png");
    EXPECT_TRUE(dialog.grab().save(kvtest::ScreenshotPath(path)));
    // Page 1 is the default-values page; the second file name gets "defaults" added to the first.
    dialog.pgcEditGroups->setCurrentIndex(1);
    EXPECT_TRUE(dialog.grab().save(kvtest::ScreenshotPath(path, QStringLiteral("defaults"))));
}

} // namespace
} // namespace kv
