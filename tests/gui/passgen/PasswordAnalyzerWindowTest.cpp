/*
 * Checks the password analyzer window against a small tree: a group "Web" whose second field is
 * typed as a password, with two records under it. It checks that each record becomes a top-level
 * row, and that the record's password field appears as a child row named after the group's field
 * with a strength text. It checks that editing from a field row reports the owning record and
 * refills the list from the tree. It checks that a language change keeps the rows. The language is
 * installed globally before the form is built and removed at the end.
 */
#include "gui/passgen/PasswordAnalyzerWindow.h"

#include "core/settings/Language.h"
#include "gui/GuiFixture.h"

#include <QCoreApplication>
#include <QEvent>
#include <QTreeWidget>

#include <gtest/gtest.h>

namespace kv {
namespace {

TEST(PasswordAnalyzerWindowTest, RowsGaugesEditAndRefill) {
    // The language has to be installed before the form is constructed, because the header text
    // checked below is read from eng.lng; SetLanguage(nullptr) at the end undoes this global for
    // later tests.
    auto language = std::make_shared<TLanguage>(QStringLiteral(KORVANE_RESOURCES_DIR "/Language/"));
    language->SetDefaultLanguage(QStringLiteral("eng.lng"));
    SetLanguage(language);
    TKVTree tree;
    TPasswordEntry group;
    group.Kind = nkGroup;
    group.Name = "Web";
    // Records take their field names and types from the group, so record field 1 is the password
    // field and its row is labelled "Secret" rather than with the record's value.
    group.Fields[0] = "User";
    group.Fields[1] = "Secret";
    group.FieldTypes = {ftLogin, ftPassword};
    const TNodeId web = tree.InsertNode(kNoNode, -1, group);
    TPasswordEntry record;
    record.Name = "Bank";
    record.Fields = {"joe", "aaaa"};
    const TNodeId bank = tree.InsertNode(web, -1, record);
    record.Name = "Shop";
    record.Fields = {"ann", "Aa1!Aa1!Aa1!Aa1!Aa1!Aa1!Aa1!Aa1:x"};
    tree.InsertNode(web, -1, record);

    TfrmPasswordAnalyzer form(tree);
    QTreeWidget* list = form.List();
    ASSERT_EQ(list->topLevelItemCount(), 2);
    EXPECT_EQ(list->headerItem()->text(0),
              GetText(QStringLiteral("frmPasswordAnalyzer"), QStringLiteral("strRecordName")));
    // Top-level row 0 is Bank, and its only child is the password field; the login field "User"
    // gets no row here.
    const QTreeWidgetItem* field = list->topLevelItem(0)->child(0);
    EXPECT_EQ(field->text(0), QStringLiteral("Secret"));
    EXPECT_EQ(field->text(1), QStringLiteral("20 bits"));
    EXPECT_EQ(list->currentItem(), list->topLevelItem(0));

    std::vector<TNodeId> edited;
    // The callback empties Bank's password (field index 1) in the tree, so the "0 bits" checked
    // below can only appear if EditCurrent rebuilds the rows after the callback returns.
    form.OnEditRecord = [&](TNodeId id) {
        edited.push_back(id);
        tree.SetFieldValue(id, 1, "");
    };
    // A field row is current rather than a record row, yet the id handed to OnEditRecord is
    // Bank's, so EditCurrent goes from a child row up to its record.
    list->setCurrentItem(list->topLevelItem(0)->child(0));
    form.EditCurrent();
    ASSERT_EQ(edited, std::vector<TNodeId>{bank});
    EXPECT_EQ(list->topLevelItem(0)->child(0)->text(1), QStringLiteral("0 bits")); // filled again

    // A picture of the form only on demand (KV_SCREENSHOT=path): the test asserts the texts.
    if (qEnvironmentVariableIsSet("KV_SCREENSHOT")) {
        form.show();
        QCoreApplication::processEvents();
        EXPECT_TRUE(form.grab().save(kvtest::ScreenshotPath(QStringLiteral("/tmp/passgen-analyzer.png"))));
    }

    // sendEvent delivers the change at once; the row count still being 2 shows the retranslation
    // rebuilds the list without dropping or duplicating rows.
    QEvent change(QEvent::LanguageChange);
    QCoreApplication::sendEvent(&form, &change);
    EXPECT_EQ(list->topLevelItemCount(), 2);
    SetLanguage(nullptr);
}

} // namespace
} // namespace kv
