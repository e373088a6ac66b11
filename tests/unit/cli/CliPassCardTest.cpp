/*
 * Runs the korvex-cli program end to end to check the passcard-export, passcard-import and
 * template-import commands. The fixture writes two accounts with the same Web group layout. The
 * source (FFile) holds a folder, a record and its attached file; the target (FWork) holds only the
 * empty group. Each test exports from the source and imports into the target. Results are judged
 * by exit status and printed output, and by reloading the target, attachment store included,
 * through the storage library.
 */
#include "core/storage/AccountHeader.h"
#include "core/storage/PluginHost.h"
#include "core/storage/StrongMethod.h"
#include "core/tree/Tree.h"
#include "unit/TestSupport.h"
#include "unit/cli/CliRunner.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

using namespace kv;

namespace {

// An account (password "pw") with Web/Mail/Inbox holding an attached file, and a second account
// (also "pw") in another folder with an empty group of the same fields.
class CliPassCardTest : public kvtest::TCliAccountTest {
protected:
    // The source goes through Write, which sets FFile; its attachment is put into the tree's store
    // before writing so the saved file carries the content.
    CliPassCardTest() {
        TKVTree tree;
        const TNodeId web = kvtest::AddTestGroup(tree, "Web", {{"Login", ftLogin}, {"File", ftFile}});
        TPasswordEntry folder;
        folder.Kind = nkFolder;
        folder.Name = "Mail";
        TPasswordEntry record;
        record.Kind = nkRecord;
        record.Name = "Inbox";
        record.Fields[0] = "joe";
        // Field 1 is the group's File field; its value names the attachment by file name and id,
        // and the store entry below uses the same pair, so the record and its content stay linked.
        record.Fields[1] = MakeAttachmentValue("note.txt", "ab1");
        tree.InsertNode(tree.InsertNode(web, -1, folder), -1, record);
        // The content is stored under the account's password and the unencrypted method, the
        // settings Write saves the account with, so FindAttachment can later read it back the same
        // way.
        AddAttachment(tree.Attachments(), {&FPlugins, "pw", QString::fromLatin1(kDefaultNoneMethod)}, "note.txt", "ab1",
                      "note content");
        Write(tree);
        TKVTree work;
        // The target gets only the Web group, with the same field names and types as the source,
        // so imported records have matching fields to land in.
        kvtest::AddTestGroup(work, "Web", {{"Login", ftLogin}, {"File", ftFile}});
        // The target has its own subfolder because SetCliAccount names every command-test account
        // Home; the folder must exist before WriteCliAccount writes into it.
        FWork = FDir.filePath(QStringLiteral("other/Home.pwd"));
        QDir().mkpath(FDir.filePath(QStringLiteral("other")));
        kvtest::WriteCliAccount(FDir.filePath(QStringLiteral("other")), work, kDefaultNoneMethod);
    }
    // Each run gets the data folder inside the temporary folder as XDG_DATA_HOME, so the commands
    // keep their data within the test.
    kvtest::TCliRun Run(const QStringList& arguments, const QByteArray& input) const {
        return kvtest::RunCli(arguments, input, FDir.filePath(QStringLiteral("data")));
    }
    // Plug-in host used only by the test's own attachment calls, loaded from the staged plug-in
    // folder.
    TPluginHost FPlugins{QStringLiteral(KORVANE_PLUGIN_DIR)};
    QString FWork;
};

TEST_F(CliPassCardTest, ExportAndImportWithTheirPasswordsAndAnswers) {
    // Export is given mail.txt but is expected to print mail.passcard, so the command picks the
    // card's extension itself.
    const QString card = FDir.filePath(QStringLiteral("mail.passcard"));
    // The card's own password on the second line; the strong plug-in by default.
    kvtest::TCliRun run =
        Run({"passcard-export", FFile, "Web/Mail", FDir.filePath(QStringLiteral("mail.txt")), "--card-password-stdin"},
            "pw\ncard pw\n");
    ASSERT_EQ(run.Status, 0) << run.Err.toStdString();
    EXPECT_EQ(run.Out.trimmed(), card);
    EXPECT_EQ(ParseAccountHeader(kvtest::ReadAll(card))->Method, QString::fromLatin1(kStrongMethod));
    // Masking with these three bits and comparing to empty permissions checks only that the card
    // is not readable by group or others and not writable by others.
    EXPECT_EQ(QFile::permissions(card) & (QFile::ReadGroup | QFile::ReadOther | QFile::WriteOther),
              QFile::Permissions());
    // Never over an existing file; never of an unknown method.
    EXPECT_EQ(Run({"passcard-export", FFile, "Web/Mail", card}, "pw\n").Status, 3);
    EXPECT_EQ(Run({"passcard-export", FFile, "Web/Mail", card + "2", "--method", "../x"}, "pw\n").Status, 3);

    // Snapshot of the target's bytes; each refusal below must leave the file exactly as it was.
    const QByteArray before = kvtest::ReadAll(FWork);
    const struct {
        const char* What;
        QStringList Arguments;
        QByteArray Input;
        int Status;
    } refusals[] = {
        {"the account's password is not the card's", {"passcard-import", FWork, card}, "pw\n", 1},
        {"a wrong card password", {"passcard-import", FWork, card, "--card-password-stdin"}, "pw\nnope\n", 1},
        {"another extension", {"passcard-import", FWork, FFile, "--card-password-stdin"}, "pw\ncard pw\n", 3},
        {"both answers", {"passcard-import", FWork, card, "--yes-to-all", "--no-to-all"}, "pw\n", 64},
    };
    // SCOPED_TRACE labels any failure with the case's description, so a broken refusal can be told
    // from the others.
    for (const auto& r : refusals) {
        SCOPED_TRACE(r.What);
        EXPECT_EQ(Run(r.Arguments, r.Input).Status, r.Status);
        EXPECT_EQ(kvtest::ReadAll(FWork), before);
    }

    // The first import fills the empty group and succeeds; its result is snapshotted next.
    run = Run({"passcard-import", FWork, card, "--card-password-stdin"}, "pw\ncard pw\n");
    ASSERT_EQ(run.Status, 0) << run.Err.toStdString();
    // A second import meets the records: without an answer it is refused and changes nothing.
    const QByteArray merged = kvtest::ReadAll(FWork);
    EXPECT_EQ(Run({"passcard-import", FWork, card, "--card-password-stdin"}, "pw\ncard pw\n").Status, 3);
    EXPECT_EQ(kvtest::ReadAll(FWork), merged);
    // Each answer settles the clash; running both in turn must still leave a single copy, as the
    // node count below checks.
    for (const char* answer : {"--yes-to-all", "--no-to-all"}) {
        run = Run({"passcard-import", FWork, card, answer, "--card-password-stdin"}, "pw\ncard pw\n");
        ASSERT_EQ(run.Status, 0) << run.Err.toStdString();
    }
    const auto tree = kvtest::LoadCliAccount(FWork, kDefaultNoneMethod);
    const TNodeId inbox = tree->FindPath("Web/Mail/Inbox");
    ASSERT_NE(inbox, kNoNode);
    // A duplicate Inbox from either answered import would raise this count above four.
    EXPECT_EQ(tree->NodeCount(), 4) << "group, trash, folder, record: one copy";
    // The File field is split back into name and id to look the content up in the target's own
    // attachment store.
    const TAttachmentRef ref = SplitAttachmentValue(tree->FieldValue(inbox, 1));
    bool found = false;
    EXPECT_EQ(FindAttachment(tree->Attachments(), {&FPlugins, "pw", QString::fromLatin1(kDefaultNoneMethod)},
                             ref.FileName, ref.Id, found),
              "note content");
    // The imported attachment gets a new id rather than the source's, yet its content matches.
    EXPECT_NE(ref.Id, QByteArray("ab1"));
}

// A card of one record sealed with the template password without a plug-in is a record
// template: template-import puts its record into a "Shortcut Template" group, twice under two
// names; a card of a folder is refused.
TEST_F(CliPassCardTest, TemplateImportAddsTheRecordToItsTemplateGroup) {
    // A single record is exported with the unencrypted method; the card is sealed with the
    // password on the second input line, which template-import must be able to open.
    const kvtest::TCliRun made =
        Run({"passcard-export", FFile, "Web/Mail/Inbox", FDir.filePath(QStringLiteral("inbox.tmpl")),
             "--card-password-stdin", "--method", "Default-None"},
            "pw\n386\n");
    ASSERT_EQ(made.Status, 0) << made.Err.toStdString();
    // Export decides the final file name, so the printed path is the one to import.
    const QString templateFile = made.Out.trimmed();
    // Importing the same card twice: the second copy gets " (1)" appended to avoid the name clash,
    // and each run prints the new record's path.
    for (const char* expected : {"Shortcut Template/Inbox", "Shortcut Template/Inbox (1)"}) {
        const kvtest::TCliRun run = Run({"template-import", FWork, templateFile}, "pw\n");
        ASSERT_EQ(run.Status, 0) << run.Err.toStdString();
        EXPECT_EQ(run.Out.trimmed(), QLatin1String(expected));
    }
    // The copy keeps the source record's field values, here the login "joe".
    const kvtest::TCliRun shown = Run({"show", FWork, "Shortcut Template/Inbox (1)"}, "pw\n");
    EXPECT_TRUE(shown.Out.contains(QLatin1String("joe"))) << shown.Out.toStdString();

    const kvtest::TCliRun folder = Run({"passcard-export", FFile, "Web/Mail", FDir.filePath(QStringLiteral("f.tmpl")),
                                        "--card-password-stdin", "--method", "Default-None"},
                                       "pw\n386\n");
    // Exporting a folder succeeds; only template-import refuses it, with status 3.
    ASSERT_EQ(folder.Status, 0);
    EXPECT_EQ(Run({"template-import", FWork, folder.Out.trimmed()}, "pw\n").Status, 3) << "not a record";
}

} // namespace
