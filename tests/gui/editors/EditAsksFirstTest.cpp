#include "gui/editors/Editors.h"

#include "gui/editors/EditorsFixture.h"

#include <QApplication>
#include <QDialog>
#include <QPushButton>
#include <QTimer>

namespace kv {
namespace {

// With the account's edit question on, "Edit" asks before an editor opens: a wrong answer
// opens nothing, a right one is asked once and not again when the editor's OK is pressed.
TEST_F(EditorsFixture, EditAsksTheMasterPasswordBeforeTheEditorOpens) {
    const TNodeId group = Group("Web", {{"Login", ftLogin}, {"Password", ftPassword}});
    const TNodeId record = Record(group, "Bank", {"joe", "pw"});
    TAmpFlags flags{};
    flags[ampEditDeleteItems] = true;
    Tree.SetAmpFlags(flags);

    const struct {
        const char* Name;
        std::function<TTreeResult()> Run;
    } editors[] = {
        {"record", [&] { return RunEditRecord(Context, nullptr, record); }},
        {"group", [&] { return RunEditGroup(Context, nullptr, group); }},
    };
    for (const auto& editor : editors) {
        SCOPED_TRACE(editor.Name);
        int opened = 0;
        const auto pressOkWhenOpen = [&opened] {
            QTimer::singleShot(0, [&opened] {
                if (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
                    ++opened;
                    dialog->findChild<QPushButton*>(QStringLiteral("btnOK"))->click();
                }
            });
        };

        Questions.MasterPasswordAsked = 0;
        Questions.MasterPasswordAnswer = false;
        pressOkWhenOpen();
        EXPECT_TRUE(editor.Run().Abandoned);
        QApplication::processEvents();
        EXPECT_EQ(opened, 0) << "a refused question opens no editor";
        EXPECT_EQ(Questions.MasterPasswordAsked, 1);

        Questions.MasterPasswordAsked = 0;
        Questions.MasterPasswordAnswer = true;
        const int saves = Saves;
        pressOkWhenOpen();
        const TTreeResult result = editor.Run();
        EXPECT_EQ(opened, 1);
        EXPECT_TRUE(result.Done()) << result.Refusal.toStdString();
        EXPECT_EQ(Questions.MasterPasswordAsked, 1) << "asked before the editor, not again on OK";
        EXPECT_EQ(Saves, saves + 1);

        // The answer belonged to that edit: the next protected action asks again.
        Questions.MasterPasswordAnswer = false;
        EXPECT_TRUE(Ops.RenameInPlace(record, "Other").Abandoned);
        EXPECT_EQ(Questions.MasterPasswordAsked, 2);
    }
}

} // namespace
} // namespace kv
