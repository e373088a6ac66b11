/*
 * Builds a tree with one group "Web" whose field slots 0, 1 and 2 are the login, the password and
 * the URL, plus a trash node, and fills it with records through Add. Each test opens the audit
 * window on that tree with the fixed clock kNow. The first test checks the order and texts of the
 * finding branches and their rows, the summary, going to a record by Return, and that "Check
 * again" re-reads a changed tree. The second test checks the message for an account with no
 * findings and can also save a picture of the window.
 */
#include "gui/audit/SecurityAuditWindow.h"

#include "core/tree/RecordModel.h"
#include "gui/GuiFixture.h"

#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>

#include <gtest/gtest.h>

namespace kv {
namespace {

// One time used both as every record's LastChanged and as the window's clock, so the two agree in
// every run.
constexpr double kNow = 46000.5;

class SecurityAuditWindowTest : public ::testing::Test {
protected:
    // The group's field names and types define what each slot means, and Add fills the same three
    // slots. That is how the audit's second column can name slot 1 "Password".
    SecurityAuditWindowTest() {
        TPasswordEntry group;
        group.Kind = nkGroup;
        group.Name = "Web";
        group.Fields[0] = "Login";
        group.FieldTypes[0] = ftLogin;
        group.Fields[1] = "Password";
        group.FieldTypes[1] = ftPassword;
        group.Fields[2] = "URL";
        group.FieldTypes[2] = ftURL;
        FGroup = FTree.InsertNode(kNoNode, -1, group);
        FTree.AddTrash(FGroup, "Trash");
    }

    // Appends a record at the end of the group (-1) with the login "user", the given password and
    // an optional URL.
    TNodeId Add(const QByteArray& name, const QByteArray& password, const QByteArray& url = QByteArray()) {
        TPasswordEntry record;
        record.Name = name;
        record.Fields[0] = "user";
        record.Fields[1] = password;
        record.Fields[2] = url;
        record.LastChanged = kNow;
        return FTree.InsertNode(FGroup, -1, record);
    }

    kvtest::TEnglishTexts FTexts;
    TKVTree FTree;
    TNodeId FGroup = kNoNode;
};

TEST_F(SecurityAuditWindowTest, ShowsTheFindingsMostUrgentFirstAndGoesToARecord) {
    Add("Mail", "Zt5^hJ8*wN3@cF6%");
    const TNodeId shop = Add("Shop", "Zt5^hJ8*wN3@cF6%");
    Add("Forum", "abc", "http://forum.example/");
    // Mail and Shop share a password, and Forum has "abc" and an http address. That gives 2 reuse
    // rows, 1 weak row and 1 http row: 4 findings over 3 records, as the summary check expects.
    TfrmSecurityAudit audit(FTree, [] { return kNow; });
    audit.show();
    QTreeWidget* list = audit.List();
    ASSERT_EQ(list->topLevelItemCount(), 3);
    EXPECT_EQ(list->topLevelItem(0)->text(0), QStringLiteral("Passwords used by more than one record (2)"));
    EXPECT_EQ(list->topLevelItem(1)->text(0), QStringLiteral("Weak passwords (1)"));
    EXPECT_EQ(list->topLevelItem(2)->text(0), QStringLiteral("Addresses without encryption (http://) (1)"));
    // Child 1 of the reuse branch is Shop, the record added after Mail.
    QTreeWidgetItem* reused = list->topLevelItem(0)->child(1);
    EXPECT_EQ(reused->text(0), QStringLiteral("Web/Shop"));
    EXPECT_EQ(reused->text(1), QStringLiteral("Password"));
    EXPECT_EQ(reused->text(2), QStringLiteral("the same password in 2 records"));
    EXPECT_EQ(list->topLevelItem(2)->child(0)->text(2), QStringLiteral("http://forum.example/"));
    EXPECT_TRUE(audit.Summary()->text().startsWith(QStringLiteral("3 records checked: 4 findings")));

    TNodeId wentTo = kNoNode;
    audit.OnGoToRecord = [&wentTo](TNodeId record) { wentTo = record; };
    // Return on a record row hands that row's node id to OnGoToRecord and accepts the dialog.
    list->setCurrentItem(reused);
    QTest::keyClick(list, Qt::Key_Return);
    EXPECT_EQ(wentTo, shop);
    EXPECT_EQ(audit.result(), QDialog::Accepted);

    // A branch row goes nowhere; "Check again" sees a change.
    TfrmSecurityAudit again(FTree, [] { return kNow; });
    // A branch row stands for no single record, so GoToCurrent leaves the result at 0.
    again.List()->setCurrentItem(again.List()->topLevelItem(0));
    again.GoToCurrent();
    EXPECT_EQ(again.result(), 0);
    // Once Shop has its own strong password the reuse branch goes away, leaving the weak and http
    // branches.
    FTree.SetFieldValue(shop, 1, "Qm8!vB3#kP6&xW2*");
    kvtest::Child<QPushButton>(again, "btnRefresh")->click();
    EXPECT_EQ(again.List()->topLevelItemCount(), 2);
}

TEST_F(SecurityAuditWindowTest, AnAccountWithNothingToFix) {
    Add("Fine", "Qm8!vB3#kP6&xW2*", "https://fine.example/");
    TfrmSecurityAudit audit(FTree, [] { return kNow; });
    // A strong password and an https address give no branch at all.
    EXPECT_EQ(audit.List()->topLevelItemCount(), 0);
    EXPECT_EQ(audit.Summary()->text(), QStringLiteral("1 records checked: nothing to fix."));
    // With KV_SCREENSHOT set, records for each finding kind are added, and Fill rebuilds the list
    // before the window is saved as security-audit.png in that folder.
    if (qEnvironmentVariableIsSet("KV_SCREENSHOT")) {
        Add("Weak", "abc", "http://weak.example/?password=abc");
        Add("Reused1", "Zt5^hJ8*wN3@cF6%");
        Add("Reused2", "Zt5^hJ8*wN3@cF6%");
        audit.Fill();
        audit.show();
        audit.grab().save(qEnvironmentVariable("KV_SCREENSHOT") + QStringLiteral("/security-audit.png"));
    }
}

} // namespace
} // namespace kv
