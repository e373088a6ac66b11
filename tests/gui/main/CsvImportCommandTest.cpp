// "Import from CSV" in the main window: the file chosen is imported, shown and saved at once; a
// refused one shows its reason and changes nothing.
#include "gui/main/MainWindowFixture.h"

#include "core/storage/AccountFile.h"
#include "core/tree/AttachmentStore.h"
#include "gui/widgets/QXFileDialogs.h"

#include <QAction>
#include <QFile>

namespace kv {
namespace {

// The seed file builds a group, a folder and a record with an attached file.
const QString kSeed =
    QStringLiteral(KORVANE_FIXTURES_DIR "/../../fuzz/corpus/CsvImportFuzz/group-folder-record-file.csv");

// The boxes shown apart from the wait note.
QStringList Shown() {
    QStringList texts;
    for (const QXDialogs::TShownDialog& shown : QXDialogs::TakeShown())
        if (shown.Kind != QXDialogs::TDialogKind::dkWait)
            texts << shown.Text;
    return texts;
}

class CsvImportCommandTest : public kvtest::TMainWindowFixture {
protected:
    // The file dialog is scripted to return `file`, and processEvents runs work queued by the
    // action.
    void Import(const QString& file) {
        QXDialogs::SetScripted(true);
        QXFileDialogs::ScriptPath(file);
        FWindow->findChild<QAction*>(QStringLiteral("actImportFromCSV"))->trigger();
        QCoreApplication::processEvents();
    }
};

TEST_F(CsvImportCommandTest, TheFileIsImportedShownAndSaved) {
    OpenWindow();
    // The file's bytes are kept so the test can show afterwards that it changed on disk.
    const QByteArray before = ReadAccountFileBytes(FAccount.AccountFile());
    Import(kSeed);
    EXPECT_TRUE(Shown().isEmpty());
    // The sample account has a group "Web" already.
    const TNodeId bank = FWindow->Tree().FindPath("Web (1)/Shops/Bank");
    ASSERT_NE(bank, kNoNode);
    EXPECT_EQ(FWindow->Tree().FieldValue(bank, 0), "joe");
    // Field 2 holds an attachment reference, which is split into file name and id.
    const TAttachmentRef ref = SplitAttachmentValue(FWindow->Tree().FieldValue(bank, 2));
    ASSERT_TRUE(ref.Valid);
    bool found = false;
    EXPECT_EQ(FindAttachment(FWindow->Tree().Attachments(), {&FPlugins, "master", FAccount.Method()}, ref.FileName,
                             ref.Id, found),
              "KEY");
    // Nothing is pending and the bytes on disk differ, so the import was saved at once rather than
    // scheduled.
    EXPECT_FALSE(FWindow->Saver().IsPending());
    EXPECT_NE(ReadAccountFileBytes(FAccount.AccountFile()), before) << "saved at once";
}

TEST_F(CsvImportCommandTest, ARefusedFileShowsWhyAndChangesNothing) {
    OpenWindow();
    const QString file = FDir.filePath(QStringLiteral("bad.csv"));
    QFile out(file);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    // A single row that the importer refuses, with message msgImportCSVError7.
    out.write("\"1\";\"folder first\";\"1\";\"\"\r\n");
    out.close();
    // The top-level group count before the import, to show that nothing is added.
    const int groups = int(FWindow->Tree().Children(kNoNode).size());
    Import(file);
    EXPECT_EQ(Shown().value(0), GetText(QStringLiteral("Global"), QStringLiteral("msgImportCSVError7")));
    EXPECT_EQ(int(FWindow->Tree().Children(kNoNode).size()), groups);
    // A refused import leaves nothing to save.
    EXPECT_FALSE(FWindow->Saver().IsPending());
}

} // namespace
} // namespace kv
