/*
 * Checks the passcard dialogs through the main window. The first test drives the save dialog
 * inside its modal loop: it checks the defaults, provokes two refusals, and then checks the
 * written card's location, permissions and header method. It then imports that card back. A wrong
 * extension and a wrong password are refused, an empty password is asked again, and an existing
 * record is kept. A card whose group no longer matches brings its group and a re-stored
 * attachment. Answers are queued with ScriptAnswer in the order the boxes appear, and Shown drains
 * what was displayed. The second test checks the German texts of a directly built dialog.
 */
#include "gui/exchange/PassCardSaveDialog.h"

#include "gui/GuiFixture.h"
#include "gui/main/MainWindowFixture.h"
#include "core/settings/Language.h"
#include "core/storage/AccountHeader.h"
#include "core/storage/PluginHost.h"
#include "core/storage/StrongMethod.h"
#include "gui/exchange/PassCardCommands.h"
#include "gui/widgets/PluginChooser.h"
#include "gui/widgets/QXDialogs.h"
#include "gui/widgets/QXFileDialogs.h"
#include "gui/widgets/StealthEdit.h"

#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include <gtest/gtest.h>

namespace kv {
namespace {

using QXDialogs::TDialogKind;

// A missing or unreadable file gives an empty array, so a comparison fails instead of the test
// stopping.
QByteArray ReadAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

class PassCardDialogTest : public kvtest::TMainWindowFixture {
protected:
    // The boxes shown since the last call, without the waiting windows.
    static QList<QXDialogs::TShownDialog> Shown() {
        // Wait windows are dropped so the indexes used in the tests count only message, input and
        // error boxes.
        QList<QXDialogs::TShownDialog> shown = QXDialogs::TakeShown();
        shown.removeIf([](const QXDialogs::TShownDialog& box) { return box.Kind == TDialogKind::dkWait; });
        return shown;
    }
    // Looks up the text in the current language, the same way the dialogs do.
    static QString Text(const char* section, const char* key) {
        return GetText(QLatin1String(section), QLatin1String(key));
    }
};

// The save dialog starts on the strong plug-in and the account's password, checks what it
// must before it closes, and the card it writes comes back through the import with its
// questions; a wrong password or a file of another extension changes nothing.
TEST_F(PassCardDialogTest, ACardGoesOutAndComesBackThroughTheWindow) {
    OpenWindow();
    QXDialogs::SetScripted(true);
    // The typed name ends in .txt in a folder that does not exist yet; the card is expected at the
    // .passcard name, so the dialog must create the folders and replace the extension.
    const QString typed = FDir.path() + QStringLiteral("/cards/new/bank.txt");
    const QString card = FDir.path() + QStringLiteral("/cards/new/bank.passcard");
    bool checked = false;
    // This runs inside the modal loop that Export starts. Save is clicked three times. The
    // relative path gives the first box. The own password left empty gives the second. A password
    // with no plug-ins then lets the dialog close.
    auto modal = kvtest::WhileModal<TfrmSavePasscard>([&](TfrmSavePasscard* dialog) {
        EXPECT_TRUE(dialog->rbAccountPassword->isChecked());
        EXPECT_FALSE(dialog->edtPassword->isEnabled());
        EXPECT_EQ(dialog->Method(), QString::fromLatin1(kStrongMethod)) << "new cards take the strong plug-in";
        EXPECT_EQ(dialog->rbOwnPassword->text(), QStringLiteral("Use &following password"));
        kvtest::SaveScreenshot(dialog, QStringLiteral("passcard-save-eng"));
        dialog->edtPath->setText(QStringLiteral("relative/bank"));
        dialog->btnSave->click();
        dialog->edtPath->setText(typed);
        dialog->rbOwnPassword->setChecked(true);
        EXPECT_TRUE(dialog->edtPassword->isEnabled());
        dialog->btnSave->click();
        dialog->edtPassword->SetPass(QStringLiteral("own pw"));
        // With no plug-ins chosen, the card's header is expected to carry the Default-None method
        // instead of the strong one checked at the start.
        dialog->rbNoPlugins->setChecked(true);
        dialog->btnSave->click();
        checked = true;
        return true;
    });
    Focus(N.Bank);
    ASSERT_TRUE(FWindow->PassCards().Export(N.Bank));
    EXPECT_TRUE(checked);
    const QList<QXDialogs::TShownDialog> saveBoxes = Shown();
    ASSERT_EQ(saveBoxes.size(), 2);
    EXPECT_EQ(saveBoxes[0].Text, Text("frmSavePasscard", "MsgWarningPasscardSavePathError"));
    EXPECT_EQ(saveBoxes[1].Text, Text("frmSavePasscard", "MsgWarningPasswordIsEmpty"));
    ASSERT_TRUE(QFile::exists(card)) << "the folder is made and the extension put right";
    // The group and other read bits must both be clear on the written card.
    EXPECT_EQ(QFile::permissions(card) & (QFile::ReadGroup | QFile::ReadOther), QFile::Permissions());
    EXPECT_EQ(ParseAccountHeader(ReadAll(card))->Method, QStringLiteral("Default-None"));

    // The account bytes and node count are kept so the refused imports can be shown to change
    // neither.
    const QByteArray accountFile = ReadAll(FAccount.AccountFile());
    const int nodes = FWindow->Tree().NodeCount();
    // Another extension, then a wrong password: refused, nothing written.
    QXFileDialogs::ScriptPath(FDir.path() + QStringLiteral("/bank.txt"));
    EXPECT_FALSE(FWindow->PassCards().Import());
    QXFileDialogs::ScriptPath(card);
    // Queued answers are used in order: first the password prompt, which gets a wrong password,
    // then the error box.
    QXDialogs::ScriptAnswer(true, QStringLiteral("master"));
    QXDialogs::ScriptAnswer(true); // the error box
    EXPECT_FALSE(FWindow->PassCards().Import());
    QList<QXDialogs::TShownDialog> boxes = Shown();
    ASSERT_EQ(boxes.size(), 3);
    EXPECT_EQ(boxes[0].Text, Text("Global", "msgPasscardFilePathError"));
    EXPECT_EQ(boxes[2].Kind, TDialogKind::dkError);
    EXPECT_EQ(boxes[2].Text, Text("Global", "strPasscardLoadError"));
    EXPECT_EQ(ReadAll(FAccount.AccountFile()), accountFile);
    EXPECT_EQ(FWindow->Tree().NodeCount(), nodes);

    // An empty password is asked again; the existing record is kept ("no to all").
    QXFileDialogs::ScriptPath(card);
    // Queue for the empty-password round: the empty password, the box saying it is empty, the
    // right password, then "no" with "all" to the question about the existing record. That gives
    // four boxes, and the node count stays the same.
    QXDialogs::ScriptAnswer(true, QString());
    QXDialogs::ScriptAnswer(true);
    QXDialogs::ScriptAnswer(true, QStringLiteral("own pw"));
    QXDialogs::ScriptAnswer(false, QStringLiteral("all"));
    EXPECT_TRUE(FWindow->PassCards().Import());
    boxes = Shown();
    ASSERT_EQ(boxes.size(), 4);
    EXPECT_EQ(boxes[0].Caption, Text("Global", "strPassQueryPassword"));
    EXPECT_EQ(boxes[1].Text, Text("Global", "strPasscardPasswordIsEmpty"));
    EXPECT_EQ(boxes[3].Text, Text("Global", "strPasscardEditRecord1").arg(QStringLiteral("Bank")));
    EXPECT_EQ(FWindow->Tree().NodeCount(), nodes);
    // The kept record is focused in the view, so the import ends by showing the record that
    // already exists.
    EXPECT_EQ(FWindow->TreeView().FocusedNode(), FWindow->Tree().FindPath("Web/Bank"));

    // Into a group of other fields: the card's group comes along, and the record's file with it.
    FWindow->Tree().SetName(FWindow->Tree().FindPath("Web"), "Web old");
    TPasswordEntry fields = *FWindow->Tree().Entry(FWindow->Tree().FindPath("Web old"));
    fields.Fields[6] = "Other note";
    FWindow->Tree().SetEntry(FWindow->Tree().FindPath("Web old"), fields);
    QXFileDialogs::ScriptPath(card);
    QXDialogs::ScriptAnswer(true, QStringLiteral("own pw"));
    EXPECT_TRUE(FWindow->PassCards().Import());
    const TNodeId bank = FWindow->Tree().FindPath("Web/Bank");
    ASSERT_NE(bank, kNoNode);
    EXPECT_EQ(FWindow->TreeView().FocusedNode(), bank);
    // Field 5 of the imported record holds an attachment reference, which is split into a file
    // name and an id; the id must not stay "abc".
    const TAttachmentRef ref = SplitAttachmentValue(FWindow->Tree().FieldValue(bank, 5));
    ASSERT_TRUE(ref.Valid);
    EXPECT_NE(ref.Id, QByteArray("abc")) << "a fresh attachment id";
    bool found = false;
    // Reading the attachment back with the account's password and method, as a store of that
    // account, must give the content that came with the card.
    EXPECT_EQ(FindAttachment(FWindow->Tree().Attachments(), {&FPlugins, "master", FAccount.Method()}, ref.FileName,
                             ref.Id, found),
              "PDF-CONTENT");
    EXPECT_NE(ReadAll(FAccount.AccountFile()), accountFile) << "the import saved the account";
}

// The dialog speaks the account's language.
TEST_F(PassCardDialogTest, TheSaveDialogInGerman) {
    OpenWindow();
    // English is the fallback file and German the current one, so the caption and the radio text
    // must come from the German file; the "&" marks the mnemonic letter.
    auto language = std::make_shared<TLanguage>(QStringLiteral(KORVANE_RESOURCES_DIR "/Language/"));
    language->SetDefaultLanguage(QStringLiteral("eng.lng"));
    language->SetCurrentLanguage(QStringLiteral("deu.lng"));
    SetLanguage(language);
    // The dialog is built from a TSetup directly rather than through the window's export command.
    TfrmSavePasscard::TSetup setup;
    setup.Plugins = &FPlugins;
    setup.AccountMethod = QStringLiteral("Default-None");
    setup.StartPath = QStringLiteral("/home/user/Dokumente/Bank.passcard");
    TfrmSavePasscard dialog(setup, FWindow.get());
    dialog.show();
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Passkarte speichern"));
    EXPECT_EQ(dialog.rbOwnPassword->text(), QStringLiteral("&Folgendes Passwort verwenden"));
    kvtest::SaveScreenshot(&dialog, QStringLiteral("passcard-save-deu"));
}

} // namespace
} // namespace kv
