#include "core/tree/RecordEditRules.h"

#include "core/tree/Payload.h"

#include <gtest/gtest.h>

namespace kv {
namespace {

TEST(RecordEditRulesTest, AutoFillItemsRoundTripInEveryForm) {
    const QList<QList<TAutoFillItem>> cases = {
        {},
        {{true, aftURL, "https://*.example.org/*", "%Login%{Tab}%Password%{Enter}"}},
        {{false, aftWindowCaption, "Log on | Mail", "a||b#c\nd"},
         {true, aftDummy, "https://x.example", "[Label]{Tab}"},
         {false, aftURL, "", ""}},
    };
    for (const auto& items : cases) {
        const TAutoFillOptions packed = PackAutoFillItems(items);
        EXPECT_EQ(UnpackAutoFillItems(packed), items) << items.size();
        if (items.size() > 1) {
            EXPECT_EQ(packed.AutoFillType, aftAutoFillDisabled);
        }
    }
}

TEST(RecordEditRulesTest, UnpackSkipsPiecesWithFewerThanFourParts) {
    TAutoFillOptions options;
    options.Mask = QByteArray("1||2||a") + AutoFillItemMark() + "0||1||" + EscapeText("Win|dow") + "||{Enter}";
    const QList<TAutoFillItem> items = UnpackAutoFillItems(options);
    ASSERT_EQ(items.size(), 1);
    EXPECT_EQ(items[0].Target, QByteArray("Win|dow"));
    EXPECT_EQ(items[0].AutoFillType, aftWindowCaption);
}

TEST(RecordEditRulesTest, IpAddressOctets) {
    struct TCase {
        QStringList Octets;
        bool Ok;
        QString Value;
    };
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
    EXPECT_EQ(ExpireChoiceOf(0, 0), ecNever);
    EXPECT_EQ(ExpireChoiceOf(30, 0), ecPeriod);
    EXPECT_EQ(ExpireChoiceOf(30, 45000), ecDate);
    EXPECT_EQ(MinExpireDate(), QDate(2003, 1, 1));
    EXPECT_GT(MaxExpireDate(), QDate::currentDate().addYears(50));
}

TEST(RecordEditRulesTest, EveryComparedPartCountsAsAChange) {
    TPasswordEntry base;
    base.Name = "r";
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
    trashed.TrashPath = "\r";
    EXPECT_FALSE(RecordEditChanged(base, trashed));
}

TEST(RecordEditRulesTest, AttachReplaceAndRemoveGiveTheStoreChanges) {
    const QByteArray stored = MakeAttachmentValue("old.txt", "abc");
    // A field with a stored file: attaching rewrites that entry under the same id.
    TAttachedFile file;
    EXPECT_EQ(AttachFile(file, stored, "new.txt", "NEW", "xyz"), MakeAttachmentValue("new.txt", "abc"));
    TAttachedFiles files;
    files[2] = file;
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
    EXPECT_EQ(AttachFile(fresh, QByteArray(), "a.bin", "A", "xyz"), MakeAttachmentValue("a.bin", "xyz"));
    EXPECT_EQ(fresh.State, TAttachedFile::afNew);
    RemoveAttachedFile(fresh, QByteArray());
    files = {};
    files[0] = fresh;
    EXPECT_TRUE(AttachmentChanges(files).empty());
}

} // namespace
} // namespace kv
