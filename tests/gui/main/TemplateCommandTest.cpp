// A record template in the main window: its record opens in the record editor; OK keeps and
// saves it, Cancel takes it out again and keeps the new template group; a read-only account
// refuses it.
#include "gui/main/MainWindowFixture.h"

#include "core/exchange/PassCardWriter.h"
#include "core/storage/AccountFile.h"
#include "gui/editors/RecordEditDialog.h"

#include <QFile>
#include <QPushButton>

namespace kv {
namespace {

// Writes a one-record template file. ApplyTemplateFile adds that record under a "Shortcut
// Template" group and opens it in the record editor.
class TemplateCommandTest : public kvtest::TMainWindowFixture {
protected:
    // The record sits in a group because the group carries the field names and types, while the
    // record holds only the values. The record is encoded as a plain pass card with the key built
    // here.
    QString WriteTemplate() {
        TKVTree source;
        TPasswordEntry group;
        group.Kind = nkGroup;
        group.Name = "Source";
        group.Fields = {"Login", "Password"};
        group.FieldTypes = {ftLogin, ftPassword};
        const TNodeId g = source.InsertNode(kNoNode, -1, group);
        TPasswordEntry record;
        record.Kind = nkRecord;
        record.Name = "Forum";
        record.Fields = {"me", ""};
        const TNodeId r = source.InsertNode(g, -1, record);
        const TStoreKey key{&FPlugins, "x", QStringLiteral("Default-None")};
        const QString path = FDir.filePath(QStringLiteral("forum.tmpl"));
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(EncodePassCard(FPlugins, nkRecord, BuildPassCardPlain(source, r, key),
                                  {"386", QStringLiteral("Default-None")}));
        return path;
    }
};

TEST_F(TemplateCommandTest, OkKeepsTheRecordCancelTakesItOut) {
    OpenWindow();
    const QString file = WriteTemplate();
    // Cancel runs first, then OK. The group made by the first pass survives it, so the second pass
    // finds the group already there.
    for (const bool ok : {false, true}) {
        SCOPED_TRACE(ok);
        // Clicks OK or Cancel as soon as the editor is modal, so ApplyTemplateFile returns instead
        // of waiting.
        const auto answer = kvtest::WhileModal<TfrmEditRecord>([ok](TfrmEditRecord* editor) {
            (ok ? editor->btnOK : editor->btnCancel)->click();
            return true;
        });
        FWindow->ApplyTemplateFile(file);
        const TNodeId group = FWindow->Tree().FindPath("Shortcut Template");
        ASSERT_NE(group, kNoNode) << "the template group stays";
        EXPECT_EQ(FWindow->Tree().FindPath("Shortcut Template/Forum") != kNoNode, ok);
        EXPECT_FALSE(FWindow->Saver().IsPending()) << "saved either way";
    }
    // The file holds the record.
    TOpenAccount again;
    again.SetFolder(FAccount.Folder());
    again.SetName(FAccount.Name());
    again.SetPassword("master");
    again.SetMethod(FAccount.Method());
    TKVTree tree;
    LoadTree(tree, again, FPlugins);
    EXPECT_NE(tree.FindPath("Shortcut Template/Forum"), kNoNode);

    FOptions.ReadOnly = true;
    // Scripted so the refusal message is recorded for TakeShown instead of waiting for a click.
    QXDialogs::SetScripted(true);
    FWindow->ApplyTemplateFile(file);
    EXPECT_EQ(QXDialogs::TakeShown().value(0).Text,
              GetText(QStringLiteral("frmMain"), QStringLiteral("msgCannotApplyTemplateNow")));
}

} // namespace
} // namespace kv
