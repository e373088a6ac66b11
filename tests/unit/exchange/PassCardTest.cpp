/*
 * Exercises exporting one item of an account (a record, a folder or a whole group) as a pass card
 * file and merging that card into another account. The fixture builds a "Home" source account with
 * nested folders, attached files and a trashed record, and a "Work" target. Each account is saved
 * to a file in a temporary folder and then loaded through a session, as the program does. Each
 * test exports with ExportPassCard, imports with ImportPassCard and a callback that answers
 * replace questions, then compares the session tree, the attachment store and the account file.
 * The last test checks only save path validation and needs no accounts.
 */
#include "core/exchange/PassCardExchange.h"

#include "unit/TestSupport.h"
#include "core/exchange/PassCardFormat.h"
#include "core/exchange/PassCardMerge.h"
#include "core/exchange/PassCardReader.h"
#include "core/exchange/PassCardSavePath.h"
#include "core/exchange/PassCardWriter.h"
#include "core/session/AccountSession.h"
#include "core/settings/Folders.h"
#include "core/settings/Options.h"
#include "core/storage/AccountHeader.h"
#include "core/storage/Crc32.h"
#include "core/storage/LzhCodec.h"
#include "core/storage/OpenAccount.h"
#include "core/storage/PluginHost.h"
#include "core/storage/StrongMethod.h"
#include "core/tree/Payload.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

namespace kv {
namespace {

// The explicit length of 21 keeps the embedded NUL, which the char-pointer constructor alone would
// stop at; the NUL, separators and CR LF must survive a card byte for byte.
const QByteArray kScan("scan\0bytes | # \r\n end", 21);
// Eleven bytes, the last two carriage returns, so any line-ending handling on the way through the
// card would show up.
const QByteArray kPhoto("\xFF\xD8 photo \r\r", 11);
const QByteArray kInbox("inbox mail");
const QByteArray kSent("sent mail");
const QByteArray kMine("the target's own file");

// Field order matches the Fields indexes in AddRecord: login 0, password 1, and the two File
// fields 2 and 3 that Contents and Ids read.
const QList<QPair<QByteArray, std::uint8_t>> kWebFields = {
    {"Login", ftLogin}, {"Password", ftPassword}, {"Scan", ftFile}, {"Photo", ftFile}};

// Answers yes to every question the tree asks, so loading and saving in tests never wait for a
// user.
class TNoQuestions : public TTreeQuestions {
public:
    // Every question gets true, whatever its text.
    bool AskYesNo(const QString&, const QString&) override { return true; }
};

// Each File field takes a value built as file name + Mark() + id, or stays empty for no
// attachment; the content itself must be stored separately under the same name and id.
TNodeId AddRecord(TKVTree& tree, TNodeId parent, const QByteArray& name, const QByteArray& login,
                  const QByteArray& scan = {}, const QByteArray& photo = {}) {
    TPasswordEntry record;
    record.Kind = nkRecord;
    record.Name = name;
    record.Fields[0] = login;
    record.Fields[1] = "pw of " + name;
    record.Fields[2] = scan;
    record.Fields[3] = photo;
    // -1 appends the node as the last child of `parent`.
    return tree.InsertNode(parent, -1, record);
}

TNodeId AddFolder(TKVTree& tree, TNodeId parent, const QByteArray& name) {
    TPasswordEntry folder;
    folder.Kind = nkFolder;
    folder.Name = name;
    return tree.InsertNode(parent, -1, folder);
}

// One account in a folder, open in a session as the program opens it.
struct TAccountUnderTest {
    // Session takes references to Account, Options and Questions, which are declared before it and
    // so are constructed first; keep Session the last member. Backups are off so no extra files
    // appear in the folder.
    TAccountUnderTest(const QString& folder, const QString& name, const TFolders& folders, TPluginHost& plugins)
        : Options(folders), Session(Account, plugins, Options, folders, Questions) {
        Options.BackupEnabled = false;
        Account.SetFolder(folder);
        Account.SetName(name);
        // Each account's password is "master " followed by its name, e.g. "master Home".
        Account.SetPassword("master " + name.toUtf8());
        Account.SetMethod(QString::fromLatin1(kStrongMethod));
    }
    // Writes `tree` as the account's file and opens the session on it.
    void Create(TKVTree& tree, TPluginHost& plugins) {
        TStorageEnvironment env;
        env.Plugins = &plugins;
        env.Backup.Enabled = false;
        // SaveTree writes the file first so Load then reads it the way the program would; an
        // ASSERT here only leaves Create, so callers see the failure but keep running.
        ASSERT_TRUE(SaveTree(tree, Account, env, false));
        ASSERT_TRUE(Session.Load());
    }
    // The key that opens this account's attachment store, used to read or add contents.
    TStoreKey Key() { return Session.StoreKey(); }
    QByteArray File() { return kvtest::ReadAll(Account.AccountFile()); }

    TNoQuestions Questions;
    TOpenAccount Account;
    TOptions Options;
    TAccountSession Session;
};

class PassCardTest : public ::testing::Test {
protected:
    // Members initialise in declaration order, so FDir already exists when FFolder copies its
    // path. The trailing slash on Data makes it a folder prefix.
    PassCardTest() : FPlugins(QStringLiteral(KORVANE_PLUGIN_DIR)), FFolder(FDir.path()) {
        FFolders.Data = FDir.path() + QLatin1Char('/');
    }

    // "Home": Web/A/B/C/Deep with two files, Web/Mail with Inbox (a file), Sent (a file), Spam
    // and Old/Archive, Web/Top, a trashed record, and a group of other fields.
    std::unique_ptr<TAccountUnderTest> MakeSource() {
        auto account = std::make_unique<TAccountUnderTest>(FFolder, QStringLiteral("Home"), FFolders, FPlugins);
        TKVTree tree;
        // AddTestGroup returns the group node, the parent of the folder chain below.
        const TNodeId web = kvtest::AddTestGroup(tree, "Web", kWebFields);
        const TNodeId c = AddFolder(tree, AddFolder(tree, AddFolder(tree, web, "A"), "B"), "C");
        // Ids ab1 and ab2 tie these field values to the contents added to the batch below.
        AddRecord(tree, c, "Deep", "deep", "scan.pdf" + Mark() + "ab1", "me.jpg" + Mark() + "ab2");
        const TNodeId mail = AddFolder(tree, web, "Mail");
        AddRecord(tree, mail, "Inbox", "in", "in.txt" + Mark() + "ab3");
        AddRecord(tree, mail, "Sent", "out", "out.txt" + Mark() + "ab4");
        AddRecord(tree, mail, "Spam", "spam");
        AddRecord(tree, AddFolder(tree, mail, "Old"), "Archive", "old");
        AddRecord(tree, web, "Top", "top");
        // A record put in the group's trash: no import may carry it into the target.
        const TNodeId gone = AddRecord(tree, tree.TrashOf(web), "Gone", "gone");
        tree.SetTrashPath(gone, "\r");
        kvtest::AddTestGroup(tree, "Notes", {{"Text", ftText}});
        // Built from the same password and method the session will use after Create, so the
        // contents stored now can be read back through the session.
        const TStoreKey key{&FPlugins, account->Account.Password(), QString::fromLatin1(kStrongMethod)};
        {
            // The batch lives only in this block; Commit writes the contents before Create saves
            // the tree.
            TAttachmentBatch batch(tree.Attachments(), key);
            batch.Add("scan.pdf", "ab1", kScan);
            batch.Add("me.jpg", "ab2", kPhoto);
            batch.Add("in.txt", "ab3", kInbox);
            batch.Add("out.txt", "ab4", kSent);
            batch.Commit();
        }
        account->Create(tree, FPlugins);
        return account;
    }

    // "Work": an empty group "Web" of the same fields, and "Web" of other fields when asked.
    std::unique_ptr<TAccountUnderTest> MakeTarget(bool sameFields = true) {
        auto account = std::make_unique<TAccountUnderTest>(FFolder, QStringLiteral("Work"), FFolders, FPlugins);
        TKVTree tree;
        kvtest::AddTestGroup(tree, "Web",
                             sameFields ? kWebFields : QList<QPair<QByteArray, std::uint8_t>>{{"Login", ftLogin}});
        account->Create(tree, FPlugins);
        return account;
    }

    // Every card is written in FFolder, which the first test moves to a fresh folder per case.
    QString CardPath(const char* name = "card") {
        return FFolder + QLatin1Char('/') + QLatin1String(name) + QLatin1String(".passcard");
    }

    // The contents of a record's two File fields, as the program extracts them.
    static QList<QByteArray> Contents(TAccountUnderTest& account, TNodeId record) {
        QList<QByteArray> contents;
        TKVTree& tree = account.Session.Tree();
        for (int field : {2, 3}) {
            const TAttachmentRef ref = SplitAttachmentValue(tree.FieldValue(record, field));
            if (!ref.Valid)
                continue;
            bool found = false;
            contents << FindAttachment(tree.Attachments(), account.Key(), ref.FileName, ref.Id, found);
            EXPECT_TRUE(found) << ref.FileName.constData();
        }
        return contents;
    }

    // Only the ids of valid references, in field order 2 then 3; used to tell fresh ids from kept
    // ones.
    static QList<QByteArray> Ids(TKVTree& tree, TNodeId record) {
        QList<QByteArray> ids;
        for (int field : {2, 3}) {
            const TAttachmentRef ref = SplitAttachmentValue(tree.FieldValue(record, field));
            if (ref.Valid)
                ids << ref.Id;
        }
        return ids;
    }

    // An empty store counts 0 without building a batch; otherwise the batch reports how many
    // contents the store holds.
    static int StoreCount(TAccountUnderTest& account) {
        if (account.Session.Tree().Attachments().IsEmpty())
            return 0;
        const TAttachmentBatch batch(account.Session.Tree().Attachments(), account.Key());
        return batch.Count();
    }

    QTemporaryDir FDir;
    TFolders FFolders;
    TPluginHost FPlugins;
    QString FFolder;
};

// Cards of a record three folders deep, a folder and a group, with the account's password and
// with one of their own, merged into another account three times: added, replaced with
// "yes to all", kept with "no to all". Attachments come back byte-identical under fresh ids,
// one copy of everything stays, the trash never travels, and each merge is in the file.
TEST_F(PassCardTest, CardsOfEveryKindMergeAndMergeAgain) {
    // DeepAt is nullptr for folder cards, where the Inbox record is checked instead. A record card
    // lands directly under the group, as "Web/Deep", while a group card keeps its full path.
    const struct {
        const char* Path;
        TNodeKind Kind;
        bool OwnPassword;
        const char* DeepAt; // where the deep record lands
        QStringList AlsoThere;
    } cases[] = {
        {"Web/A/B/C/Deep", nkRecord, false, "Web/Deep", {}},
        {"Web/A/B/C/Deep", nkRecord, true, "Web/Deep", {}},
        {"Web/Mail", nkFolder, false, nullptr, {"Web/Mail/Inbox", "Web/Mail/Old/Archive", "Web/Mail/Spam"}},
        {"Web/Mail", nkFolder, true, nullptr, {"Web/Mail/Inbox", "Web/Mail/Old/Archive"}},
        {"Web", nkGroup, false, "Web/A/B/C/Deep", {"Web/Top", "Web/Mail/Sent", "Web/Mail/Old/Archive"}},
        {"Web", nkGroup, true, "Web/A/B/C/Deep", {"Web/Top"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.Path) + (c.OwnPassword ? " own password" : " account password"));
        // Each case in a folder of its own.
        QTemporaryDir dir;
        // MakeSource, MakeTarget and CardPath all read FFolder, so each case gets its own account
        // files and card; `dir` lives until the end of the case.
        FFolder = dir.path();
        auto source = MakeSource();
        auto target = MakeTarget();
        // With the account password the card opens with the same secret as the source account;
        // otherwise it has one of its own.
        const QByteArray password = c.OwnPassword ? QByteArray("own card password") : source->Account.Password();
        const TNodeId item = source->Session.Tree().FindPath(c.Path);
        ASSERT_NE(item, kNoNode);

        const TPassCardOutcome written =
            ExportPassCard(source->Session, item, {password, QString::fromLatin1(kStrongMethod)}, CardPath());
        ASSERT_TRUE(written.Done) << written.ErrorText.toStdString();
        const QByteArray card = kvtest::ReadAll(CardPath());
        // The byte at offset 33 is the item kind, as the damaged-card test also shows by changing
        // it; the card must not be readable by group or others.
        EXPECT_EQ(std::uint8_t(card[33]), c.Kind);
        EXPECT_EQ(ParseAccountHeader(card)->Method, QString::fromLatin1(kStrongMethod));
        EXPECT_EQ(QFile(CardPath()).permissions() & (QFile::ReadGroup | QFile::ReadOther), QFile::Permissions());

        // The card's password is its own: the target account's password does not open it.
        const TPassCardOutcome wrong =
            ImportPassCard(target->Session, CardPath(), c.OwnPassword ? target->Account.Password() : "nope", {});
        EXPECT_EQ(wrong.Key, QStringLiteral("strPasscardLoadError"));
        EXPECT_TRUE(wrong.WrongPassword);

        int asked = 0;
        TReplaceAnswer answer = raYesToAll;
        // Counts how often the merge asks and replies with whatever `answer` holds for the current
        // round.
        const TAskReplace ask = [&](const QByteArray&) {
            ++asked;
            return answer;
        };
        TKVTree& tree = target->Session.Tree();
        // Folder cards are checked through Inbox, which carries one file; record and group cards
        // through Deep, which carries two.
        const QByteArray deepPath = c.DeepAt ? QByteArray(c.DeepAt) : QByteArray("Web/Mail/Inbox");
        const QList<QByteArray> deepContents = c.DeepAt ? QList<QByteArray>{kScan, kPhoto} : QList<QByteArray>{kInbox};
        // Starts with the source's ids, so round 0 already checks that the import stored its
        // contents under new ids.
        QList<QByteArray> previousIds = {"ab1", "ab2", "ab3", "ab4"};
        int nodes = 0;
        // Round 0 adds into an empty group and asks nothing; round 1 replaces with "yes to all",
        // round 2 keeps with "no to all", each asking once.
        for (int round = 0; round < 3; ++round) {
            SCOPED_TRACE(round);
            answer = round == 2 ? raNoToAll : raYesToAll;
            asked = 0;
            const TPassCardOutcome merged = ImportPassCard(target->Session, CardPath(), password, ask);
            ASSERT_TRUE(merged.Done) << merged.Key.toStdString() << merged.ErrorText.toStdString();
            EXPECT_FALSE(merged.SaveFailed);
            EXPECT_EQ(asked, round == 0 ? 0 : 1) << "a \"to all\" answer is asked once";
            const TNodeId deep = tree.FindPath(deepPath);
            ASSERT_NE(deep, kNoNode);
            // The level equals the number of slashes: "Web/A/B/C/Deep" is level 4, "Web/Deep"
            // level 1, the group itself level 0.
            EXPECT_EQ(tree.Level(deep), deepPath.count('/'));
            for (const QString& path : c.AlsoThere)
                EXPECT_NE(tree.FindPath(path.toUtf8()), kNoNode) << path.toStdString();
            EXPECT_EQ(tree.Children(tree.TrashOf(deep)).size(), 0u) << "the trash does not travel";
            // Children of kNoNode are the groups; one means the card joined the existing "Web"
            // rather than adding a group.
            EXPECT_EQ(tree.ChildCount(kNoNode), 1) << "the group of the same fields takes the card";
            EXPECT_EQ(Contents(*target, deep), deepContents);
            const QList<QByteArray> ids = Ids(tree, deep);
            // Replaced records get contents under new ids in rounds 0 and 1; in round 2 the kept
            // records must still show the ids of round 1.
            for (const QByteArray& id : ids) {
                if (round == 2)
                    EXPECT_TRUE(previousIds.contains(id)) << "kept records keep their files";
                else
                    EXPECT_FALSE(previousIds.contains(id)) << "every import stores under fresh ids";
            }
            previousIds = ids;
            // The count after the first import becomes the baseline; later rounds that replace or
            // keep must not grow the tree.
            if (round == 0)
                nodes = tree.NodeCount();
            EXPECT_EQ(tree.NodeCount(), nodes) << "one copy of everything";
            // Focus is the group for a group card, the landed record for a record card, and the
            // Mail folder for a folder card.
            EXPECT_EQ(merged.Merge.Focus,
                      c.Kind == nkGroup ? tree.FindPath("Web") : tree.FindPath(c.DeepAt ? c.DeepAt : "Web/Mail"));
        }
        // Replaced records left no contents behind.
        int files = 0;
        // A pre-order walk from kNoNode visits every node; summing the references of all records
        // and comparing with the store shows no orphaned contents stayed behind.
        for (TNodeId at = tree.NextPreOrder(kNoNode); at != kNoNode; at = tree.NextPreOrder(at))
            if (tree.Kind(at) == nkRecord)
                files += Ids(tree, at).size();
        EXPECT_EQ(StoreCount(*target), files);
        // What the session holds is what the file holds.
        TOpenAccount reader;
        reader.SetFolder(target->Account.Folder());
        reader.SetName(target->Account.Name());
        reader.SetPassword(target->Account.Password());
        reader.SetMethod(target->Account.Method());
        TKVTree loaded;
        LoadTree(loaded, reader, FPlugins);
        EXPECT_EQ(loaded.NodeCount(), tree.NodeCount());
        // Same node count and same serialised body: the merges were saved, not only held in
        // memory.
        EXPECT_EQ(WriteBody(loaded), WriteBody(tree));
    }
}

// The attachment list is consumed record by record, declined ones included: a "no" never
// shifts a content onto the next record, and removing an imported record never takes another
// record's file, also when the card came from the same account.
TEST_F(PassCardTest, ContentsStayWithTheirRecords) {
    auto source = MakeSource();
    ASSERT_TRUE(ExportPassCard(source->Session, source->Session.Tree().FindPath("Web/Mail"),
                               {"card", QString::fromLatin1(kStrongMethod)}, CardPath())
                    .Done);
    auto target = MakeTarget();
    TKVTree& tree = target->Session.Tree();
    // The target already has "mail" in lower case; the card's "Mail" folder must merge into it
    // rather than add a sibling.
    const TNodeId mail = AddFolder(tree, tree.FindPath("Web"), "mail"); // the same name in other letters
    // Same id ab3 as the card's Inbox file, with different content, so a mix-up of contents by id
    // would show.
    const TNodeId inbox = AddRecord(tree, mail, "INBOX", "mine", "mine.txt" + Mark() + "ab3");
    AddAttachment(tree.Attachments(), target->Key(), "mine.txt", "ab3", kMine);
    ASSERT_TRUE(target->Session.Save(false));

    QList<QByteArray> asked;
    // Declines everything: only Inbox collides and is asked about; the other card items are added
    // without questions.
    const TPassCardOutcome merged = ImportPassCard(target->Session, CardPath(), "card", [&](const QByteArray& name) {
        asked << name;
        return raNo;
    });
    ASSERT_TRUE(merged.Done);
    EXPECT_EQ(asked, QList<QByteArray>{"Inbox"});
    EXPECT_EQ(merged.Merge.Kept, 1);
    EXPECT_EQ(tree.FindPath("Web/mail"), mail) << "the existing folder takes the card's items";
    // The declined record keeps its own content even though the card brought a file under the same
    // id.
    EXPECT_EQ(Contents(*target, inbox), QList<QByteArray>{kMine});
    EXPECT_EQ(tree.FieldValue(inbox, 0), "mine");
    const TNodeId sent = tree.FindPath("Web/Mail/Sent");
    EXPECT_EQ(Contents(*target, sent), QList<QByteArray>{kSent});

    // Deleting the imported Sent record must remove only its own content.
    target->Session.Ops().DeleteItem(sent, false);
    EXPECT_EQ(Contents(*target, inbox), QList<QByteArray>{kMine});

    // Into the account it came from: the copy has files of its own.
    ASSERT_TRUE(ExportPassCard(source->Session, source->Session.Tree().FindPath("Web/A/B/C/Deep"),
                               {source->Account.Password(), QString::fromLatin1(kDefaultNoneMethod)}, CardPath("deep"))
                    .Done);
    ASSERT_TRUE(ImportPassCard(source->Session, CardPath("deep"), source->Account.Password(), {}).Done);
    TKVTree& home = source->Session.Tree();
    const TNodeId copy = home.FindPath("Web/Deep");
    ASSERT_NE(copy, kNoNode);
    // Deleting the copy at "Web/Deep" must leave the original record's two files readable.
    source->Session.Ops().DeleteItem(copy, false);
    EXPECT_EQ(Contents(*source, home.FindPath("Web/A/B/C/Deep")), (QList<QByteArray>{kScan, kPhoto}));
}

// A card whose group has fields no group of the account has adds its group, named apart from
// the group of the same name; a second import merges into that new group.
TEST_F(PassCardTest, ACardOfOtherFieldsAddsItsGroupOnce) {
    auto source = MakeSource();
    ASSERT_TRUE(ExportPassCard(source->Session, source->Session.Tree().FindPath("Web/Top"),
                               {"card", QString::fromLatin1(kStrongMethod)}, CardPath())
                    .Done);
    auto target = MakeTarget(false);
    TKVTree& tree = target->Session.Tree();
    // The first import adds "Web (2)" because the fields differ; the second finds that group and
    // merges into it, so the group count stays 2.
    for (int round = 0; round < 2; ++round) {
        const TPassCardOutcome merged =
            ImportPassCard(target->Session, CardPath(), "card", [](const QByteArray&) { return raYes; });
        ASSERT_TRUE(merged.Done);
        EXPECT_EQ(merged.Merge.NewGroup, round == 0);
        EXPECT_EQ(tree.ChildCount(kNoNode), 2);
        EXPECT_NE(tree.FindPath("Web (2)/Top"), kNoNode);
        // The added group gets a trash node of its own.
        EXPECT_NE(tree.TrashOf(tree.FindPath("Web (2)")), kNoNode);
    }
}

// Damaged cards, wrong passwords, foreign method names and a store that cannot be opened
// leave the account as it was: tree, store and file.
TEST_F(PassCardTest, ACardThatFailsChangesNothing) {
    auto source = MakeSource();
    ASSERT_TRUE(ExportPassCard(source->Session, source->Session.Tree().FindPath("Web/Mail"),
                               {"card", QString::fromLatin1(kStrongMethod)}, CardPath())
                    .Done);
    const QByteArray good = kvtest::ReadAll(CardPath());
    const auto header = ParseAccountHeader(good);
    // A trailer position is needed for the "trailer altered" case to change bytes inside it.
    ASSERT_GT(header->TrailerPosition, 0);

    // A card built from a plain text of our choosing, without encryption.
    const auto plainCard = [&](const QByteArray& body, const QByteArray& list, TNodeKind kind) {
        return EncodePassCard(FPlugins, kind, {body, list}, {"card", QString::fromLatin1(kDefaultNoneMethod)});
    };
    // Body and attachment list of the Mail folder, the plain material that the damaged cases
    // alter.
    TPassCardPlain mail =
        BuildPassCardPlain(source->Session.Tree(), source->Session.Tree().FindPath("Web/Mail"), source->Key());
    QByteArray notNested = mail.Body;
    // Changes the number at the start of the Archive entry so the levels in the body no longer
    // nest, as the case name says.
    notNested.replace("\r3##2##Archive", "\r5##2##Archive");
    QByteArray badMethod = good;
    // Overwrites the 21 bytes at offset 8, the method name, with a name holding path parts, padded
    // with NULs to the same width so the rest of the header stays in place.
    badMethod.replace(8, 21, QByteArray("../../tmp/evil").leftJustified(21, '\0'));

    const struct {
        const char* Name;
        QByteArray Bytes;
        QByteArray Password;
        const char* Key; // nullptr: a load error or a storage error text, as the plug-in tells it
    } cases[] = {
        {"wrong password", good, "not the card's", "strPasscardLoadError"},
        {"not a card", "hello", "card", "msgPasscardHiaderFailed"},
        {"magic without KV", "XY" + good.mid(2), "card", "msgPasscardHiaderFailed"},
        {"kind byte out of range", good.left(33) + '\x07' + good.mid(34), "card", "msgPasscardHiaderFailed"},
        {"truncated", good.left(good.size() - 5), "card", "strPasscardLoadError"},
        {"cipher block altered", good.left(150) + char(good[150] ^ 1) + good.mid(151), "card", nullptr},
        {"trailer altered", good.left(good.size() - 3) + char(good[good.size() - 3] ^ 1) + good.right(2), "card",
         nullptr},
        {"method not a bare name", badMethod, "card", nullptr},
        {"contents missing", plainCard(mail.Body, mail.AttachmentList.left(5), nkFolder), "card",
         "strPasscardLoadError"},
        {"levels that do not nest", plainCard(notNested, mail.AttachmentList, nkFolder), "card",
         "strPasscardLoadError"},
        {"kind byte not the item's", plainCard(mail.Body, mail.AttachmentList, nkRecord), "card",
         "strPasscardLoadError"},
        {"payload check value wrong", plainCard(mail.Body, {}, nkFolder).replace("Inbox", "Inbax"), "card",
         "strPasscardLoadError"},
        // Without encryption nothing but the stream itself tells that the files were cut off.
        {"attached files cut short", plainCard(mail.Body, mail.AttachmentList, nkFolder).chopped(3), "card",
         "strPasscardLoadError"},
    };
    // The target already holds a Mail/Inbox with its own file, so a failing import that touched
    // existing records would show in the snapshots.
    auto target = MakeTarget();
    const TNodeId web = target->Session.Tree().FindPath("Web");
    AddRecord(target->Session.Tree(), AddFolder(target->Session.Tree(), web, "Mail"), "Inbox", "mine",
              "mine.txt" + Mark() + "ab3");
    AddAttachment(target->Session.Tree().Attachments(), target->Key(), "mine.txt", "ab3", kMine);
    ASSERT_TRUE(target->Session.Save(false));
    // Snapshots of the file, the serialised tree and the held store bytes, compared after every
    // failed import.
    const QByteArray file = target->File();
    const QByteArray body = WriteBody(target->Session.Tree());
    const QByteArray store = target->Session.Tree().Attachments().Held();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        kvtest::WriteAll(CardPath("bad"), c.Bytes);
        const TPassCardOutcome outcome =
            ImportPassCard(target->Session, CardPath("bad"), c.Password, [](const QByteArray&) { return raYesToAll; });
        EXPECT_FALSE(outcome.Done);
        if (c.Key)
            EXPECT_EQ(outcome.Key, QLatin1String(c.Key));
        else
            EXPECT_TRUE(outcome.Key == QLatin1String("strPasscardLoadError") || !outcome.ErrorText.isEmpty());
        if (std::string(c.Name) == "method not a bare name") {
            EXPECT_TRUE(outcome.ErrorText.startsWith(QLatin1String("Can't decrypt string with")));
        }
        EXPECT_EQ(WriteBody(target->Session.Tree()), body);
        EXPECT_EQ(target->Session.Tree().Attachments().Held(), store);
        EXPECT_EQ(target->File(), file);
    }
    // A file above the cap is refused before it is read (a sparse file: no room on disk).
    {
        QFile big(CardPath("big"));
        // resize makes a sparse file one byte over the cap; the block closes it before the import
        // checks its size.
        ASSERT_TRUE(big.open(QIODevice::WriteOnly) && big.resize(kMaxPassCardSize + 1));
    }
    EXPECT_EQ(ImportPassCard(target->Session, CardPath("big"), "card", {}).Key, QLatin1String("msgPasscardTooLarge"));

    // The store cannot be opened (a wrong key): the merge raises before the tree changes.
    const TPassCard card = ReadPassCardFile(FPlugins, CardPath(), "card");
    const TStoreKey wrongKey{&FPlugins, "not the master", QString::fromLatin1(kStrongMethod)};
    EXPECT_THROW(MergePassCard(target->Session.Ops(), wrongKey, card, [](const QByteArray&) { return raYesToAll; }),
                 EStorageError);
    EXPECT_EQ(WriteBody(target->Session.Tree()), body);
    EXPECT_EQ(target->Session.Tree().Attachments().Held(), store);

    // A read-only account takes no card.
    target->Options.ReadOnly = true;
    EXPECT_EQ(ImportPassCard(target->Session, CardPath(), "card", {}).Key,
              QStringLiteral("msgCanNotEditItemBecauseAccountIsReadOnly"));
    EXPECT_EQ(target->File(), file);
}

TEST(PassCardSavePathTest, PathsAreCheckedInOrder) {
    QTemporaryDir dir;
    const QString root = dir.path();
    kvtest::WriteAll(root + QStringLiteral("/old.passcard"), "x");
    kvtest::WriteAll(root + QStringLiteral("/locked.passcard"), "x");
    QFile::setPermissions(root + QStringLiteral("/locked.passcard"), QFile::ReadOwner);
    // Permission bits do not stop root from writing, so for root the locked card is accepted as an
    // existing file.
    const bool root_user = geteuid() == 0;
    const struct {
        QString Typed;
        const char* Refusal;
        QString Path;
        bool Exists;
    } cases[] = {
        {root + QLatin1Char('/') + QString(256, QLatin1Char('n')), "msgPathLengthError", {}, false},
        {root + QStringLiteral("//card"), "MsgWarningPasscardSavePathError", {}, false},
        {root + QStringLiteral("/"), "MsgWarningPasscardSavePathError", {}, false},
        {root + QStringLiteral("/   "), "MsgWarningPasscardSavePathError", {}, false},
        {QStringLiteral("relative/card"), "MsgWarningPasscardSavePathError", {}, false},
        {root + QStringLiteral("/old.passcard/x"), "MsgWarningPasscardSavePathError", {}, false},
        {root + QStringLiteral("/new/sub/card.txt"), "", root + QStringLiteral("/new/sub/card.passcard"), false},
        {root + QStringLiteral("/card"), "", root + QStringLiteral("/card.passcard"), false},
        {root + QStringLiteral("/old.PASSCARD"), "", root + QStringLiteral("/old.passcard"), true},
        {root + QStringLiteral("/locked.passcard"), root_user ? "" : "msgPasscartFileIsReadOnly",
         root_user ? root + QStringLiteral("/locked.passcard") : QString(), root_user},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Typed.toStdString());
        const TPassCardSavePath verdict = CheckPassCardSavePath(c.Typed);
        EXPECT_EQ(verdict.Refusal, QLatin1String(c.Refusal));
        // An empty Refusal means accepted; only then are Path and Exists checked.
        if (!*c.Refusal) {
            EXPECT_EQ(verdict.Path, c.Path);
            EXPECT_EQ(verdict.Exists, c.Exists);
        }
    }
    // The extension test is exact and case-sensitive: ".PassCard" and a trailing ".bak" do not
    // count.
    EXPECT_TRUE(IsPassCardFileName(QStringLiteral("/a/b.passcard")));
    EXPECT_FALSE(IsPassCardFileName(QStringLiteral("/a/b.PassCard")));
    EXPECT_FALSE(IsPassCardFileName(QStringLiteral("/a/b.passcard.bak")));
}

} // namespace
} // namespace kv
