/*
 * Tests the text payload an account file stores. It begins with a check value and a row of flag
 * digits, then holds one '\r'-separated line per tree node, whose parts are split by "##" and
 * whose lists by "||". Separator characters inside values are escaped, dates go into a fixed
 * 14-byte block, and auto-fill has its own part. Helpers build group, record and folder lines and
 * whole bodies by hand. The tests then check reading into a TKVTree (defaults for short lines,
 * placement of trashed entries, refusal of bad input with an emptied tree), the nesting limit,
 * round trips through WriteBody and WritePayload, and saving and loading account files with two
 * storage methods.
 */
#include "core/tree/Payload.h"

#include "core/storage/AccountFile.h"
#include "core/storage/Crc32.h"
#include "core/storage/OpenAccount.h"
#include "core/storage/PluginHost.h"
#include "core/storage/StrongMethod.h"
#include "core/tree/AttachmentStore.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace kv;

namespace {

// After "u||p" or "User||Pw", this makes a list of 20 items.
const QByteArray kFields20 = "||||||||||||||||||"; // 18 more separators after a first item
// A group line with fields User (Login) and Pw (Password), ending after its auto-fill part.
QByteArray GroupLine(const QByteArray& name,
                     const QByteArray& types = "0||1||0||0||0||0||0||0||0||0||0||0||0||0||0||0||0||0||0||0") {
    // The line holds level 0, kind 0, the name, 20 field names, the types list, 20 empty defaults,
    // the escaped dates and the auto-fill part. Group parts this line leaves out, such as the flag
    // and the comment, are the ones ShortLinesTakeTheirDefaults sees defaulted. The default types
    // give one Login and one Password field.
    return "0##0##" + name + "##User||Pw" + kFields20 + "##" + types + "##" + kFields20 + "||##" +
           EscapeText(EncodeDates(45000.5, 0, 0)) + "##0||1||Site||%User%";
}

// The line ends "##0##" plus the escaped trash path. With an empty path, chopped(2) drops only the
// trash path part, while chopped(5) also removes the flag, which BadLines and ShortLines rely on.
QByteArray RecordLine(int level, const QByteArray& name, const QByteArray& trashPath = "") {
    return QByteArray::number(level) + "##2##" + name + "##u||p" + kFields20 + "##comment##" +
           EscapeText(EncodeDates(45000.5, 0, 0)) + "##0||1||m||s##0##" + EscapeText(trashPath);
}

// left(7) of a level-1 line "1##1##F####" keeps only level, kind and name.
QByteArray FolderLine(int level, const QByteArray& name, const QByteArray& trashPath = "") {
    return QByteArray::number(level) + "##1##" + name + "####" + EscapeText(trashPath);
}

QByteArray Body(std::initializer_list<QByteArray> lines) {
    // Seven flag digits come first, one per AmpFlags entry, and each line follows a '\r'.
    QByteArray body = "0000000";
    for (const QByteArray& line : lines)
        body += '\r' + line;
    return body;
}

// "Group/child/child ..." with [T] for trashes, in pre-order, to compare shapes at a glance.
QByteArray Shape(const TKVTree& tree) {
    QByteArray shape;
    // Dots give the depth: "G .F ..R" is G containing F containing R.
    tree.ForEachPreOrder([&](TNodeId id, int level) {
        shape += QByteArray(level, '.') + (tree.Kind(id) == nkTrash ? "[T]" : tree.Name(id)) + ' ';
    });
    return shape.trimmed();
}

TKVTree NewTree() {
    // A tree loaded with different mask keys (see BodiesRoundTrip) still yields equal entries and
    // an identical body.
    return TKVTree(TMaskKeys{"45000.125", QByteArray("\x80\x81\x0D\x00", 4)});
}

TEST(PayloadTest, EscapesTheFourSeparatorCharacters) {
    // Each separator becomes a 7-byte sequence. The texts below then check that escaped output
    // contains no separator and unescapes exactly, including binary bytes, the bytes the escapes
    // use, and Mark().
    EXPECT_EQ(EscapeText("|"), QByteArray("\x0C\x07\x0F\x05\x34\x41\x55", 7));
    EXPECT_EQ(EscapeText("#"), QByteArray("\x0C\x07\x37\x05\x34\x46\x55", 7));
    EXPECT_EQ(EscapeText("\n"), QByteArray("\x07\x03\x37\x44\x34\x46\x55", 7));
    EXPECT_EQ(EscapeText("\r"), QByteArray("\x03\x03\x55\x44\x34\x46\x55", 7));
    const QByteArray texts[] = {
        "a||b##c\r\nd", "", "plain", QByteArray("\x00\x80\xFF\x0C\x07\x03|", 7), Mark() + "\x80\x0D\xFE",
    };
    for (const QByteArray& text : texts) {
        const QByteArray escaped = EscapeText(text);
        EXPECT_FALSE(escaped.contains('|') || escaped.contains('#') || escaped.contains('\r') ||
                     escaped.contains('\n'));
        EXPECT_EQ(UnescapeText(escaped), text);
    }
}

TEST(PayloadTest, DatesBlock) {
    // 45000 = 0xAFC8 days; half a day = 43200 = 0xA8C0 seconds.
    EXPECT_EQ(EncodeDates(45000.5, 30, 45100.9),
              QByteArray("\x00\x00\xAF\xC8\x00\x00\xA8\xC0\x00\x1E\x00\x00\xB0\x2C", 14));
    // The last four bytes are the expiry day.
    EXPECT_EQ(EncodeDates(1, 0, -5).right(4), QByteArray(4, '\0')) << "a negative expiry date is written as 0";
    // Half a second rounds to the even neighbour.
    EXPECT_EQ(EncodeDates(10 + 0.5 / 86400, 0, 0).mid(4, 4), QByteArray(4, '\0'));

    double lastChanged = 0, expireDate = 0;
    std::uint16_t period = 0;
    // The period field takes its full 16-bit range, 65535.
    DecodeDates(EncodeDates(45000.75, 65535, 50000), lastChanged, period, expireDate);
    EXPECT_EQ(lastChanged, 45000.75);
    EXPECT_EQ(period, 65535);
    EXPECT_EQ(expireDate, 50000);
    DecodeDates(QByteArray("\x00\x00\x00\x01\x00\x00\x00\x00\x00\x00\xFF\xFF\xFF\xFF", 14), lastChanged, period,
                expireDate);
    EXPECT_EQ(expireDate, 4294967295.0) << "the expiry day reads unsigned";
    // A block shorter than 14 bytes is refused rather than read past its end.
    EXPECT_THROW(DecodeDates("short", lastChanged, period, expireDate), EPayloadError);

    // Far too many seconds on the last day a block holds: the date stays writable.
    const QByteArray farOut("\x7F\xFF\xFF\xFF\x7F\xFF\xFF\xFF\x00\x00\x00\x00\x00\x00", 14);
    DecodeDates(farOut, lastChanged, period, expireDate);
    EXPECT_EQ(lastChanged, 2147483647.0);
    // The decoded value is the bare day, so writing it again gives zero seconds and a block that
    // stays in range.
    EXPECT_EQ(EncodeDates(lastChanged, period, expireDate).left(8), QByteArray("\x7F\xFF\xFF\xFF\0\0\0\0", 8));
}

TEST(PayloadTest, AutoFillPart) {
    // The mask and script hold "|" and "#", so the round trip checks that they are escaped inside
    // the part.
    TAutoFillOptions options{true, aftURL, "http://a|b", "%U%{Tab}#"};
    EXPECT_EQ(DecodeAutoFill(EncodeAutoFill(options)), options);
    // Missing mask and script items default to empty.
    const TAutoFillOptions padded = DecodeAutoFill("0||2");
    EXPECT_EQ(padded.AutoFillType, aftURL);
    EXPECT_TRUE(padded.Mask.isEmpty() && padded.Script.isEmpty());
    // Refused: empty text, a non-numeric flag, type 4 (out of range), a space before the number
    // and trailing letters.
    for (const QByteArray& bad :
         {QByteArray(""), QByteArray("x||1"), QByteArray("0||4"), QByteArray("0|| 1"), QByteArray("0||1a")})
        EXPECT_THROW(DecodeAutoFill(bad), EPayloadError) << bad.toStdString();
}

TEST(PayloadTest, EntryLinesAsWritten) {
    TPasswordEntry folder;
    folder.Kind = nkFolder;
    folder.Name = "Mail";
    folder.Comment = "old accounts";
    // EncodeEntry appends to a line that already holds the level, so the caller writes the level
    // first.
    QByteArray line = "1";
    EncodeEntry(folder, line);
    EXPECT_EQ(line, "1##1##Mail##old accounts##");

    TPasswordEntry record;
    record.Kind = nkRecord;
    record.Name = "R";
    record.Fields[0] = "a##b||c";
    record.Fields[2] = "x";
    line = "2";
    EncodeEntry(record, line);
    // Separators inside a field value are escaped, and empty fields stay as empty items between
    // "||".
    EXPECT_TRUE(line.startsWith("2##2##R##a" + EscapeText("##") + "b" + EscapeText("||") + "c||||x||"));
    TPasswordEntry read;
    // DecodeEntry returns the level it read, and it accepts nullptr for its second argument.
    EXPECT_EQ(DecodeEntry(line, nullptr, read), 2);
    EXPECT_EQ(read.Fields, record.Fields);
}

TEST(PayloadTest, ShortLinesTakeTheirDefaults) {
    TKVTree tree = NewTree();
    // The folder line is cut to its name, and the record line loses its trash path. Every part
    // left out takes its default, and the trash is added last under the group.
    ReadBody(tree, Body({GroupLine("G"), FolderLine(1, "F").left(7), RecordLine(2, "R").chopped(2)}), "Trash");
    ASSERT_EQ(Shape(tree), "G .F ..R .[T]");
    const TNodeId group = tree.FindPath("G");
    EXPECT_EQ(tree.Flag(group), 0);
    EXPECT_TRUE(tree.Comment(group).isEmpty() && tree.TrashPath(group).isEmpty());
    EXPECT_EQ(tree.AutoFill(group).Script, "%User%");
    const TUnmaskedEntry record = tree.Entry(tree.FindPath("G/F/R"));
    EXPECT_EQ(record->Fields[1], "p");
    // The record line has no types, so the field type comes from the group's Pw field.
    EXPECT_EQ(record->FieldTypes[1], ftPassword);
    EXPECT_TRUE(record->TrashPath.isEmpty());

    // A record without its flag does not load, and leaves no tree behind.
    EXPECT_THROW(ReadBody(tree, Body({GroupLine("G"), RecordLine(1, "R").chopped(5)}), "Trash"), EPayloadError);
    EXPECT_TRUE(tree.IsEmpty());
}

TEST(PayloadTest, EmptyPayloads) {
    TKVTree tree = NewTree();
    // All flags are set first, so the empty body is seen to reset them.
    tree.SetAmpFlags({true, true, true, true, true, true, true});
    // The CRC of empty data gives a check text of eight zeros.
    EXPECT_EQ(CheckValueText(Crc32(QByteArray())), "00000000");
    ReadBody(tree, "", "Trash");
    EXPECT_TRUE(tree.IsEmpty());
    EXPECT_EQ(tree.AmpFlags(), TAmpFlags{});
    // A header shorter than seven digits sets the flags it holds and leaves the rest false.
    ReadBody(tree, "101", "Trash");
    EXPECT_EQ(tree.AmpFlags(), (TAmpFlags{true, false, true, false, false, false, false}));
}

TEST(PayloadTest, TrashedEntriesLandInTheTrashAtTheirDepth) {
    TKVTree tree = NewTree();
    // A trash path of "\r" means trashed from the group's top and "\rF\r" from folder F; either
    // way the entry lands in the group's trash one level deeper. Inside follows Gone into the
    // trash, and Orphan, at level 5 with nothing open above, does not appear.
    ReadBody(
        tree,
        Body({GroupLine("G"), RecordLine(1, "Live"), FolderLine(2, "Gone", "\r"), RecordLine(3, "Inside"),
              RecordLine(2, "Loose", "\rF\r"), RecordLine(5, "Orphan", "\r"), GroupLine("H"), RecordLine(1, "H1")}),
        "Trash");
    EXPECT_EQ(Shape(tree), "G .Live .[T] ..Gone ...Inside ..Loose H .H1 .[T]");
    // Entries below a trashed folder keep no trash path of their own.
    EXPECT_TRUE(tree.IsInTrash(tree.FindPath("G/Trash/Gone/Inside")));
    EXPECT_TRUE(tree.TrashPath(tree.FindPath("G/Trash/Gone/Inside")).isEmpty());
}

TEST(PayloadTest, RecordsWrittenAfterTheTrashLoadWhole) {
    // An older writer could put a record after the trashed lines; its level-1 line without a
    // trash path ends trash mode.
    TKVTree tree = NewTree();
    ReadBody(tree,
             Body({GroupLine("G"), RecordLine(1, "A"), RecordLine(2, "Deleted", "\r"), RecordLine(1, "After"),
                   FolderLine(1, "F"), RecordLine(2, "InF")}),
             "Trash");
    // After, F and InF stay in the live tree, while Deleted goes into the trash.
    EXPECT_EQ(Shape(tree), "G .A .After .F ..InF .[T] ..Deleted");
    // Written again, the trash comes last and the file reads back the same.
    const QByteArray body = WriteBody(tree);
    TKVTree again = NewTree();
    ReadBody(again, body, "Trash");
    EXPECT_EQ(Shape(again), Shape(tree));
}

TEST(PayloadTest, BadLinesAndBadStructureAreRefused) {
    // Every case must throw EPayloadError and leave the tree with no nodes at all.
    const QByteArray validGroup = GroupLine("G");
    struct Case {
        QByteArray body;
        const char* why;
    };
    const Case cases[] = {
        {Body({RecordLine(1, "R")}), "first node is a record"},
        {Body({FolderLine(0, "F")}), "folder at level 0"},
        {Body({validGroup, "1##0##G2" + validGroup.mid(6)}), "group at level 1"},
        {Body({validGroup, RecordLine(2, "R")}), "level with nothing open above"},
        {Body({validGroup, FolderLine(1, "F"), RecordLine(3, "R")}), "level jumps by two"},
        {Body({validGroup, RecordLine(1, "R"), RecordLine(2, "Child")}), "child under a record"},
        {Body({validGroup, RecordLine(2, "Deleted", "\r"), RecordLine(3, "Child")}), "trashed child under a record"},
        {Body({validGroup, "1##3##T####"}), "kind 3"},
        {Body({validGroup, "1##7##X####"}), "kind 7"},
        {Body({validGroup, "x##1##F####"}), "level not a number"},
        {Body({validGroup, "-1##1##F####"}), "negative level"},
        {Body({validGroup, RecordLine(1, "R").replace("##0##", "##yes##")}), "flag not a number"},
        {Body({validGroup, RecordLine(1, "R").replace("##0||1||m", "##0||x||m")}), "auto-fill type"},
        {Body({GroupLine("G", "0||9")}), "field type 9"},
        {Body({GroupLine("G", "0||0")}), "two Login fields"},
        {Body({GroupLine("G", "1||1")}), "two Password fields"},
        {Body({validGroup, "1##1"}), "folder without a name"},
        {Body({validGroup.left(validGroup.lastIndexOf("##"))}), "group without its auto-fill"},
    };
    for (const Case& c : cases) {
        TKVTree tree = NewTree();
        EXPECT_THROW(ReadBody(tree, c.body, "Trash"), EPayloadError) << c.why;
        EXPECT_TRUE(tree.IsEmpty()) << c.why;
        EXPECT_EQ(tree.NodeCount(), 0) << c.why;
    }
}

// A tree holding every awkward value: separators inside values, binary attachment ids, masked
// passwords, a trashed folder.
void FillTree(TKVTree& tree) {
    // The group mixes File and additional-password types, a default holding '|', and a comment
    // holding CR LF and '#'.
    TPasswordEntry group;
    group.Kind = nkGroup;
    group.Name = "Web \xC3\xA9";
    group.Fields[0] = "User";
    group.Fields[1] = "Pw";
    group.Fields[2] = "File";
    group.Fields[3] = "Extra";
    group.FieldTypes = {ftLogin, ftPassword, ftFile, ftAdditionalPassword};
    group.DefaultValues[0] = "default|user";
    group.Flag = 1;
    group.Comment = "multi\r\nline # comment";
    group.LastChanged = 45000.5;
    group.AutoFill = {false, aftWindowCaption, "Login*", ""};
    const TNodeId g = tree.InsertNode(kNoNode, -1, group);
    tree.AddTrash(g, "Trash");

    TPasswordEntry folder;
    folder.Kind = nkFolder;
    // The folder name "F##1" and the record name "R||1" hold separators that must survive
    // escaping.
    folder.Name = "F##1";
    const TNodeId f = tree.InsertNode(g, -1, folder);

    TPasswordEntry record;
    record.Kind = nkRecord;
    record.Name = "R||1";
    record.Fields[0] = "joe\r\n";
    record.Fields[1] = QByteArray("p\x00w\xFF|#", 6);
    record.Fields[2] = MakeAttachmentValue("doc.pdf", QByteArray("\x80\xFE\x0A", 3));
    record.Fields[3] = "extra";
    record.Comment = "c";
    record.LastChanged = 45001.25;
    record.ExpirePeriod = 30;
    record.ExpireDate = 46000;
    record.AutoFill = {true, aftURL, "https://*", "%User%{Enter}"};
    record.Flag = 1;
    tree.InsertNode(f, -1, record);

    folder.Name = "Old";
    // This trash path records that the folder was trashed from F##1, and the folder is inserted
    // straight into the group's trash.
    folder.TrashPath = "\rF##1\r";
    const TNodeId old = tree.InsertNode(tree.TrashOf(g), -1, folder);
    record.Name = "In old";
    record.Flag = 0;
    tree.InsertNode(old, -1, record);
    // This flag pattern is written as the header "1000010" that BodiesRoundTrip expects.
    tree.SetAmpFlags({true, false, false, false, false, true, false});
}

TEST(PayloadTest, NestingDeeperThanTheLimitIsRefusedAtLoadAndAtSave) {
    // A chain of folders, each inside the one before, down to `depth`, and a record at the bottom.
    const auto chain = [](int depth) {
        QByteArray body = Body({GroupLine("G")});
        for (int level = 1; level <= depth; ++level)
            body += '\r' + FolderLine(level, "F");
        return body + '\r' + RecordLine(depth + 1, "R");
    };
    TKVTree tree = NewTree();
    // Folders at levels 1 to kMaxTreeLevel-1 put the record at kMaxTreeLevel, the deepest allowed.
    // That makes group, folders, record and trash kMaxTreeLevel+2 nodes.
    ASSERT_NO_THROW(ReadBody(tree, chain(kMaxTreeLevel - 1), "Trash"));
    EXPECT_EQ(tree.NodeCount(), kMaxTreeLevel + 2) << "group, folders, record and trash";
    const QByteArray deepest = WritePayload(tree);
    try {
        // One more folder puts the record at kMaxTreeLevel+1, and the error message names the
        // limit.
        ReadBody(tree, chain(kMaxTreeLevel), "Trash");
        FAIL() << "a record one level too deep loaded";
    } catch (const EPayloadError& refusal) {
        EXPECT_TRUE(QString::fromUtf8(refusal.what()).contains(QString::number(kMaxTreeLevel))) << refusal.what();
    }
    EXPECT_EQ(tree.NodeCount(), 0) << "nothing of a refused body stays";
    // A crafted chain far deeper is refused as quickly, and a tree made too deep by hand is
    // never written, so every saved account opens again.
    EXPECT_THROW(ReadBody(tree, chain(100000), "Trash"), EPayloadError);
    // mid(8) skips the 8-character check value that WritePayload puts before the body.
    ASSERT_NO_THROW(ReadBody(tree, deepest.mid(8), "Trash"));
    TNodeId bottom = tree.FindPath("G");
    // Follow the first child down while it is a folder; the loop stops at the deepest folder,
    // whose first child is the record.
    while (!tree.Children(bottom).empty() && tree.Kind(tree.Children(bottom).front()) == nkFolder)
        bottom = tree.Children(bottom).front();
    TPasswordEntry folder;
    folder.Kind = nkFolder;
    folder.Name = "one too deep";
    // Two nested folders go below the deepest one, so the inner one lies past the limit and
    // WritePayload refuses the tree.
    tree.InsertNode(bottom, 0, folder);
    tree.InsertNode(tree.Children(bottom).front(), 0, folder);
    EXPECT_THROW(WritePayload(tree), EPayloadError);
}

TEST(PayloadTest, BodiesRoundTrip) {
    TKVTree tree = NewTree();
    FillTree(tree);
    const QByteArray body = WriteBody(tree);
    EXPECT_TRUE(body.startsWith("1000010\r0##0##Web \xC3\xA9##User||Pw||File||Extra||"));
    // Header, group, folder, record, Old and In old give five '\r'; a trash is not written as a
    // line of its own.
    EXPECT_EQ(body.count('\r'), 5) << "trashes are not written";

    TKVTree loaded(TMaskKeys{"other", "keys"});
    // Loading with another trash name only renames the trash node; entries and paths stay the
    // same.
    ReadBody(loaded, body, "Papierkorb");
    EXPECT_EQ(Shape(loaded), "Web \xC3\xA9 .F##1 ..R||1 .[T] ..Old ...In old");
    EXPECT_EQ(loaded.Name(loaded.TrashOf(loaded.Child(kNoNode, 0))), "Papierkorb");
    EXPECT_EQ(loaded.AmpFlags(), tree.AmpFlags());
    for (const QByteArray& path : {QByteArray("Web \xC3\xA9"), QByteArray("Web \xC3\xA9/F##1/R||1"),
                                   QByteArray("Web \xC3\xA9/Trash/Old/In old")}) {
        const QByteArray loadedPath = QByteArray(path).replace("Trash", "Papierkorb");
        const TUnmaskedEntry expected = tree.Entry(tree.FindPath(path));
        const TUnmaskedEntry actual = loaded.Entry(loaded.FindPath(loadedPath));
        EXPECT_EQ(*actual, *expected) << path.toStdString();
    }
    EXPECT_EQ(WriteBody(loaded), body);
    const QByteArray payload = WritePayload(tree);
    // The payload begins with the 8-character check text of the CRC of the body.
    EXPECT_EQ(payload.left(8), CheckValueText(Crc32(body)));
}

TEST(PayloadTest, EntriesWithoutAutoFillGetTheDefault) {
    TKVTree tree = NewTree();
    QByteArray record = RecordLine(1, "R");
    // An auto-fill type of 0 with empty mask and script makes the reader fill in a default.
    record.replace("##0||1||m||s##", "##0||0||||##");
    ReadBody(tree, Body({GroupLine("G"), record}), "Trash");
    const TAutoFillOptions& fill = tree.AutoFill(tree.FindPath("G/R"));
    EXPECT_EQ(fill.AutoFillType, aftWindowCaption);
    EXPECT_EQ(fill.Mask, " ");
    // The default script is built from the group's Login and Password field names.
    EXPECT_EQ(fill.Script, "%User%{Tab}%Pw%{Enter}");
}

// The parameter is the storage method name used to save and load the account.
class PayloadFileTest : public ::testing::TestWithParam<const char*> {};

TEST_P(PayloadFileTest, SavesAndLoadsAccountFiles) {
    QTemporaryDir dir;
    TPluginHost plugins(QStringLiteral(KORVANE_PLUGIN_DIR));
    TOpenAccount account;
    account.SetFolder(dir.path());
    account.SetName(QStringLiteral("Home"));
    account.SetPassword("master \xC3\xA9");
    account.SetMethod(QString::fromLatin1(GetParam()));
    TStorageEnvironment env;
    env.Plugins = &plugins;
    // Backups are disabled so that saving writes only the account file into the temporary folder.
    env.Backup.Enabled = false;

    TKVTree tree = NewTree();
    FillTree(tree);
    const TStoreKey key{&plugins, account.Password(), account.Method()};
    // The attachment is stored under the same key the account uses, so it can be found after the
    // tree reloads.
    AddAttachment(tree.Attachments(), key, "doc.pdf", QByteArray("\x80\xFE\x0A", 3),
                  QByteArray("%PDF\r\nbinary\x00\x80", 14));
    int bookmarkEvents = 0;
    int expired = -1;
    tree.OnUpdateBookmarksInMenuRequest = [&] { ++bookmarkEvents; };
    tree.OnUpdateExpiredRecordCount = [&](int count) { expired = count; };
    ASSERT_TRUE(SaveTree(tree, account, env, true));
    EXPECT_EQ(bookmarkEvents, 1);
    // SaveTree reports bookmarks once and counts expired records; the record in F##1 expires on
    // day 46000.
    EXPECT_EQ(expired, 1) << "the record outside the trash expired long ago";

    TKVTree loaded = NewTree();
    LoadTree(loaded, account, plugins);
    EXPECT_EQ(WriteBody(loaded), WriteBody(tree));
    bool found = false;
    // The upper-case file name still finds the attachment, so name lookup ignores case.
    EXPECT_EQ(FindAttachment(loaded.Attachments(), key, "DOC.PDF", QByteArray("\x80\xFE\x0A", 3), found),
              QByteArray("%PDF\r\nbinary\x00\x80", 14));
    EXPECT_TRUE(found);

    // With the strong method, a wrong password makes loading throw EStorageError.
    if (account.Method() == QLatin1String(kStrongMethod)) {
        account.SetPassword("wrong");
        EXPECT_THROW(LoadTree(loaded, account, plugins), EStorageError);
    }
}

// The same test runs once without encryption and once with the strong method.
INSTANTIATE_TEST_SUITE_P(Methods, PayloadFileTest, ::testing::Values("Default-None", kStrongMethod));

} // namespace
