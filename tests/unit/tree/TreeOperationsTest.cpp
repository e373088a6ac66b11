/*
 * Exercises TTreeOperations, which checks and applies user edits to a TKVTree. It covers adding,
 * renaming, deleting to and from the trash, restoring, moving, dropping, sorting, bookmarks and
 * attached files. Each test runs against a real tree, options, plugin host and save scheduler. The
 * scheduler's save callback only records the backup flag it was given, so tests can check whether
 * an operation asked for a save. User prompts come from TScriptedQuestions, which replays queued
 * answers and logs each prompt as key:name. Tests can therefore assert both which question was
 * asked and what follows a yes or a no.
 */
#include "core/tree/TreeOperations.h"

#include "core/settings/Folders.h"
#include "core/settings/Language.h"
#include "core/settings/Options.h"
#include "core/storage/PluginHost.h"
#include "core/tree/TreeSort.h"

#include <QList>
#include <QString>

#include <algorithm>
#include <deque>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

using namespace kv;

namespace {

// Answers the tree's questions from a queue (yes when it runs dry) and records them.
class TScriptedQuestions : public TTreeQuestions {
public:
    // Each prompt is logged before it is answered. An empty queue answers yes, so a test queues
    // answers only up to the last no it needs.
    bool AskYesNo(const QString& key, const QString& name) override {
        Asked << key + QLatin1Char(':') + name;
        if (Answers.empty())
            return true;
        const bool answer = Answers.front();
        Answers.pop_front();
        return answer;
    }
    // Counts every master password prompt and answers with the fixed MasterAnswer.
    bool AskMasterPassword() override {
        ++MasterAsked;
        return MasterAnswer;
    }
    std::deque<bool> Answers;
    QStringList Asked;
    bool MasterAnswer = true;
    int MasterAsked = 0;
};

class TreeOperationsTest : public ::testing::Test {
protected:
    // The language is installed once for the whole suite, before any test builds its fixture.
    static void SetUpTestSuite() {
        SetLanguage(std::make_shared<TLanguage>(QStringLiteral(KORVANE_FIXTURES_DIR "/../../resources/Language/")));
    }
    // Clearing the language afterwards keeps this suite's setting out of later suites.
    static void TearDownTestSuite() { SetLanguage(nullptr); }

    // Members initialize in declaration order. FSaver's callbacks read Saves and Clock, and Ops
    // binds Tree, FOptions, FSaver and Questions, all declared earlier. Reordering those fields
    // would hand Ops unconstructed objects. Now is declared after Ops, but it is read only when
    // the callback runs.
    TreeOperationsTest()
        : FOptions(TFolders{}), FPlugins(QStringLiteral(KORVANE_PLUGIN_DIR)), FSaver(
                                                                                  [this](bool backup) {
                                                                                      // Returning true reports the save as successful, so
                                                                                      // operations go on as after a real save.
                                                                                      Saves.push_back(backup);
                                                                                      return true;
                                                                                  },
                                                                                  [this] { return Clock; }),
          Ops(Tree, FOptions, FSaver, Questions) {
        // This key is used to store attached files. FileOf and StoreCount open the store with the
        // same plugin host, key and method so they can read what Ops wrote.
        Ops.SetStoreKey({&FPlugins, "secret", QString::fromLatin1(kDefaultNoneMethod)});
        // Ops reads the time through this callback on each use, so a test can change Now between
        // calls.
        Ops.SetNow([this] { return Now; });
    }

    // A group with the fields Login, Password, File and its trash.
    TNodeId Group(const QByteArray& name, bool sorted = false) {
        TPasswordEntry entry;
        entry.Kind = nkGroup;
        entry.Name = name;
        entry.Fields[0] = "Login";
        entry.Fields[1] = "Password";
        entry.Fields[2] = "File";
        entry.FieldTypes = {ftLogin, ftPassword, ftFile};
        // A Flag of 1 makes the group sort its records by itself, which is what blocks manual
        // moves in a sorted group.
        entry.Flag = sorted ? 1 : 0;
        // AddGroup also creates the group's trash, which is why every Names list ends with
        // "Trash".
        const TTreeResult result = Ops.AddGroup(entry);
        EXPECT_TRUE(result.Done());
        return result.Focus;
    }
    TNodeId Folder(TNodeId container, const QByteArray& name) {
        // Passing true puts the folder inside the focused item. The refusal table below uses false
        // to place a folder beside it.
        const TTreeResult result = Ops.AddFolder(container, name, true);
        EXPECT_TRUE(result.Done()) << result.Refusal.toStdString();
        return result.Focus;
    }
    TNodeId Record(TNodeId container, const QByteArray& name, const QByteArray& file = {}) {
        // NewRecordEntry prefills the entry for the container's fields. Index 0 is Login, 1
        // Password and 2 File.
        TPasswordEntry entry = Ops.NewRecordEntry(container);
        entry.Name = name;
        entry.Fields[0] = "user";
        entry.Fields[1] = "pass-" + name;
        std::vector<TAttachmentChange> files;
        if (!file.isEmpty()) {
            // MakeAttachmentValue packs the file name and a fresh id into the File field. The
            // acAdd change carries the content to store under that id.
            const QByteArray id = NewAttachmentId();
            entry.Fields[2] = MakeAttachmentValue(name + ".txt", id);
            files.push_back({TAttachmentChange::acAdd, name + ".txt", id, {}, file});
        }
        const TTreeResult result = Ops.AddRecord(container, entry, files);
        EXPECT_TRUE(result.Done()) << result.Refusal.toStdString();
        return result.Focus;
    }
    // The stored content of a record's attached file; empty with found false when missing.
    QByteArray FileOf(TNodeId record, bool& found) {
        // SplitAttachmentValue reverses MakeAttachmentValue, recovering the file name and id from
        // field 2.
        const TAttachmentRef ref = SplitAttachmentValue(Tree.FieldValue(record, 2));
        TAttachmentBatch batch(Tree.Attachments(), {&FPlugins, "secret", QString::fromLatin1(kDefaultNoneMethod)});
        return batch.Find(ref.FileName, ref.Id, found);
    }
    int StoreCount() {
        TAttachmentBatch batch(Tree.Attachments(), {&FPlugins, "secret", QString::fromLatin1(kDefaultNoneMethod)});
        // Counts every stored file, whatever record it belongs to.
        return batch.Count();
    }
    QList<QByteArray> Names(TNodeId parent) const {
        QList<QByteArray> names;
        for (TNodeId child : Tree.Children(parent))
            names << Tree.Name(child);
        return names;
    }

    TKVTree Tree;
    TOptions FOptions;
    TPluginHost FPlugins;
    std::vector<bool> Saves;
    qint64 Clock = 0;
    TSaveScheduler FSaver;
    TScriptedQuestions Questions;
    TTreeOperations Ops;
    // Uses the same day units as LastChanged, so Now - 30 is thirty days earlier.
    double Now = 45000.5;
};

TEST_F(TreeOperationsTest, NewItemsLandAfterTheirKindAndTheTrashStaysLast) {
    const TNodeId group = Group("Web");
    // A group holding only its trash: the record becomes the first child.
    const TNodeId first = Record(group, "b");
    // When the group holds only its trash, the first record goes in front of it.
    EXPECT_EQ(Tree.Row(first), 0);
    Folder(group, "F1");
    Record(group, "a");
    Folder(group, "F2");
    // Folders go after the last folder and records after the last record, and the trash stays
    // last. F1 lands before "b", and F2 after F1.
    EXPECT_EQ(Names(group), (QList<QByteArray>{"F1", "F2", "b", "a", "Trash"}));
    // The second variant puts a record right after the folders.
    TPasswordEntry entry = Ops.NewRecordEntry(group);
    entry.Name = "card";
    // "card" lands right after F2, ahead of the records added earlier.
    Ops.AddItemAfterFolders(group, entry, false, true);
    EXPECT_EQ(Names(group), (QList<QByteArray>{"F1", "F2", "card", "b", "a", "Trash"}));
    // A record added beside a focused record goes into the same container.
    Record(first, "c");
    EXPECT_EQ(Tree.Children(group).size(), 7u);
    // Every save scheduled by these additions asked for a backup.
    EXPECT_TRUE(std::all_of(Saves.begin(), Saves.end(), [](bool backup) { return backup; }));
}

TEST_F(TreeOperationsTest, AddFolderRefusesWithItsKeys) {
    const TNodeId group = Group("Web");
    const TNodeId folder = Folder(group, "Mail");
    const TNodeId record = Record(group, "r");
    const struct {
        TNodeId Focused;
        QByteArray Name;
        bool Subfolder;
        const char* Key;
    } cases[] = {
        {group, "", true, "msgFolderNameLengthMustBeAtLeastOneCharacter"},
        {group, QByteArray(81, 'x'), true, "msgFolderNameIsTooLong"},
        {group, "MAIL", true, "msgErrFolderAlreadyExists"},
        {record, "mail", false, "msgErrFolderAlreadyExists"},
        {folder, "mail", false, "msgErrFolderAlreadyExists"},
    };
    for (const auto& c : cases) {
        const TTreeResult result = Ops.AddFolder(c.Focused, c.Name, c.Subfolder);
        EXPECT_EQ(result.Refusal, QLatin1String(c.Key)) << c.Name.constData();
    }
    // Eighty characters (not bytes) are allowed.
    EXPECT_TRUE(Ops.AddFolder(group, QString(80, QChar(0x00E9)).toUtf8(), true).Done());
    EXPECT_TRUE(Ops.AddFolder(folder, "Mail", true).Done()); // a subfolder may share its parent's name
    FOptions.ReadOnly = true;
    const TTreeResult readOnly = Ops.AddFolder(group, "New", true);
    EXPECT_EQ(readOnly.Refusal, QStringLiteral("msgCanNotEditItemBecauseAccountIsReadOnly"));
    // In read-only mode the refusal is a warning rather than an error.
    EXPECT_TRUE(readOnly.IsWarning());
}

TEST_F(TreeOperationsTest, RenameInPlaceChecksNamesWithoutRegardToCase) {
    const TNodeId web = Group("Web");
    Group("Mail");
    const TNodeId a = Folder(web, "A");
    Folder(web, "B");
    const TNodeId r1 = Record(web, "one");
    Record(web, "two");
    // Clearing the saves lets the check below show that no refused or abandoned rename schedules
    // one.
    Saves.clear();
    EXPECT_EQ(Ops.RenameInPlace(web, "mail").Refusal, QStringLiteral("msgErrGroupAlreadyExists"));
    EXPECT_EQ(Ops.RenameInPlace(a, "b").Refusal, QStringLiteral("msgErrFolderAlreadyExists"));
    EXPECT_EQ(Ops.RenameInPlace(r1, "TWO").Refusal, QStringLiteral("msgErrRecordAlreadyExists"));
    EXPECT_EQ(Ops.RenameInPlace(r1, QByteArray(81, 'n')).Refusal,
              QStringLiteral("msgCantRenameItemBecauseNameIsTooLength"));
    // An empty name abandons the rename instead of refusing it.
    EXPECT_TRUE(Ops.RenameInPlace(r1, "").Abandoned);
    EXPECT_TRUE(Saves.empty());
    EXPECT_FALSE(FSaver.IsPending());
    // The same name in other letter case is accepted; a folder and a record may share a name.
    EXPECT_TRUE(Ops.RenameInPlace(a, "a").Done());
    EXPECT_EQ(Tree.Name(a), "a");
    // A folder named B already exists, but a record and a folder may share a name.
    EXPECT_TRUE(Ops.RenameInPlace(r1, "B").Done());
    EXPECT_TRUE(FSaver.IsPending());
    EXPECT_TRUE(FSaver.PendingBackupFlag());
    EXPECT_FALSE(Ops.CanStartRenameInPlace(Tree.TrashOf(web), -1));
    // 699 is refused and 700 allowed as the second argument.
    EXPECT_FALSE(Ops.CanStartRenameInPlace(a, 699));
    EXPECT_TRUE(Ops.CanStartRenameInPlace(a, 700));
}

TEST_F(TreeOperationsTest, RestoreRecreatesTheFolderPathAfterARename) {
    const TNodeId group = Group("Web");
    const TNodeId a = Folder(group, "A");
    const TNodeId b = Folder(a, "B");
    const TNodeId record = Record(b, "site");
    ASSERT_TRUE(Ops.SetBookmark(record, true).Done());
    ASSERT_TRUE(Ops.Delete(record).Done());
    const TNodeId trash = Tree.TrashOf(group);
    EXPECT_EQ(Tree.Parent(record), trash);
    // The origin path is stored as folder names, each set off by a \r on both sides.
    EXPECT_EQ(Tree.TrashPath(record), QByteArray("\rA\rB\r"));
    EXPECT_EQ(Tree.Flag(record), 0); // no bookmark inside a trash
    EXPECT_EQ(Questions.Asked.last(), QStringLiteral("msgConfirmDeleteRecordToTrash:site"));

    // Renaming A means the restore no longer finds A. It creates A and B again under the group.
    ASSERT_TRUE(Ops.RenameInPlace(a, "Old A").Done());
    const TTreeResult restored = Ops.RestoreItem(record);
    ASSERT_TRUE(restored.Done());
    EXPECT_EQ(Tree.ChildCount(trash), 0);
    EXPECT_EQ(Tree.PathOf(restored.Focus), QByteArray("Web/A/B/site"));
    EXPECT_TRUE(Tree.TrashPath(restored.Focus).isEmpty());
    EXPECT_EQ(Tree.FieldValue(restored.Focus, 1), QByteArray("pass-site"));
    EXPECT_EQ(Tree.Children(group).back(), trash);
    EXPECT_TRUE(FSaver.IsPending());
    // Whether the save asks for a backup follows IgnoreRemoveItem.
    EXPECT_EQ(FSaver.PendingBackupFlag(), !FOptions.IgnoreRemoveItem);
}

TEST_F(TreeOperationsTest, RestoreAnsweringNoKeepsTheExistingFolderAndFillsIt) {
    const TNodeId group = Group("Web");
    const TNodeId mail = Folder(group, "Mail");
    Record(mail, "inbox");
    ASSERT_TRUE(Ops.Delete(mail).Done());
    const TNodeId again = Folder(group, "Mail");
    ASSERT_TRUE(Ops.SetFolderComment(again, "mine").Done());
    // The restore finds a live folder also named Mail and asks about it. Answering no keeps that
    // folder and moves the trashed folder's children into it.
    Questions.Answers = {false};
    ASSERT_TRUE(Ops.RestoreItem(mail).Done());
    EXPECT_EQ(Questions.Asked.last(), QStringLiteral("strPasscardEditRecord1:Mail"));
    EXPECT_EQ(Tree.Comment(again), QByteArray("mine"));
    EXPECT_EQ(Names(again), (QList<QByteArray>{"inbox"}));
    EXPECT_EQ(Tree.ChildCount(Tree.TrashOf(group)), 0);
}

TEST_F(TreeOperationsTest, DeleteInsideATrashRemovesTheFileForGood) {
    const TNodeId group = Group("Web");
    const TNodeId record = Record(group, "doc", "content");
    ASSERT_TRUE(Ops.Delete(record).Done());
    // Moving to the trash keeps the stored file.
    EXPECT_EQ(StoreCount(), 1); // a trashed record keeps its file
    // A second delete on an item already in the trash asks a different question. It removes the
    // record and its stored file for good.
    ASSERT_TRUE(Ops.Delete(record).Done());
    EXPECT_EQ(Questions.Asked.last(), QStringLiteral("msgConfirmDeleteRecord:doc"));
    EXPECT_FALSE(Tree.IsValid(record));
    EXPECT_EQ(StoreCount(), 0);
    EXPECT_TRUE(Tree.Attachments().IsEmpty());
}

TEST_F(TreeOperationsTest, CopyWithAFileKeepsTheOthersFileWhenEitherIsDeleted) {
    for (const bool deleteCopy : {false, true}) {
        SCOPED_TRACE(deleteCopy);
        // The fixture is built once per test, so each round clears the tree and the file store by
        // hand.
        Tree.Clear();
        Tree.Attachments().Clear();
        const TNodeId group = Group("Web");
        const TNodeId source = Record(group, "doc", "bytes");
        ASSERT_TRUE(Ops.SetBookmark(source, true).Done());
        // The copy gets the "Copy " prefix and loses the bookmark. It also gets a new id in its
        // File field, so two separate copies of the content are stored.
        const TTreeResult copy = Ops.MakeCopy(source);
        ASSERT_TRUE(copy.Done());
        EXPECT_EQ(Tree.Name(copy.Focus), QByteArray("Copy doc"));
        EXPECT_EQ(Tree.Flag(copy.Focus), 0);
        EXPECT_NE(Tree.FieldValue(copy.Focus, 2), Tree.FieldValue(source, 2));
        EXPECT_EQ(StoreCount(), 2);
        // The prefix repeats while the name is taken.
        EXPECT_EQ(Tree.Name(Ops.MakeCopy(source).Focus), QByteArray("Copy Copy doc"));

        const TNodeId gone = deleteCopy ? copy.Focus : source;
        const TNodeId kept = deleteCopy ? source : copy.Focus;
        // Each record holds its own id, so removing either one leaves the other's content
        // readable.
        ASSERT_TRUE(Ops.DeleteBesideTrash(gone).Done());
        bool found = false;
        EXPECT_EQ(FileOf(kept, found), QByteArray("bytes"));
        EXPECT_TRUE(found);
    }
}

TEST_F(TreeOperationsTest, DeletingAGroupAsksTwiceAndNeverUsesTheTrash) {
    const TNodeId web = Group("Web");
    Record(web, "doc", "x");
    // The first Delete asks twice. Yes, then no, abandons it. The second Delete finds the queue
    // empty and gets two yeses.
    Questions.Answers = {true, false};
    EXPECT_TRUE(Ops.Delete(web).Abandoned);
    EXPECT_TRUE(Tree.IsValid(web));
    ASSERT_TRUE(Ops.Delete(web).Done());
    // mid(2) skips the two prompts logged by the abandoned attempt.
    EXPECT_EQ(Questions.Asked.mid(2), (QStringList{QStringLiteral("msgConfirmDeleteGroup:Web"),
                                                   QStringLiteral("msgConfirmDeleteGroupAccept:")}));
    // The group goes with its trash and all its contents, so the tree and the file store end up
    // empty.
    EXPECT_TRUE(Tree.IsEmpty());
    EXPECT_TRUE(Tree.Attachments().IsEmpty());
}

TEST_F(TreeOperationsTest, ProtectedOperationsAskForTheMasterPassword) {
    const TNodeId group = Group("Web");
    const TNodeId record = Record(group, "doc");
    // Only the first of the flags is set. With it, both deleting and renaming ask for the master
    // password.
    Tree.SetAmpFlags({true, false, false, false, false, false, false});
    Questions.MasterAnswer = false;
    EXPECT_TRUE(Ops.Delete(record).Abandoned);
    EXPECT_TRUE(Ops.RenameInPlace(record, "other").Abandoned);
    // Each refused attempt asked once, and neither changed the record.
    EXPECT_EQ(Questions.MasterAsked, 2);
    EXPECT_EQ(Tree.Name(record), QByteArray("doc"));
    Questions.MasterAnswer = true;
    EXPECT_TRUE(Ops.RenameInPlace(record, "other").Done());
}

TEST_F(TreeOperationsTest, ClearTrashRemovesEverythingAndItsFiles) {
    const TNodeId group = Group("Web");
    const TNodeId folder = Folder(group, "F");
    Record(folder, "a", "1");
    const TNodeId b = Record(group, "b", "2");
    ASSERT_TRUE(Ops.Delete(folder).Done());
    ASSERT_TRUE(Ops.Delete(b).Done());
    const TNodeId trash = Tree.TrashOf(group);
    // The trash now holds the folder, with record a inside it, and record b. Together they carry
    // two stored files.
    EXPECT_TRUE(Ops.CanClearTrash(trash));
    Questions.Answers = {false};
    // Answering no to the confirmation abandons the clear and leaves the trash as it was.
    EXPECT_TRUE(Ops.ClearTrash(trash).Abandoned);
    ASSERT_TRUE(Ops.ClearTrash(trash).Done());
    EXPECT_EQ(Tree.ChildCount(trash), 0);
    EXPECT_TRUE(Tree.Attachments().IsEmpty());
    // An empty trash cannot be cleared again.
    EXPECT_FALSE(Ops.CanClearTrash(trash));
}

TEST_F(TreeOperationsTest, TwentyBookmarksAtMost) {
    const TNodeId group = Group("Web");
    std::vector<TNodeId> records;
    for (int i = 0; i < 21; ++i)
        records.push_back(Record(group, "r" + QByteArray::number(i)));
    for (int i = 0; i < 20; ++i)
        ASSERT_TRUE(Ops.SetBookmark(records[size_t(i)], true).Done());
    // The 21st bookmark is refused with a warning, and the record keeps a Flag of 0.
    const TTreeResult refused = Ops.SetBookmark(records[20], true);
    EXPECT_EQ(refused.Refusal, QStringLiteral("msgBookMarksCountMaximumRiched"));
    EXPECT_TRUE(refused.IsWarning());
    EXPECT_EQ(Tree.Flag(records[20]), 0);
    // Removing one bookmark frees a slot for the refused record.
    ASSERT_TRUE(Ops.SetBookmark(records[7], false).Done());
    EXPECT_TRUE(Ops.SetBookmark(records[20], true).Done());
    EXPECT_EQ(Ops.BookmarkMenu().size(), 20u);
    const TTreeCounts counts = CountTree(Tree, Now);
    EXPECT_EQ(counts.Bookmarked, 20);
    // The 23 items are the group, its trash and the 21 records.
    EXPECT_EQ(counts.Items, 23); // group, trash, 21 records
}

TEST_F(TreeOperationsTest, ExpiryAtThirtyDaysAndNotInsideATrash) {
    const TNodeId group = Group("Web");
    TPasswordEntry entry = Ops.NewRecordEntry(group);
    entry.Name = "old";
    entry.ExpirePeriod = 30;
    // The record is exactly 30 days old at Now.
    entry.LastChanged = Now - 30;
    const TNodeId record = Ops.AddRecord(group, entry, {}).Focus;
    EXPECT_EQ(CountTree(Tree, Now).Expired, 0);
    // At exactly 30 days the record is not yet expired. One second later (1/86400 of a day) it is.
    // The limit is strictly after.
    EXPECT_EQ(CountTree(Tree, Now + 1.0 / 86400).Expired, 1);
    ASSERT_TRUE(Ops.Delete(record).Done());
    // Records in a trash are not counted as expired.
    EXPECT_EQ(CountTree(Tree, Now + 1).Expired, 0);
}

TEST_F(TreeOperationsTest, MoveDownNeverPassesTheTrash) {
    const TNodeId group = Group("Web");
    const TNodeId a = Record(group, "a");
    const TNodeId b = Record(group, "b");
    EXPECT_FALSE(Ops.CanMoveUp(a));
    EXPECT_TRUE(Ops.CanMoveDown(a));
    EXPECT_FALSE(Ops.CanMoveDown(b)); // the next sibling is the trash
    // Moving the last record down is abandoned, not refused, because only the trash follows it.
    EXPECT_TRUE(Ops.MoveDown(b).Abandoned);
    ASSERT_TRUE(Ops.MoveDown(a).Done());
    EXPECT_EQ(Names(group), (QList<QByteArray>{"b", "a", "Trash"}));
    ASSERT_TRUE(Ops.MoveUp(a).Done());
    EXPECT_EQ(Names(group), (QList<QByteArray>{"a", "b", "Trash"}));
    EXPECT_TRUE(FSaver.IsPending());
    // In a group that sorts automatically nothing moves by hand.
    const TNodeId sorted = Group("Sorted", true);
    const TNodeId x = Record(sorted, "x");
    const TNodeId y = Record(sorted, "y");
    EXPECT_FALSE(Ops.CanMoveUp(y));
    EXPECT_FALSE(Ops.CanMoveDown(x));
    EXPECT_FALSE(Ops.CanDrop(x, y));
}

TEST_F(TreeOperationsTest, DropsOnAGroupGoBeforeTheTrash) {
    const TNodeId group = Group("Web");
    const TNodeId folder = Folder(group, "F");
    const TNodeId inner = Record(folder, "inner");
    Record(group, "top");
    ASSERT_TRUE(Ops.CanDrop(inner, group));
    // The dropped record goes in just before the trash.
    ASSERT_TRUE(Ops.Drop(inner, group, false).Done());
    EXPECT_EQ(Names(group), (QList<QByteArray>{"top", "F", "inner", "Trash"}));
    const TNodeId sub = Folder(group, "Sub");
    ASSERT_TRUE(Ops.Drop(sub, folder, false).Done());
    EXPECT_EQ(Tree.Parent(sub), folder);
    ASSERT_TRUE(Ops.Drop(sub, group, false).Done());
    // A folder dropped on a group becomes its first child.
    EXPECT_EQ(Tree.Row(sub), 0); // a folder becomes the first child
    EXPECT_EQ(Tree.Children(group).back(), Tree.TrashOf(group));
}

TEST_F(TreeOperationsTest, DropRulesAndClashes) {
    const TNodeId web = Group("Web");
    const TNodeId mail = Group("Mail");
    const TNodeId a = Folder(web, "A");
    const TNodeId aa = Folder(a, "AA");
    const TNodeId inA = Record(a, "same");
    const TNodeId top = Record(web, "same");
    const TNodeId other = Record(web, "other");
    EXPECT_FALSE(Ops.CanDrop(web, a));                  // a group only on a group
    EXPECT_TRUE(Ops.CanDrop(web, mail));                // groups among groups
    EXPECT_FALSE(Ops.CanDrop(inA, a));                  // its own parent
    EXPECT_FALSE(Ops.CanDrop(a, aa));                   // into its own subtree
    EXPECT_FALSE(Ops.CanDrop(top, Tree.TrashOf(mail))); // another group's trash
    EXPECT_FALSE(Ops.CanDrop(Tree.TrashOf(web), a));    // a trash is never dragged
    // Web already holds a record named "same", and the names clash.
    EXPECT_EQ(Ops.Drop(inA, web, false).Refusal, QStringLiteral("msgErrRecordAlreadyExists"));
    // Beside a record at the same depth names are not compared.
    const TNodeId b = Folder(web, "B");
    const TNodeId inB = Record(b, "same");
    const TNodeId x = Record(a, "x");
    // inB and x both sit one folder deep, so the clash with inA's "same" is not checked. inB goes
    // into A just before x.
    EXPECT_TRUE(Ops.Drop(inB, x, false).Done());
    EXPECT_EQ(Names(a), (QList<QByteArray>{"same", "same", "x", "AA"})); // before a target above it
    // The target "other" sits directly in Web, so names are compared and clash with the top-level
    // "same".
    EXPECT_EQ(Ops.Drop(inB, other, false).Refusal, QStringLiteral("msgErrRecordAlreadyExists"));
    // Into the trash: the origin path is kept.
    ASSERT_TRUE(Ops.Drop(aa, Tree.TrashOf(web), false).Done());
    // The folder's origin path records that it came from inside A.
    EXPECT_EQ(Tree.TrashPath(aa), QByteArray("\rA\r"));
    // Into another group: the linking procedure decides; without it the move is refused.
    EXPECT_EQ(Ops.Drop(other, mail, false).Refusal, QStringLiteral("msgCanNotMoveItemHere"));
    std::vector<std::pair<TNodeId, bool>> transfers;
    // The transfer callback returns true, so Ops treats the cross-group move as done. It is called
    // once with the item and the copy flag.
    Ops.SetGroupTransfer([&](TKVTree&, TNodeId item, TNodeId, bool copy) {
        transfers.emplace_back(item, copy);
        return true;
    });
    Saves.clear();
    ASSERT_TRUE(Ops.Drop(other, mail, true).Done());
    EXPECT_EQ(transfers, (std::vector<std::pair<TNodeId, bool>>{{other, true}}));
    // A successful transfer schedules one save that asks for a backup.
    EXPECT_EQ(Saves, std::vector<bool>{true});
}

TEST_F(TreeOperationsTest, CopyByDropInTheSameGroupGetsANumberedName) {
    const TNodeId web = Group("Web");
    const TNodeId folder = Folder(web, "F");
    const TNodeId doc = Record(web, "doc", "data");
    const TNodeId other = Record(web, "other");
    // Copied into the folder, the record keeps its name because nothing there clashes.
    ASSERT_TRUE(Ops.Drop(doc, folder, true).Done());
    EXPECT_EQ(Names(folder), (QList<QByteArray>{"doc"}));
    // Beside a record at its own depth the copy lands in its own container, numbered.
    const TTreeResult second = Ops.Drop(doc, other, true);
    ASSERT_TRUE(second.Done());
    // The copy lands in doc's own container, where "doc" already exists, so it is numbered.
    EXPECT_EQ(Tree.Name(second.Focus), QByteArray("doc (1)"));
    EXPECT_EQ(Tree.Parent(second.Focus), web);
    // Three files are stored: the original and one for each copy.
    EXPECT_EQ(StoreCount(), 3);
    bool found = false;
    EXPECT_EQ(FileOf(second.Focus, found), QByteArray("data"));
}

TEST_F(TreeOperationsTest, MoveToFolderTargetChecks) {
    const TNodeId web = Group("Web");
    const TNodeId a = Folder(web, "A");
    const TNodeId b = Folder(a, "B");
    const TNodeId r = Record(a, "r");
    // The cases are a folder onto itself, a record onto the folder it already sits in, and a
    // folder into its own child.
    EXPECT_EQ(Ops.MoveToFolder(a, a, false).Refusal, QStringLiteral("msgCanNotMoveItemHere"));
    EXPECT_EQ(Ops.MoveToFolder(r, a, false).Refusal, QStringLiteral("msgCanNotMoveItemHere"));
    EXPECT_EQ(Ops.MoveToFolder(a, b, false).Refusal, QStringLiteral("msgCanNotMoveFolderToHisChild"));
    ASSERT_TRUE(Ops.MoveToFolder(r, b, false).Done());
    EXPECT_EQ(Tree.Parent(r), b);
}

TEST_F(TreeOperationsTest, SortingPutsFoldersFirstAndTheTrashLast) {
    const TNodeId group = Group("Web");
    for (const char* name : {"b", "c", "a"})
        Record(group, name);
    Folder(group, "z");
    Folder(group, "c");
    EXPECT_TRUE(Ops.CanSort(group));
    ASSERT_TRUE(Ops.Sort(group).Done());
    const QList<QByteArray> names = Names(group);
    // Folders come first in name order, then records, and the trash stays last whatever its name.
    EXPECT_EQ(names.mid(0, 2), (QList<QByteArray>{"c", "z"}));
    EXPECT_EQ(names[2], QByteArray("a"));
    EXPECT_EQ(names.last(), QByteArray("Trash"));
    // CompareTreeItems tells the cases apart, so "b" and "B" do not compare equal.
    EXPECT_NE(CompareTreeItems("b", nkRecord, "B", nkRecord), 0); // case-sensitive
    // A folder sorts before a record whatever their names.
    EXPECT_EQ(CompareTreeItems("zzz", nkFolder, "a", nkRecord), -1);
    // Switching on "sort records" sorts the subtree; a sorted group cannot be sorted by hand.
    const TNodeId manual = Group("Manual");
    Record(manual, "y");
    Record(manual, "x");
    // Edit gives a writable copy of the group entry. Setting Flag 1 through EditGroup sorts the
    // subtree at once.
    TUnmaskedEntry entry = Tree.Entry(manual);
    entry.Edit().Flag = 1;
    ASSERT_TRUE(Ops.EditGroup(manual, *entry, {}).Done());
    EXPECT_EQ(Names(manual), (QList<QByteArray>{"x", "y", "Trash"}));
    EXPECT_FALSE(Ops.CanSort(manual));
}

} // namespace
