/*
 * Exercises the rules a record editor applies before saving: packing auto-fill items into options
 * and back, joining IP octets, picking an expiry choice, detecting edits, and turning attach and
 * remove actions into store changes. The auto-fill tests check two things. Unpacking and packing
 * again keeps the stored bytes, including unreadable pieces and a disabled form's script. Several
 * items force the list form. The attachment tests call AttachFile and RemoveAttachedFile on a
 * TAttachedFile and then read the result from AttachmentChanges, so the order of those calls
 * decides what the store is told.
 */
#include "core/tree/RecordEditRules.h"

#include "core/tree/Payload.h"

#include <gtest/gtest.h>

namespace kv {
namespace {

TEST(RecordEditRulesTest, AutoFillItemsRoundTripInEveryForm) {
    // The cases are no items, one item, and three items. Among the three, a caption holds the
    // pipe, a hash and a newline, and another item has an empty target and script; all of this
    // must survive escaping.
    const QList<QList<TAutoFillItem>> cases = {
        {},
        {{true, aftURL, "https://*.example.org/*", "%Login%{Tab}%Password%{Enter}"}},
        {{false, aftWindowCaption, "Log on | Mail", "a||b#c\nd"},
         {true, aftDummy, "https://x.example", "[Label]{Tab}"},
         {false, aftURL, "", ""}},
    };
    for (const auto& items : cases) {
        const TAutoFillOptions packed = PackAutoFillItems(items);
        QList<TAutoFillItem> unpacked = UnpackAutoFillItems(packed);
        // Unpacking fills Raw with the stored text of each piece. The hand-built items never set
        // it, so it is cleared before the rest of each item is compared.
        for (TAutoFillItem& item : unpacked)
            item.Raw.clear();
        EXPECT_EQ(unpacked, items) << items.size();
        // More than one item cannot fit the single type and mask fields, so the list is stored
        // under type aftAutoFillDisabled with the packed items in Mask.
        if (items.size() > 1) {
            EXPECT_EQ(packed.AutoFillType, aftAutoFillDisabled);
        }
    }
}

// Builds options field by field, so each case below can state its stored form exactly, including a
// type cast from a plain number.
TAutoFillOptions MakeOptions(TAutoFillType type, const QByteArray& mask, const QByteArray& script, bool wildcards) {
    TAutoFillOptions options;
    options.UseWildcards = wildcards;
    options.AutoFillType = type;
    options.Mask = mask;
    options.Script = script;
    return options;
}

// Whatever the stored form, items unpacked and packed again unchanged give the same bytes.
TEST(RecordEditRulesTest, UnchangedItemsPackBackByteForByte) {
    const QByteArray mark = AutoFillItemMark();
    // The forms are a plain script, one list piece, a piece with only three parts, a piece with a
    // leading space and junk between marks, a readable piece followed by a short one, and an
    // unnumbered type.
    const TAutoFillOptions cases[] = {
        MakeOptions(aftAutoFillDisabled, "", "%Login%{Tab}%Password%{Enter}", true),
        MakeOptions(aftAutoFillDisabled, "0||1||Mail||{Enter}", "", false),
        MakeOptions(aftAutoFillDisabled, "1||2||a", "", false),
        MakeOptions(aftAutoFillDisabled, QByteArray(" 1||9||x||y") + mark + "junk" + mark, "old", false),
        MakeOptions(aftAutoFillDisabled, QByteArray("0||1||Log on||{Enter}") + mark + "1||2", "", false),
        MakeOptions(TAutoFillType(7), "Window", "{Enter}", false),
    };
    for (const TAutoFillOptions& original : cases) {
        // Passing the original as the second argument lets packing reuse stored bytes for
        // unchanged items, and every field must come back identical.
        const TAutoFillOptions packed = PackAutoFillItems(UnpackAutoFillItems(original), original);
        EXPECT_EQ(packed.AutoFillType, original.AutoFillType) << original.Mask.toStdString();
        EXPECT_EQ(packed.Mask, original.Mask);
        EXPECT_EQ(packed.Script, original.Script);
        EXPECT_EQ(packed.UseWildcards, original.UseWildcards);
    }
}

// Pieces with fewer than four parts are not understood, yet carried through edits of the
// other items, and a disabled form keeps its script.
TEST(RecordEditRulesTest, UnreadablePiecesAndTheDisabledScriptSurviveEdits) {
    const QByteArray mark = AutoFillItemMark();
    // A three-part piece is followed by a readable one whose caption is escaped because it
    // contains the pipe used as separator.
    const TAutoFillOptions original =
        MakeOptions(aftAutoFillDisabled, QByteArray("1||2||a") + mark + "0||1||" + EscapeText("Win|dow") + "||{Enter}",
                    "%Login%", false);
    QList<TAutoFillItem> items = UnpackAutoFillItems(original);
    ASSERT_EQ(items.size(), 2);
    // An unreadable piece keeps its exact stored text in Raw, so packing can write it back as it
    // was.
    EXPECT_TRUE(items[0].Unreadable);
    EXPECT_EQ(items[0].Raw, QByteArray("1||2||a"));
    EXPECT_EQ(items[1].Target, QByteArray("Win|dow"));

    items[1] = TAutoFillItem{true, aftURL, "https://a.example/", "{Tab}"};
    TAutoFillOptions packed = PackAutoFillItems(items, original);
    // The short piece is copied first and unchanged. The new item is written as flag 1 and type 2
    // from true and aftURL, and the original Script is kept.
    EXPECT_EQ(packed.Mask, QByteArray("1||2||a") + mark + "1||2||https://a.example/||{Tab}");
    EXPECT_EQ(packed.Script, QByteArray("%Login%"));

    // Only the unreadable piece left: still the list form, never dropped.
    items.removeLast();
    packed = PackAutoFillItems(items, original);
    // A lone unreadable piece is still written in the list form rather than being treated as no
    // items.
    EXPECT_EQ(packed.AutoFillType, aftAutoFillDisabled);
    EXPECT_EQ(packed.Mask, QByteArray("1||2||a"));

    // Every item removed: disabled, the script kept.
    packed = PackAutoFillItems({}, original);
    // With no items left, Mask is emptied, but Script is still taken from the original options.
    EXPECT_TRUE(packed.Mask.isEmpty());
    EXPECT_EQ(packed.Script, QByteArray("%Login%"));
}

TEST(RecordEditRulesTest, IpAddressOctets) {
    struct TCase {
        QStringList Octets;
        bool Ok;
        QString Value;
    };
    // All-empty octets mean no address and still succeed with an empty value. Blank octets in a
    // partly filled address become 0, so 10,,,7 gives 10.0.0.7. Any octet above 255 fails and
    // leaves the value empty.
    const TCase cases[] = {
        {{"192", "168", "0", "1"}, true, "192.168.0.1"},
        {{"", "", "", ""}, true, ""},
        {{"10", "", "", "7"}, true, "10.0.0.7"},
        {{"256", "1", "1", "1"}, false, ""},
        {{"1", "1", "1", "999"}, false, ""},
    };
    for (const TCase& c : cases) {
        QString value;
        EXPECT_EQ(NormalizeIpAddress(c.Octets, value), c.Ok) << c.Octets.join('.').toStdString();
        EXPECT_EQ(value, c.Value);
    }
}

TEST(RecordEditRulesTest, ExpiryPageAndDateRangeReachTheFuture) {
    // The arguments are period then date. Both zero gives ecNever, a period alone gives ecPeriod,
    // and a nonzero date gives ecDate even when a period is set.
    EXPECT_EQ(ExpireChoiceOf(0, 0), ecNever);
    EXPECT_EQ(ExpireChoiceOf(30, 0), ecPeriod);
    EXPECT_EQ(ExpireChoiceOf(30, 45000), ecDate);
    EXPECT_EQ(MinExpireDate(), QDate(2003, 1, 1));
    EXPECT_GT(MaxExpireDate(), QDate::currentDate().addYears(50));
}

TEST(RecordEditRulesTest, EveryComparedPartCountsAsAChange) {
    TPasswordEntry base;
    base.Name = "r";
    // Each edit changes one compared part, including the last field at index 19 and one field
    // type, and must be reported as a change on its own.
    const std::function<void(TPasswordEntry&)> edits[] = {
        [](TPasswordEntry& e) { e.Name = "R"; },         [](TPasswordEntry& e) { e.Comment = "c"; },
        [](TPasswordEntry& e) { e.Flag = 1; },           [](TPasswordEntry& e) { e.ExpirePeriod = 3; },
        [](TPasswordEntry& e) { e.ExpireDate = 40000; }, [](TPasswordEntry& e) { e.AutoFill.Script = "x"; },
        [](TPasswordEntry& e) { e.Fields[19] = "v"; },   [](TPasswordEntry& e) { e.FieldTypes[3] = 5; },
    };
    EXPECT_FALSE(RecordEditChanged(base, base));
    for (const auto& edit : edits) {
        TPasswordEntry changed = base;
        edit(changed);
        EXPECT_TRUE(RecordEditChanged(base, changed));
    }
    TPasswordEntry trashed = base;
    // TrashPath is not compared, so moving a record into the trash root path \r does not count as
    // an edit.
    trashed.TrashPath = "\r";
    EXPECT_FALSE(RecordEditChanged(base, trashed));
}

TEST(RecordEditRulesTest, AttachReplaceAndRemoveGiveTheStoreChanges) {
    const QByteArray stored = MakeAttachmentValue("old.txt", "abc");
    // A field with a stored file: attaching rewrites that entry under the same id.
    TAttachedFile file;
    // Attaching over a stored value keeps the stored id abc and takes only the new name, so the id
    // xyz passed in is not used.
    EXPECT_EQ(AttachFile(file, stored, "new.txt", "NEW", "xyz"), MakeAttachmentValue("new.txt", "abc"));
    TAttachedFiles files;
    files[2] = file;
    // One replaced field gives one acReplace change carrying the old name, the new name and the
    // reused id.
    auto changes = AttachmentChanges(files);
    ASSERT_EQ(changes.size(), 1u);
    EXPECT_EQ(changes[0].Action, TAttachmentChange::acReplace);
    EXPECT_EQ(changes[0].FileName, QByteArray("old.txt"));
    EXPECT_EQ(changes[0].NewFileName, QByteArray("new.txt"));
    EXPECT_EQ(changes[0].Id, QByteArray("abc"));
    // Removing it afterwards deletes the stored entry by its stored name.
    RemoveAttachedFile(files[2], stored);
    changes = AttachmentChanges(files);
    ASSERT_EQ(changes.size(), 1u);
    EXPECT_EQ(changes[0].Action, TAttachmentChange::acRemove);
    EXPECT_EQ(changes[0].FileName, QByteArray("old.txt"));

    // An empty field gets a new entry; removing it before OK leaves nothing to do.
    TAttachedFile fresh;
    // With no stored value, the given id xyz is used and the file is marked afNew.
    EXPECT_EQ(AttachFile(fresh, QByteArray(), "a.bin", "A", "xyz"), MakeAttachmentValue("a.bin", "xyz"));
    EXPECT_EQ(fresh.State, TAttachedFile::afNew);
    RemoveAttachedFile(fresh, QByteArray());
    files = {};
    files[0] = fresh;
    // A new file removed before saving leaves AttachmentChanges empty, so the store is never
    // touched.
    EXPECT_TRUE(AttachmentChanges(files).empty());
}

} // namespace
} // namespace kv
