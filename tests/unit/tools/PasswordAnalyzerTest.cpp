/*
 * Checks password strength scoring and the listing of password fields. A password's strength in
 * bits is its character count times log2 of the pool built from the character classes it uses,
 * with that log rounded to a whole number. StrengthPercent compares bits against 224, the value of
 * 32 characters from a pool of 95, so it can exceed 100. AnalyzePasswords walks a TKVTree and, for
 * each record, reports the fields its group marks as password types.
 */
#include "core/tools/PasswordAnalyzer.h"

#include <gtest/gtest.h>

using namespace kv;

namespace {

TEST(PasswordAnalyzerTest, StrengthInBits) {
    const struct {
        QString Password;
        int Bits, Percent;
    } cases[] = {
        {QString(), 0, 0},
        {QStringLiteral("aaaa"), 20, 9},                                // pool 26: 4.70 -> 5
        {QStringLiteral("abcd1234"), 40, 18},                           // pool 36: 5.17 -> 5
        {QStringLiteral("\u00e9"), 7, 3},                               // pool 112: 6.81 -> 7
        {QStringLiteral("\u00e9\u00e9\u00e9"), 21, 9},                  // characters, not bytes
        {QStringLiteral("\x7f"), 7, 3},                                 // 0x7F is in the last class
        {QStringLiteral("\t"), 6, 3},                                   // pool 60: 5.91 -> 6
        {QStringLiteral("A "), 10, 4},                                  // 26 + 16 = 42: 5.39 -> 5
        {QStringLiteral("a~"), 10, 4},                                  // 26 + 17 = 43
        {QStringLiteral("Aa1!Aa1!Aa1!Aa1!Aa1!Aa1!Aa1!Aa1:"), 224, 100}, // the reference: pool 95, 32 characters
        {QStringLiteral("Aa1!Aa1!Aa1!Aa1!Aa1!Aa1!Aa1!Aa1:~"), 231, 103},
    };
    for (const auto& c : cases) {
        // The rounded log is multiplied by the length: "abcd1234" has 8 characters at 5 bits each,
        // giving 40.
        const int bits = PasswordStrengthBits(c.Password);
        EXPECT_EQ(bits, c.Bits) << c.Password.toStdString();
        // The percent is rounded to the nearest whole number: 20 bits gives 20 * 100 / 224 = 8.9,
        // which becomes 9, and 231 bits gives 103.1, which becomes 103.
        EXPECT_EQ(StrengthPercent(bits), c.Percent) << c.Password.toStdString();
        // The UTF-8 byte overload must give the same result, so it counts characters: "ééé" is 3
        // characters, not 6 bytes.
        EXPECT_EQ(PasswordStrengthBits(c.Password.toUtf8()), c.Bits);
    }
}

// Builds a group whose Fields hold the column names and whose FieldTypes hold their types,
// position by position.
TPasswordEntry Group(const char* name, std::vector<const char*> fields, std::vector<std::uint8_t> types) {
    TPasswordEntry group;
    group.Kind = nkGroup;
    group.Name = name;
    for (std::size_t i = 0; i < fields.size(); ++i) {
        group.Fields[i] = fields[i];
        group.FieldTypes[i] = types[i];
    }
    return group;
}

// Builds a record whose Fields hold the values in the same column positions as its group.
TPasswordEntry Record(const char* name, std::vector<const char*> values) {
    TPasswordEntry record;
    record.Kind = nkRecord;
    record.Name = name;
    for (std::size_t i = 0; i < values.size(); ++i)
        record.Fields[i] = values[i];
    return record;
}

TEST(PasswordAnalyzerTest, ListsPasswordFieldsOfRecordsInTreeOrder) {
    TKVTree tree;
    // Third field unnamed: the Additional password after it is not looked at.
    const TNodeId web = tree.InsertNode(
        kNoNode, -1,
        Group("Web", {"User", "Secret", "", "Spare"}, {ftLogin, ftPassword, ftText, ftAdditionalPassword}));
    const TNodeId trash = tree.AddTrash(web, "Trash");
    // Bank is listed only for "Secret"; the Additional password in column 3 is skipped because
    // column 2 has no name.
    const TNodeId bank = tree.InsertNode(web, -1, Record("Bank", {"joe", "aaaa", "", "zzzzzzzz"}));
    TPasswordEntry folder;
    folder.Kind = nkFolder;
    folder.Name = "Mail";
    const TNodeId mail = tree.InsertNode(web, -1, folder);
    // An empty password is still listed, with 0 bits.
    const TNodeId box = tree.InsertNode(mail, -1, Record("Box", {"ann", ""}));
    TPasswordEntry old = Record("Old", {"x", "abcd1234"});
    old.TrashPath = "\r";
    // Records in the trash are listed too, in their place in tree order.
    const TNodeId gone = tree.InsertNode(trash, -1, old);
    const TNodeId notes = tree.InsertNode(kNoNode, -1, Group("Notes", {"Text"}, {ftText}));
    // The Notes group has no password-type column, so Plain gives no row.
    tree.InsertNode(notes, -1, Record("Plain", {"aaaa"}));
    const TNodeId keys =
        tree.InsertNode(kNoNode, -1, Group("Keys", {"Pin", "Backup"}, {ftAdditionalPassword, ftPassword}));
    // Both an Additional password and a Password column count, and they are listed in column
    // order.
    const TNodeId door = tree.InsertNode(keys, -1, Record("Door", {"1234", "Aa"}));

    const std::vector<TAnalyzedRecord> rows = AnalyzePasswords(tree);
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_EQ(rows[0].Node, bank);
    EXPECT_EQ(rows[1].Node, box);
    EXPECT_EQ(rows[2].Node, gone);
    EXPECT_EQ(rows[3].Node, door);
    ASSERT_EQ(rows[0].Fields.size(), 1u);
    EXPECT_EQ(rows[0].Fields[0].FieldName, "Secret");
    EXPECT_EQ(rows[0].Fields[0].Bits, 20);
    EXPECT_EQ(rows[0].Fields[0].Percent, 9);
    EXPECT_EQ(rows[1].Fields[0].Bits, 0);
    EXPECT_EQ(rows[2].Fields[0].Bits, 40);
    ASSERT_EQ(rows[3].Fields.size(), 2u);
    EXPECT_EQ(rows[3].Fields[0].FieldName, "Pin");
    EXPECT_EQ(rows[3].Fields[0].Bits, 12); // pool 10: 3.32 -> 3
    EXPECT_EQ(rows[3].Fields[1].FieldIndex, 1);
    EXPECT_EQ(rows[3].Fields[1].Bits, 12); // pool 52: 5.70 -> 6
}

} // namespace
