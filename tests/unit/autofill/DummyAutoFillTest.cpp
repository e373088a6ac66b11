// The icon bar's items and what an icon-bar auto-fill hands the outside add-on.
#include "core/autofill/DummyAutoFill.h"

#include "unit/TestSupport.h"

#include <gtest/gtest.h>

namespace kv {
namespace {

TEST(DummyAutoFillTest, ListsIconBarItemsOutsideTheTrash) {
    TKVTree tree;
    const TNodeId group = kvtest::AddTestGroup(tree, "Web", {{"Login", ftLogin}});
    TPasswordEntry record;
    record.Kind = nkRecord;
    record.Name = "Mail";
    record.AutoFill = PackAutoFillItems({{false, aftWindowCaption, "Mail", "x"},
                                         {false, aftDummy, "mail.example.org", "[Webmail][%Login%]{Tab}"},
                                         {false, aftDummy, "other.example.org", "%Login%"}});
    const TNodeId mail = tree.InsertNode(group, -1, record);
    record.Name = "Gone";
    tree.InsertNode(tree.TrashOf(group), -1, record);
    EXPECT_EQ(DummyAutoFillEntries(tree),
              (std::vector<TDummyAutoFillEntry>{{mail, 1, QStringLiteral("Webmail")},
                                                {mail, 2, QStringLiteral("other.example.org")}}));
}

TEST(DummyAutoFillTest, RequestCarriesTheBracketedPartsAndRunsTheRest) {
    TScriptRecord values;
    values.Name = QStringLiteral("Mail");
    values.FieldNames[0] = QStringLiteral("Login");
    values.FieldValues[0] = QStringLiteral("joe");
    const TDummyAutoFillRequest request =
        DummyAutoFillRequest({false, aftDummy, "mail.example.org", "[Webmail]%Login%[user=%Login%]{Tab}[x]"}, values);
    EXPECT_EQ(request.Label, QStringLiteral("Webmail"));
    EXPECT_EQ(request.Page, QStringLiteral("mail.example.org\n\ruser=joe\nx\n"));
    EXPECT_EQ(request.RunScript, QStringLiteral("%Login%{Tab}"));
    EXPECT_EQ(DummyAutoFillLabel(QStringLiteral("no label")), QString());
}

} // namespace
} // namespace kv
