/*
 * Tests the record model helpers: value masking, expiry decisions, attachment ids and the
 * name-plus-id value format, attached file name checks, trash paths, auto-fill availability and
 * default scripts, the fixed-size flat record, and day-number dates. Each test feeds hand-picked
 * values and compares them with results traced by hand, so any change to a byte layout shows up
 * here. Several helpers work in pairs: MakeAttachmentValue with SplitAttachmentValue,
 * MakeTrashPath with SplitTrashPath, ToDayNumber with FromDayNumber, and MaskValue with itself.
 */
#include "core/tree/RecordModel.h"

#include "core/tree/DefaultAutoFillScript.h"

#include <gtest/gtest.h>

#include <set>

using namespace kv;

namespace {

TEST(RecordModelTest, MaskingXorsWithBothKeysAndIsItsOwnInverse) {
    // The time key is text and longer than the four-byte random key, so the two keys wrap at
    // different positions.
    const TMaskKeys keys{QByteArray("45123.5"), QByteArray("\x80\x01\xFF\x0D", 4)};
    // The plain value holds a zero byte, so masking must run over the full byte count and not stop
    // at a terminator.
    const QByteArray plain("p\x00\xC3\xA9ss", 6);
    QByteArray value = plain;
    MaskValue(value, keys);
    ASSERT_EQ(value.size(), plain.size());
    for (int i = 0; i < plain.size(); ++i) {
        // Byte i is XORed with time key byte i mod its length and random key byte i mod 4. For
        // example, byte 0 'p' meets '4' and 0x80.
        const char expected = char(plain[i] ^ keys.TimeKey[i % keys.TimeKey.size()] ^ keys.RandomKey[i % 4]);
        EXPECT_EQ(value[i], expected) << "byte " << i;
    }
    // XOR applied twice with the same keys restores the original bytes.
    MaskValue(value, keys);
    EXPECT_EQ(value, plain);

    // Make stores the day number as text that converts back exactly, and draws four random bytes.
    const TMaskKeys made = TMaskKeys::Make(45123.25);
    EXPECT_EQ(made.TimeKey.toDouble(), 45123.25);
    EXPECT_EQ(made.RandomKey.size(), 4);
}

TEST(RecordModelTest, Expiry) {
    const double now = 45000.5;
    // One second as a fraction of a day, because times here are day numbers.
    const double second = 1.0 / 86400;
    struct Case {
        double lastChanged;
        std::uint16_t period;
        double expireDate;
        bool expired;
        const char* why;
    };
    // A nonzero period counts from lastChanged and replaces the date entirely, and the end of the
    // period itself is not yet expired. A date on its own expires once now passes it.
    const Case cases[] = {
        {now - 31, 30, now + 100, true, "the period wins over a future date"},
        {now - 30, 30, 0, false, "exactly at the end of the period"},
        {now - 30 - second, 30, 0, true, "one second after the period"},
        {now - 1000, 0, 0, false, "both values 0 never expire"},
        {now, 0, now - second, true, "a date in the past"},
        {now, 0, now + 1, false, "a date in the future"},
        {now - 1, 5, now - 10, false, "a running period ignores a past date"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(IsExpired(c.lastChanged, c.period, c.expireDate, now), c.expired) << c.why;
}

TEST(RecordModelTest, AttachmentIdsAvoidTheLineSeparator) {
    const std::uint8_t bytes[] = {13, 0x80, 13, 13, 0xFF, 0x0D, 0x00};
    size_t next = 0;
    // The source yields 13, 0x80, 13, 13, 0xFF, 0x0D, 0x00. Each 13 is a carriage return and is
    // skipped, so the first three other bytes form the id.
    const QByteArray id = NewAttachmentId([&] { return bytes[next++]; });
    EXPECT_EQ(id, QByteArray("\x80\xFF\x00", 3));

    std::set<QByteArray> seen;
    for (int i = 0; i < 2000; ++i) {
        const QByteArray random = NewAttachmentId();
        ASSERT_EQ(random.size(), 3);
        ASSERT_FALSE(random.contains('\r'));
        seen.insert(random);
    }
    // Over 2000 draws of three random bytes, more than 1900 distinct ids are expected from a
    // random source.
    EXPECT_GT(seen.size(), 1900u) << "ids are random";
}

TEST(RecordModelTest, AttachmentValueSplitsIntoNameAndBinaryId) {
    const QByteArray id("\x80\xFE\x0A", 3);
    const QByteArray value = MakeAttachmentValue("r\xC3\xA9sum\xC3\xA9.pdf", id);
    // The value is the 12-byte name, in which each accented character takes two bytes, followed by
    // 9 marker bytes and the 3-byte id.
    EXPECT_EQ(value.size(), 12 + 9 + 3);
    const TAttachmentRef ref = SplitAttachmentValue(value);
    EXPECT_TRUE(ref.Valid);
    EXPECT_EQ(ref.FileName, "r\xC3\xA9sum\xC3\xA9.pdf");
    EXPECT_EQ(ref.Id, id);
    // A name holding the marker itself still splits at the last one.
    EXPECT_EQ(SplitAttachmentValue(MakeAttachmentValue("a" + Mark() + "b", id)).FileName, "a" + Mark() + "b");
    // A value without the marker, whether empty or a plain name, is not a reference.
    EXPECT_FALSE(SplitAttachmentValue("").Valid);
    EXPECT_FALSE(SplitAttachmentValue("plain.txt").Valid);
    EXPECT_EQ(AutoFillItemMark(), QByteArray("\x07\x0B\x03\x03\x07\x07\x25\x25\x23", 9));
}

TEST(RecordModelTest, AttachedFileNamesKeepOnlyTheirLastComponent) {
    struct Case {
        QByteArray name;
        bool accepted;
        QByteArray result;
    };
    const Case cases[] = {
        {"report.pdf", true, "report.pdf"},
        {"../../etc/passwd", true, "passwd"},
        {"C:\\Users\\me\\key.txt", true, "key.txt"},
        {"/abs/dir/", false, ""},
        {"", false, ""},
        {".", false, ""},
        {"..", false, ""},
        {"dir/..", false, ""},
        {"two\nlines", false, ""},
        {"cr\r.txt", false, ""},
        {QByteArray("nul\0x", 5), false, ""},
    };
    for (const Case& c : cases) {
        // The result starts non-empty to show that a refused name clears it.
        QByteArray result = "stale";
        EXPECT_EQ(SafeAttachmentFileName(c.name, result), c.accepted) << c.name.toStdString();
        EXPECT_EQ(result, c.result) << c.name.toStdString();
    }
}

TEST(RecordModelTest, TrashPaths) {
    // Each path part is followed by a carriage return after a leading one, so an empty path is a
    // single \r, and splitting it or an empty string gives no parts.
    EXPECT_EQ(MakeTrashPath({}), "\r");
    EXPECT_EQ(MakeTrashPath({"B", "A"}), "\rB\rA\r");
    EXPECT_TRUE(SplitTrashPath("\r").empty());
    EXPECT_TRUE(SplitTrashPath("").empty());
    EXPECT_EQ(SplitTrashPath("\rB\rA\r"), (std::vector<QByteArray>{"B", "A"}));
}

TEST(RecordModelTest, AutoFillCanRunWithAScriptOrAList) {
    const struct {
        TAutoFillType type;
        const char* mask;
        const char* script;
        bool has;
    } cases[] = {
        {aftWindowCaption, "Log on", "{Login}{Enter}", true},
        {aftURL, "https://example.org/*", "", false}, // an item without a script cannot run
        {aftAutoFillDisabled, "", "", false},
        {aftAutoFillDisabled, "1||1||Log on||{Login}", "", true}, // a packed list
    };
    for (const auto& c : cases) {
        TAutoFillOptions options;
        options.AutoFillType = c.type;
        options.Mask = c.mask;
        options.Script = c.script;
        EXPECT_EQ(HasAutoFill(options), c.has) << c.mask;
    }
}

TEST(RecordModelTest, DefaultAutoFillScript) {
    struct Case {
        std::vector<std::pair<QByteArray, std::uint8_t>> fields;
        QByteArray script;
    };
    // Login and password give login, Tab, password, Enter. Only one of them gives that one plus
    // Enter, and neither gives an empty script. An additional password is ignored, and login still
    // comes before password whatever the field order.
    const Case cases[] = {
        {{{"User", ftLogin}, {"Secret", ftPassword}}, "%User%{Tab}%Secret%{Enter}"},
        {{{"Url", ftURL}, {"Pin", ftPassword}}, "%Pin%{Enter}"},
        {{{"Name", ftLogin}, {"Url", ftURL}}, "%Name%{Enter}"},
        {{{"Url", ftURL}, {"Notes", ftText}}, ""},
        {{{"Key", ftAdditionalPassword}, {"Pw", ftPassword}, {"Login", ftLogin}}, "%Login%{Tab}%Pw%{Enter}"},
        {{}, ""},
    };
    for (const Case& c : cases) {
        TRecordFields names;
        TFieldTypes types{};
        // Every slot starts as ftText, so only the listed fields carry types that the script looks
        // at.
        types.fill(ftText);
        for (size_t i = 0; i < c.fields.size(); ++i) {
            names[i] = c.fields[i].first;
            types[i] = c.fields[i].second;
        }
        EXPECT_EQ(DefaultAutoFillScript(names, types), c.script);
    }
    // Types of unnamed fields (0, Login, by default) do not count.
    TRecordFields names;
    names[0] = "Url";
    TFieldTypes types{};
    types[0] = ftURL;
    EXPECT_EQ(DefaultAutoFillScript(names, types), "");
    // Even without a script, DefaultAutoFill returns a window-caption entry whose mask is a single
    // space.
    const TAutoFillOptions fill = DefaultAutoFill(names, types);
    EXPECT_EQ(fill.AutoFillType, aftWindowCaption);
    EXPECT_EQ(fill.Mask, " ");
}

TEST(RecordModelTest, FlatPanelRecord) {
    TPasswordRecord record;
    record.Name = QByteArray(99, 'a') + "\xC3\xA9"; // the two-byte character would cross byte 100
    record.Level = 2;
    record.Handle = 0x01020304;
    record.Kind = nkRecord;
    record.State = prsExpired;
    const QByteArray flat = FlattenPasswordRecord(record);
    ASSERT_EQ(flat.size(), kPasswordRecordSize);
    EXPECT_EQ(flat.left(99), QByteArray(99, 'a'));
    // The name is cut at whole characters. The two-byte character would run past byte 99, so it is
    // dropped and byte 99 holds a zero.
    EXPECT_EQ(flat[99], '\0');
    // Level and handle follow as four little-endian bytes each, then one byte each for kind and
    // state. The remaining 82 bytes up to kPasswordRecordSize are zero.
    EXPECT_EQ(flat.mid(100, 4), QByteArray("\x02\x00\x00\x00", 4));
    EXPECT_EQ(flat.mid(104, 4), QByteArray("\x04\x03\x02\x01", 4));
    EXPECT_EQ(flat[108], char(nkRecord));
    EXPECT_EQ(flat[109], char(prsExpired));
    EXPECT_EQ(flat.mid(110), QByteArray(82, '\0'));
}

TEST(RecordModelTest, DayNumbersRoundTrip) {
    const QDateTime when(QDate(2024, 2, 29), QTime(13, 45, 10));
    // Day 0 is 1899-12-30, so the whole part counts days from then and the fraction holds the time
    // of day.
    const double days = ToDayNumber(when);
    EXPECT_EQ(std::trunc(days), 45351);
    EXPECT_EQ(FromDayNumber(days), when);
    EXPECT_EQ(ToDayNumber(QDateTime(QDate(1899, 12, 30), QTime(0, 0))), 0);
}

} // namespace
