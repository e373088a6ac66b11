// Imports from other password managers' exports: each format's hand-written fixture checked
// field by field (non-ASCII text, quotes, line breaks, empty folders, duplicate names), the
// group's fields and auto-fill, what cannot be carried over, and hostile files refused with
// the tree unchanged.
#include "core/exchange/MigrationCsv.h"
#include "core/exchange/MigrationImport.h"
#include "core/exchange/MigrationSource.h"

#include "core/tree/RecordEditRules.h"
#include "core/tree/RecordModel.h"
#include "core/tree/Tree.h"

#include "unit/TestSupport.h"

#include <QTimeZone>

#include <cmath>

#include <gtest/gtest.h>

namespace kv {
namespace {

// The fixtures lie in the migration subdirectory of a directory set at build time.
QByteArray Fixture(const char* name) {
    return kvtest::ReadAll(QStringLiteral(KORVANE_FIXTURES_DIR "/migration/") + QLatin1String(name));
}

// The import as the program runs it: read, plan, apply.
struct TImported {
    // The plan is kept so tests can inspect its Losses and Folders counts; the result is kept for
    // the new group and the record and folder counts.
    TMigrationPlan Plan;
    TMigrationResult Result;
};

// The same source is both planned and applied, and both steps get empty options. Errors in the
// data surface as a TMigrationError thrown from here.
TImported Import(TKVTree& tree, TMigrationFormat format, const QByteArray& data) {
    const TMigrationSource source = ReadMigrationSource(format, data);
    TImported imported;
    imported.Plan = PlanMigration(tree, source, {});
    imported.Result = ApplyMigration(tree, source, imported.Plan, {});
    return imported;
}

// The children of `parent` named `name`, in order.
QList<TNodeId> Named(const TKVTree& tree, TNodeId parent, const QByteArray& name) {
    QList<TNodeId> found;
    for (const TNodeId id : tree.Children(parent))
        if (tree.Name(id) == name)
            found.append(id);
    return found;
}

TNodeId One(const TKVTree& tree, TNodeId parent, const QByteArray& name) {
    // Fails the test unless exactly one child has the name, but still returns the first match or
    // kNoNode so later checks can run.
    const QList<TNodeId> found = Named(tree, parent, name);
    EXPECT_EQ(found.size(), 1) << name.constData();
    return found.value(0, kNoNode);
}

// The value of the group's field `name` in `record`.
QByteArray Value(const TKVTree& tree, TNodeId record, const QByteArray& name) {
    // The fields of the group the record belongs to. Value looks up the field's position by name,
    // because imports can order fields differently.
    const TGroupFields& fields = tree.GroupFields(record);
    for (int i = 0; i < fields.Count(); ++i)
        if (fields.Names[std::size_t(i)] == name)
            return tree.FieldValue(record, i);
    // A non-fatal failure, so one missing field does not hide the other checks.
    ADD_FAILURE() << "no field " << name.constData();
    return {};
}

std::uint8_t TypeOf(const TKVTree& tree, TNodeId group, const QByteArray& name) {
    const TGroupFields& fields = tree.GroupFields(group);
    for (int i = 0; i < fields.Count(); ++i)
        if (fields.Names[std::size_t(i)] == name)
            return fields.Types[std::size_t(i)];
    ADD_FAILURE() << "no field " << name.constData();
    return 255;
}

QList<TAutoFillItem> Items(const TKVTree& tree, TNodeId record) {
    return UnpackAutoFillItems(tree.AutoFill(record));
}

bool HasLoss(const TMigrationPlan& plan, TMigrationLossKind kind, const QByteArray& entry, const QByteArray& detail) {
    // A loss matches only when its kind, entry and detail all agree. Some losses carry an empty
    // detail.
    for (const TMigrationLoss& loss : plan.Losses)
        if (loss.Kind == kind && loss.Entry == entry && loss.Detail == detail)
            return true;
    return false;
}

TEST(MigrationImportTest, KeePassCsv) {
    TKVTree tree;
    // An existing group whose name differs from the import's only in letter case, so the import is
    // renamed with a " (1)" suffix.
    kvtest::AddTestGroup(tree, "keepass", {{"Login", ftLogin}});
    const TImported imported = Import(tree, mfKeePassCsv, Fixture("keepass.csv"));
    const TNodeId group = imported.Result.Group;
    // Group names are unique without regard to case; the root group of the paths is dropped.
    EXPECT_EQ(tree.Name(group), "KeePass (1)");
    // The imported group gets a trash as its last child.
    EXPECT_EQ(tree.Kind(tree.Children(group).back()), nkTrash);
    const TNodeId mail = One(tree, group, "Mail");
    EXPECT_EQ(Value(tree, mail, "Login"), "jörg@example.org");
    EXPECT_EQ(Value(tree, mail, "Password"), "pa\"ss,1");
    EXPECT_EQ(Value(tree, mail, "URL"), "https://mail.example.org/login");
    EXPECT_EQ(tree.Comment(mail), "Line one\nLine two");
    const QDateTime changed(QDate(2024, 3, 1), QTime(10, 0), QTimeZone::utc());
    // The change time may differ by up to one second after conversion to the day-number form.
    EXPECT_LE(std::abs(FromDayNumber(tree.LastChanged(mail)).secsTo(changed)), 1);
    const TNodeId zurich = One(tree, One(tree, group, "Bank"), "Zürich");
    // Two records with the same name in the same folder are both kept, in file order.
    const QList<TNodeId> konten = Named(tree, zurich, "Konto");
    ASSERT_EQ(konten.size(), 2);
    // The TOTP value becomes a field of the additional-password type, empty in the record that had
    // none.
    EXPECT_EQ(Value(tree, konten[0], "TOTP"), "otpauth://totp/Bank?secret=JBFHX9CSUMMI2IFV");
    EXPECT_EQ(TypeOf(tree, group, "TOTP"), ftAdditionalPassword);
    EXPECT_EQ(Value(tree, konten[1], "Login"), "k456");
    EXPECT_EQ(Value(tree, konten[1], "TOTP"), "");
    // The address becomes a wildcard auto-fill item with a host-and-path pattern and the standard
    // login script. The record without an address gets no item.
    EXPECT_EQ(Items(tree, konten[0]),
              (QList<TAutoFillItem>{{true, aftURL, "bank.example.ch:8443/*", "%Login%{Tab}%Password%{Enter}"}}));
    EXPECT_TRUE(Items(tree, konten[1]).isEmpty());
    EXPECT_EQ(imported.Result.Records, 3);
    EXPECT_EQ(imported.Result.Folders, 2);
}

TEST(MigrationImportTest, KeePassXml) {
    TKVTree tree;
    const TImported imported = Import(tree, mfKeePassXml, Fixture("keepass.xml"));
    const TNodeId group = imported.Result.Group;
    EXPECT_EQ(tree.Name(group), "KeePass");
    const TNodeId cafe = One(tree, group, "Café & Co");
    EXPECT_EQ(Value(tree, cafe, "Login"), "anaïs");
    EXPECT_EQ(Value(tree, cafe, "Password"), "<\"quoted\">");
    EXPECT_EQ(Value(tree, cafe, "PIN"), "4711");
    EXPECT_EQ(TypeOf(tree, group, "PIN"), ftAdditionalPassword);
    EXPECT_EQ(Value(tree, cafe, "Customer number"), "C-100");
    EXPECT_EQ(TypeOf(tree, group, "Customer number"), ftText);
    EXPECT_EQ(tree.Comment(cafe), "First line\nSecond line");
    EXPECT_EQ(Items(tree, cafe),
              (QList<TAutoFillItem>{{true, aftURL, "cafe.example.fr/*", "%Login%{Tab}%Password%{Enter}"}}));
    const TNodeId work = One(tree, group, "Work");
    // A folder without entries is still created.
    EXPECT_EQ(tree.Kind(One(tree, work, "Empty")), nkFolder);
    const QList<TNodeId> servers = Named(tree, work, "Server");
    ASSERT_EQ(servers.size(), 2);
    // An address that is no web page is matched as it stands.
    EXPECT_EQ(Items(tree, servers[0]),
              (QList<TAutoFillItem>{{false, aftURL, "ssh://10.0.0.1", "%Login%{Tab}%Password%{Enter}"}}));
    EXPECT_EQ(Value(tree, servers[1], "Login"), "admin");
    // Attachments and history cannot be carried over, so each is listed as a loss naming the
    // entry. The history detail is the count.
    EXPECT_TRUE(HasLoss(imported.Plan, mlAttachment, "Café & Co", "menu.pdf"));
    EXPECT_TRUE(HasLoss(imported.Plan, mlHistory, "Café & Co", "2"));
    EXPECT_EQ(imported.Plan.Folders, 2);
}

TEST(MigrationImportTest, KeePassRecycleBinGoesIntoTheTrash) {
    TKVTree tree;
    const TImported imported = Import(tree, mfKeePassXml, Fixture("keepass-recycle-bin.xml"));
    const TNodeId group = imported.Result.Group;
    EXPECT_EQ(Value(tree, One(tree, group, "Live"), "Password"), "live-secret");
    EXPECT_EQ(tree.Kind(One(tree, group, "Work")), nkFolder);
    // The source's bin does not become a folder; its entries go into the group's trash.
    EXPECT_TRUE(Named(tree, group, "Recycle Bin").isEmpty());
    const TNodeId trash = tree.TrashOf(group);
    ASSERT_NE(trash, kNoNode);
    EXPECT_EQ(tree.Children(group).back(), trash);
    const TNodeId old = One(tree, trash, "Old");
    EXPECT_EQ(Value(tree, old, "Password"), "old-secret");
    // An entry directly in the bin has an empty restore path. One in a bin subfolder keeps that
    // folder's name as its path.
    EXPECT_EQ(tree.TrashPath(old), MakeTrashPath({}));
    // A folder inside the bin becomes the place the record goes back to when restored.
    EXPECT_EQ(tree.TrashPath(One(tree, trash, "Older")), MakeTrashPath({"Archive"}));
    EXPECT_EQ(imported.Result.Records, 3);
    EXPECT_EQ(imported.Plan.Folders, 1);
}

TEST(MigrationImportTest, BitwardenCsv) {
    TKVTree tree;
    const TImported imported = Import(tree, mfBitwardenCsv, Fixture("bitwarden.csv"));
    const TNodeId group = imported.Result.Group;
    const TNodeId social = One(tree, group, "Social");
    const TNodeId fedi = One(tree, social, "Fédiverse");
    EXPECT_EQ(Value(tree, fedi, "Login"), "me@example.org");
    EXPECT_EQ(Value(tree, fedi, "Password"), "s3cr3t");
    EXPECT_EQ(Value(tree, fedi, "URL"), "https://social.example");
    EXPECT_EQ(Value(tree, fedi, "Recovery"), "word list");
    EXPECT_EQ(TypeOf(tree, group, "Recovery"), ftText);
    EXPECT_EQ(Value(tree, fedi, "api key"), "abc123");
    EXPECT_EQ(TypeOf(tree, group, "api key"), ftAdditionalPassword);
    EXPECT_EQ(Value(tree, fedi, "TOTP"), "JBFHX9CSUMMI2IFV");
    // The second address is an item too and is named in the comment.
    EXPECT_EQ(tree.Comment(fedi), "Note with \"quotes\"\nand a break\n\nURL: https://m.social.example");
    const QList<TAutoFillItem> fediItems = Items(tree, fedi);
    ASSERT_EQ(fediItems.size(), 2);
    EXPECT_EQ(fediItems[1].Target, "m.social.example/*");
    EXPECT_EQ(Value(tree, One(tree, One(tree, social, "Old"), "Fédiverse"), "Login"), "me2");
    EXPECT_EQ(tree.Comment(One(tree, group, "Wi-Fi")), "Password is on the router");
    // Favourite marks cannot be kept and are listed as a loss with an empty detail.
    EXPECT_TRUE(HasLoss(imported.Plan, mlFavourite, "Fédiverse", ""));
}

TEST(MigrationImportTest, BitwardenJson) {
    TKVTree tree;
    const TImported imported = Import(tree, mfBitwardenJson, Fixture("bitwarden.json"));
    const TNodeId group = imported.Result.Group;
    const TNodeId shopping = One(tree, group, "Shopping");
    // An empty folder is created with no children.
    EXPECT_EQ(tree.ChildCount(One(tree, group, "Archive")), 0);
    const TNodeId books = One(tree, One(tree, shopping, "Books"), "Bücher \"Online\"");
    EXPECT_EQ(Value(tree, books, "Login"), "leser");
    EXPECT_EQ(Value(tree, books, "Password"), "b00k$");
    EXPECT_EQ(Value(tree, books, "URL"), "https://books.example.de/login");
    EXPECT_EQ(Value(tree, books, "Member"), "M-42");
    EXPECT_EQ(Value(tree, books, "Security answer"), "Blau");
    EXPECT_EQ(TypeOf(tree, group, "Security answer"), ftAdditionalPassword);
    EXPECT_EQ(Value(tree, books, "Newsletter"), "true");
    EXPECT_EQ(Value(tree, books, "TOTP"), "otpauth://totp/Books?secret=ABC");
    // A non-web address also goes to the comment and becomes an item with wildcards off.
    EXPECT_EQ(tree.Comment(books), "Line 1\nLine 2\n\nURL: androidapp://de.example.books");
    const TAutoFillItem android = Items(tree, books).value(1);
    EXPECT_FALSE(android.UseWildcards);
    EXPECT_EQ(android.Target, "androidapp://de.example.books");
    EXPECT_EQ(android.Script, "%Login%{Tab}%Password%{Enter}");
    EXPECT_EQ(Named(tree, shopping, "Shop").size(), 2);
    EXPECT_EQ(tree.Comment(One(tree, group, "Door code")), "1234");
    // Entries of an unsupported item type are skipped, and their type is recorded as the loss
    // detail.
    EXPECT_TRUE(Named(tree, group, "Visa").isEmpty());
    EXPECT_TRUE(HasLoss(imported.Plan, mlItemType, "Visa", "card"));
    EXPECT_TRUE(HasLoss(imported.Plan, mlHistory, "Bücher \"Online\"", "1"));
    EXPECT_EQ(imported.Result.Records, 4);
}

TEST(MigrationImportTest, BrowserCsvs) {
    TKVTree tree;
    // Both imports go into one tree, and each creates its own group.
    const TMigrationResult firefox = Import(tree, mfFirefoxCsv, Fixture("firefox.csv")).Result;
    // Records without a name are named after the address's host.
    const TNodeId example = One(tree, firefox.Group, "www.example.com");
    EXPECT_EQ(Value(tree, example, "Login"), "élodie");
    EXPECT_EQ(Value(tree, example, "Password"), "p,a\"ss");
    EXPECT_EQ(Value(tree, example, "formActionOrigin"), "https://www.example.com");
    EXPECT_EQ(Value(tree, One(tree, firefox.Group, "intranet.example.com"), "httpRealm"), "Intranet realm");
    EXPECT_EQ(Items(tree, example).value(0).Target, "example.com/*");

    const TMigrationResult chromium = Import(tree, mfChromiumCsv, Fixture("chromium.csv")).Result;
    EXPECT_EQ(tree.Name(chromium.Group), "Chromium");
    const TNodeId named = One(tree, chromium.Group, "example.com");
    EXPECT_EQ(Value(tree, named, "Login"), "ünïcode");
    EXPECT_EQ(Value(tree, named, "Password"), "pw with \"quote\"");
    // Unlike the other formats, this comment keeps its CR LF as it was in the file.
    EXPECT_EQ(tree.Comment(named), "two\r\nlines");
    EXPECT_EQ(Value(tree, One(tree, chromium.Group, "shop.example.net"), "Login"), "buyer");
    // The group holds the fields its records need and no others.
    EXPECT_EQ(tree.GroupFields(chromium.Group).Count(), 3);
}

// More extra fields than a group holds: the rest go into the comment and are listed.
TEST(MigrationImportTest, FieldsBeyondTwentyGoToTheComment) {
    // Three of the four columns become fields (Login, Password, URL), and the name becomes the
    // record's name. The 19 extras bring the total to 22.
    QByteArray csv = "name,url,username,password";
    QByteArray row = "many,https://a.example,u,p";
    for (int i = 1; i <= 19; ++i) {
        csv += ",Extra " + QByteArray::number(i);
        row += ",v" + QByteArray::number(i);
    }
    TKVTree tree;
    const TImported imported = Import(tree, mfChromiumCsv, csv + "\n" + row + "\n");
    const TNodeId record = One(tree, imported.Result.Group, "many");
    // 3 standard fields plus Extra 1 to Extra 17 fill the group. Extra 18 and Extra 19 go to the
    // comment as "name: value" lines.
    EXPECT_EQ(tree.GroupFields(record).Count(), kMaxFields);
    EXPECT_EQ(Value(tree, record, "Extra 17"), "v17");
    EXPECT_EQ(tree.Comment(record), "Extra 18: v18\nExtra 19: v19");
    EXPECT_TRUE(HasLoss(imported.Plan, mlFieldToNotes, "many", "Extra 19"));
}

// Hostile or broken files are refused with a reason before the tree is touched.
TEST(MigrationImportTest, HostileFilesAreRefused) {
    // One byte over the value limit, which triggers the too-long refusal in every format that
    // carries it.
    const QByteArray huge(kMaxMigrationValueLength + 1, 'x');
    const struct {
        TMigrationFormat Format;
        QByteArray Data;
        const char* Key;
    } cases[] = {
        {mfFirefoxCsv, Fixture("BrokenQuoting.csv"), "msgMigrationBadQuoting"},
        {mfChromiumCsv, "name,url,username,password\n\"a\"b,c,d,e\n", "msgMigrationBadQuoting"},
        {mfKeePassCsv, "\"Title\",\"Password\"\n\"a\",\"" + huge + "\"\n", "msgMigrationValueTooLong"},
        {mfBitwardenCsv, "folder,name\nx,y\n", "msgMigrationWrongFormat"},
        {mfBitwardenCsv, "folder,name,type,login_password\n\"x,y,login,w\n", "msgMigrationBadQuoting"},
        {mfChromiumCsv, "name,url,username,password\n" + QByteArray(2000, ',') + "\n", "msgMigrationTooManyFields"},
        {mfFirefoxCsv, "url,username,password\n\xFF\xFE,a,b\n", "msgMigrationNotUtf8"},
        {mfKeePassXml, "<KeePassFile><Root>" + QByteArray("<Group>").repeated(100) + "</Root></KeePassFile>",
         "msgMigrationTooDeep"},
        {mfKeePassXml, "<KeePassFile><Root><Group><Name>a</Name></Group></Root>", "msgMigrationBadXml"},
        {mfKeePassXml, "<!DOCTYPE a [<!ENTITY e \"x\">]><KeePassFile><Root/></KeePassFile>", "msgMigrationBadXml"},
        {mfKeePassXml, "<html/>", "msgMigrationWrongFormat"},
        {mfKeePassXml,
         "<KeePassFile><Root><Group><Entry><String><Key>Notes</Key><Value>" + huge +
             "</Value></String></Entry></Group></Root></KeePassFile>",
         "msgMigrationValueTooLong"},
        {mfBitwardenJson, "{\"items\":" + QByteArray("[").repeated(200) + QByteArray("]").repeated(200) + "}",
         "msgMigrationTooDeep"},
        {mfBitwardenJson, "{\"items\": [{\"name\": \"a\",}]}", "msgMigrationBadJson"},
        {mfBitwardenJson, "{\"encrypted\": true, \"items\": []}", "msgMigrationEncryptedExport"},
        {mfBitwardenJson, "{\"items\": [{\"type\": 1, \"name\": \"" + huge + "\"}]}", "msgMigrationValueTooLong"},
        {mfBitwardenJson, "[]", "msgMigrationWrongFormat"},
        {mfChromiumCsv, QByteArray(kMaxMigrationFileSize + 1, ' '), "msgMigrationFileTooLarge"},
    };
    // Each case starts with a fresh tree, so a partial import by an earlier case cannot affect the
    // count check.
    for (const auto& test : cases) {
        TKVTree tree;
        kvtest::AddTestGroup(tree, "Existing", {{"Login", ftLogin}});
        try {
            Import(tree, test.Format, test.Data);
            // Reaching this line means the data was accepted, which is a failure.
            ADD_FAILURE() << "accepted: " << test.Key;
        } catch (const TMigrationError& error) {
            EXPECT_EQ(error.Key, QLatin1String(test.Key)) << test.Data.left(60).constData();
        }
        // The tree still has only the nodes AddTestGroup created.
        EXPECT_EQ(tree.NodeCount(), 2);
    }
}

TEST(MigrationImportTest, CsvCells) {
    // Traced: a quoted cell keeps its comma and turns "" into ", and a trailing comma gives an
    // empty last cell. The blank CR LF line is skipped, and a quoted LF stays inside its cell.
    EXPECT_EQ(ReadMigrationCsv("a,\"b,\"\"c\"\"\",\r\n\r\n\"x\ny\",z"),
              (QList<QList<QByteArray>>{{"a", "b,\"c\"", ""}, {"x\ny", "z"}}));
}

TEST(MigrationImportTest, FormatNames) {
    // Every format's name maps back to the same format.
    for (int f = 0; f < kMigrationFormatCount; ++f)
        EXPECT_EQ(MigrationFormatFromName(MigrationFormatName(TMigrationFormat(f))), TMigrationFormat(f));
    // A name matching no format gives an empty result.
    EXPECT_FALSE(MigrationFormatFromName(QStringLiteral("lastpass-csv")));
}

} // namespace
} // namespace kv
