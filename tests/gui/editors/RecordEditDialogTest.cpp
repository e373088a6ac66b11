/*
 * Drives the record editor through modal runs and direct construction, checking refusals, the
 * bytes each field type stores, attachments, last-changed stamping, expiry bounds, auto-fill
 * packing, clipboard guarding of copied passwords, the generator menu and translation. The fixture
 * builds one group with nine fields of different types, so Row(i) always means the same type: 0
 * login, 1 password, 5 file, 7 second password, 8 IP address. New ids are pinned to "ID1", and
 * file choosers are scripted: opening returns ChosenFile, saving returns out.bin, and each start
 * folder is kept in Suggested. Tests either queue an OnModal handler before RunAddRecord or
 * RunEditRecord and work the dialog inside it, or build TfrmEditRecord straight from a TSetup.
 */
#include "gui/widgets/QXFileDialogs.h"
#include "gui/editors/RecordEditDialog.h"

#include "core/autofill/ClipboardGuard.h"
#include "core/settings/IniFile.h"
#include "core/tools/PassGenCategories.h"
#include "core/tree/RecordEditRules.h"
#include "gui/editors/AutoFillItemDialog.h"
#include "gui/editors/EditorWidgets.h"
#include "gui/main/QtClipboard.h"
#include "gui/passgen/PassGenWindow.h"
#include "gui/widgets/StealthEdit.h"
#include "gui/editors/EditorsFixture.h"

#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QGuiApplication>
#include <QMenu>
#include <QMimeData>
#include <QRegularExpression>
#include <QToolButton>
#include <QDateEdit>
#include <QFile>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTest>
#include <QTreeWidget>

namespace kv {
namespace {

// Expected messages come from the frmEditRecord section, so the checks follow the current language
// instead of fixed English.
QString RecordText(const char* key) {
    return GetText(QStringLiteral("frmEditRecord"), QLatin1String(key));
}

class RecordEditDialogTest : public EditorsFixture {
protected:
    RecordEditDialogTest() {
        // The field order fixes the Row indices that every test uses.
        FGroup = Group("All", {{"Login", ftLogin},
                               {"Password", ftPassword},
                               {"Site", ftURL},
                               {"Run", ftCommandLine},
                               {"Mail", ftEmail},
                               {"Key file", ftFile},
                               {"Notes", ftText},
                               {"PIN", ftAdditionalPassword},
                               {"Host", ftIPAddress}});
        // A fixed id makes the stored attachment value predictable as MakeAttachmentValue(name,
        // "ID1").
        Context.NewId = [] { return QByteArray("ID1"); };
        // Only the chooser kind is used: save choosers always get out.bin in the test folder and
        // any other kind gets ChosenFile, which tests set before AttachFileTo.
        QXFileDialogs::SetResponder([this](QXFileDialogs::TChooserKind kind, const QString&, const QString& start) {
            Suggested = start;
            return kind == QXFileDialogs::TChooserKind::ckSaveFile ? Path(QStringLiteral("out.bin")) : ChosenFile;
        });
    }

    // Writes size bytes of 'k' and returns the full path; a failed open is recorded as a test
    // failure but the path is still returned.
    QString WriteFile(const QString& name, qsizetype size) {
        QFile file(Path(name));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QByteArray(size, 'k'));
        return file.fileName();
    }

    TNodeId FGroup = kNoNode;
    QString ChosenFile;
    QString Suggested;
};

// The first three OK presses are refused one after another: empty name, duplicate name, then a bad
// address octet. The fourth press saves, and every stored value is checked afterwards.
TEST_F(RecordEditDialogTest, AddRecordWithEveryFieldTypeAfterItsRefusals) {
    Record(FGroup, "Existing", {});
    FOptions.HidePasswordsInEditor = true;
    ChosenFile = WriteFile(QStringLiteral("key.bin"), 65536);
    OnModal<TfrmEditRecord>([](TfrmEditRecord* dialog) {
        // Password fields are protected boxes, hidden as the option asks.
        ASSERT_NE(dialog->Row(1).Password, nullptr);
        EXPECT_FALSE(dialog->Row(1).Password->ShowPass());
        ASSERT_NE(dialog->Row(7).Password, nullptr);
        ASSERT_NE(dialog->Row(8).Address, nullptr);
        dialog->btnOK->click();
        // "existing" is refused against the record "Existing", so the duplicate check ignores
        // case.
        dialog->edtRecordName->setText(QStringLiteral("existing"));
        dialog->btnOK->click();
        dialog->edtRecordName->setText(QStringLiteral("Bank"));
        dialog->Row(8).Address->SetAddress(QStringLiteral("192.168.1.300"));
        // Ctrl+Return from the name box acts as OK; with the name now valid, only the octet 300
        // can refuse.
        QTest::keyClick(dialog->edtRecordName, Qt::Key_Return, Qt::ControlModifier);
        // ShownTexts holds every message shown so far, in order, so the three refusals are checked
        // together.
        EXPECT_EQ(ShownTexts(), (QStringList{RecordText("msgRecordNameMustBeAtLeastOneCharacter"),
                                             RecordText("msgErrRecordAlreadyExists"),
                                             RecordText("strerrMaxValueOfOctetMustBeLessThan255")}));
        dialog->Row(8).Address->SetAddress(QStringLiteral("192.168.1.30"));
        dialog->Row(0).Edit->setText(QString(300, QLatin1Char('u')));
        // The login box caps its text: 300 characters typed, 255 kept.
        EXPECT_EQ(dialog->Row(0).Edit->text().size(), 255);
        dialog->Row(0).Edit->setText(QStringLiteral("user"));
        dialog->Row(1).Password->SetPass(QStringLiteral("s3cret"));
        dialog->Row(2).Edit->setText(QStringLiteral("https://bank.example/"));
        dialog->Row(3).Edit->setText(QStringLiteral("ssh host"));
        dialog->Row(4).Edit->setText(QStringLiteral("me@example.org"));
        // The responder hands over key.bin (65536 bytes), and the box shows only the bare file
        // name.
        dialog->AttachFileTo(5);
        EXPECT_EQ(dialog->Row(5).Edit->text(), QStringLiteral("key.bin"));
        dialog->Row(6).Edit->setText(QStringLiteral("Text \u00e9"));
        dialog->Row(7).Password->SetPass(QStringLiteral("1234"));
        dialog->memComment->setPlainText(QStringLiteral("comment"));
        QTest::keyClick(dialog->edtRecordName, Qt::Key_Return, Qt::ControlModifier);
    });
    const TTreeResult result = RunAddRecord(Context, nullptr, FGroup);
    ASSERT_TRUE(result.Done()) << result.Refusal.toStdString();
    // The file field stores an attachment reference rather than the file's bytes, and the text
    // field stores UTF-8, so é becomes the two bytes c3 a9.
    const QList<QByteArray> expected = {"user",          "s3cret",         "https://bank.example/",
                                        "ssh host",      "me@example.org", MakeAttachmentValue("key.bin", "ID1"),
                                        "Text \xc3\xa9", "1234",           "192.168.1.30"};
    for (int i = 0; i < expected.size(); ++i)
        EXPECT_EQ(Tree.FieldValue(result.Focus, i), expected[i]) << i;
    EXPECT_EQ(Tree.Comment(result.Focus), QByteArray("comment"));
    bool found = false;
    // Reading the attachment back through the store key returns all 65536 bytes; the next test
    // shows that 65537 is refused.
    EXPECT_EQ(FindAttachment(Tree.Attachments(), Context.StoreKey(), "key.bin", "ID1", found).size(), 65536);
    EXPECT_TRUE(found);
}

// Attaches a file in one edit, then in a second edit is refused an oversized file, extracts,
// replaces, and removes it after declining once.
TEST_F(RecordEditDialogTest, AttachmentsReplaceExtractAndRemove) {
    ChosenFile = WriteFile(QStringLiteral("a.txt"), 10);
    const TNodeId record = Record(FGroup, "r", {});
    // Attach a first file.
    OnModal<TfrmEditRecord>([](TfrmEditRecord* dialog) {
        dialog->AttachFileTo(5);
        dialog->btnOK->click();
    });
    ASSERT_TRUE(RunEditRecord(Context, nullptr, record).Done());

    OnModal<TfrmEditRecord>([this](TfrmEditRecord* dialog) {
        // Too large: refused, the field keeps its file.
        ChosenFile = WriteFile(QStringLiteral("big.bin"), 65537);
        dialog->AttachFileTo(5);
        EXPECT_EQ(ShownTexts(), QStringList{RecordText("msgFileIsTooLarge")});
        EXPECT_EQ(dialog->Row(5).Edit->text(), QStringLiteral("a.txt"));
        // Extract saves under the bare stored name, in the documents folder.
        dialog->ExtractFileOf(5);
        EXPECT_EQ(Suggested, FFolders.Documents + QStringLiteral("a.txt"));
        QFile out(Path(QStringLiteral("out.bin")));
        ASSERT_TRUE(out.open(QIODevice::ReadOnly));
        EXPECT_EQ(out.readAll(), QByteArray(10, 'k'));
        // Replace, then answer no and yes to the removal question.
        ChosenFile = WriteFile(QStringLiteral("b.txt"), 3);
        dialog->AttachFileTo(5);
        // The scripted "no" keeps the just-replaced b.txt in the box.
        QXDialogs::ScriptAnswer(false);
        dialog->RemoveFileOf(5);
        EXPECT_EQ(dialog->Row(5).Edit->text(), QStringLiteral("b.txt"));
        QXDialogs::ScriptAnswer(true);
        dialog->RemoveFileOf(5);
        // The question was asked for both removals, the declined one and the accepted one.
        EXPECT_EQ(ShownTexts().count(RecordText("msgConfirmRemoveAttachedFile")), 2);
        dialog->btnOK->click();
    });
    ASSERT_TRUE(RunEditRecord(Context, nullptr, record).Done());
    // After OK the file field is empty and a.txt's stored content is no longer found.
    EXPECT_TRUE(Tree.FieldValue(record, 5).isEmpty());
    // found starts true, so EXPECT_FALSE proves FindAttachment reset it.
    bool found = true;
    FindAttachment(Tree.Attachments(), Context.StoreKey(), "a.txt", "ID1", found);
    EXPECT_FALSE(found);
}

// Three edits in turn: no change leaves the stamp alone, a change with "don't write date" ticked
// leaves it alone, and a plain change sets it to Now.
TEST_F(RecordEditDialogTest, LastChangedFollowsChangesUnlessKept) {
    const TNodeId record = Record(FGroup, "r", {"user"});
    const double created = Tree.LastChanged(record);
    struct TCase {
        bool Change;
        bool Keep;
        bool Moves;
    } const cases[] = {{false, false, false}, {true, true, false}, {true, false, true}};
    for (const TCase& c : cases) {
        // Now moves one step before each edit, so a stamp written in this round always differs
        // from before.
        Now += 1;
        const double before = Tree.LastChanged(record);
        OnModal<TfrmEditRecord>([&c](TfrmEditRecord* dialog) {
            if (c.Change) {
                dialog->rbExpirePeriod->setChecked(true);
                // Choosing the period page and raising its value makes the entry really differ
                // from the stored one.
                dialog->spnExpirePeriod->setValue(dialog->spnExpirePeriod->value() + 1);
            }
            dialog->chkDontWriteDate->setChecked(c.Keep);
            dialog->btnOK->click();
        });
        ASSERT_TRUE(RunEditRecord(Context, nullptr, record).Done());
        EXPECT_EQ(Tree.LastChanged(record), c.Moves ? Now : before) << c.Change << c.Keep;
    }
    // The third case must have moved the stamp away from the creation time.
    EXPECT_NE(Tree.LastChanged(record), created);
}

// An entry with both a period and a date opens on the date page. The date picker runs from
// 2003-01-01 to 9999-12-31, and OK keeps the date while clearing the period to 0.
TEST_F(RecordEditDialogTest, ExpiryPagesAndTheFutureDateBound) {
    TPasswordEntry entry = Ops.NewRecordEntry(FGroup);
    entry.Name = "r";
    entry.ExpirePeriod = 10;
    entry.ExpireDate = ToDayNumber(QDateTime(QDate(2040, 5, 1), QTime(12, 0)));
    TfrmEditRecord::TSetup setup;
    setup.Entry = entry;
    setup.FieldNames = Tree.GroupFields(FGroup).Names;
    TfrmEditRecord dialog(Context, setup);
    EXPECT_TRUE(dialog.rbExpireDate->isChecked());
    EXPECT_EQ(dialog.dtpExpireDate->maximumDate(), QDate(9999, 12, 31));
    EXPECT_EQ(dialog.dtpExpireDate->minimumDate(), QDate(2003, 1, 1));
    dialog.btnOK->click();
    EXPECT_EQ(dialog.Entry().ExpireDate, entry.ExpireDate);
    EXPECT_EQ(dialog.Entry().ExpirePeriod, 0);
}

// Adds a window-title item and a web-page item through the item dialog; the record stores them
// packed in the order added, and the window item gets a default script.
TEST_F(RecordEditDialogTest, AutoFillItemsArePackedIntoTheRecord) {
    const TNodeId record = Record(FGroup, "r", {});
    OnModal<TfrmEditRecord>([](TfrmEditRecord* dialog) {
        for (const QString& target : {QStringLiteral("Log on*"), QStringLiteral("https://a.example/")}) {
            // Each item dialog needs its own handler, queued just before the button click that
            // opens it.
            OnModal<TfrmAddAutoFillItem>([target](TfrmAddAutoFillItem* item) {
                if (target.startsWith(QLatin1String("https")))
                    item->rbAutoFillToWebPage->setChecked(true);
                (target.startsWith(QLatin1String("https")) ? item->edtURL : item->edtWindowTitle)->setText(target);
                item->btnOK->click();
            });
            dialog->btnAddAutoFill->click();
        }
        EXPECT_EQ(dialog->lvwAutoFill->topLevelItemCount(), 2);
        dialog->btnOK->click();
    });
    ASSERT_TRUE(RunEditRecord(Context, nullptr, record).Done());
    const QList<TAutoFillItem> items = UnpackAutoFillItems(Tree.AutoFill(record));
    ASSERT_EQ(items.size(), 2);
    EXPECT_EQ(items[0].AutoFillType, aftWindowCaption);
    EXPECT_EQ(items[0].Script, QByteArray("%Login%{Tab}%Password%{Enter}"));
    EXPECT_EQ(items[1].Target, QByteArray("https://a.example/"));
}

// Items the editor cannot read (fewer than four parts) are listed by their text and, with a
// disabled form's script, come back byte for byte when the record is opened and OK pressed.
TEST_F(RecordEditDialogTest, OpenAndOkKeepsTheAutoFillBytes) {
    // The mask holds three items split by the mark: "1||2||short" and "0" have fewer than four
    // parts, while the middle one is readable with target "Log on".
    const QByteArray mark = AutoFillItemMark();
    TPasswordEntry entry = Ops.NewRecordEntry(FGroup);
    entry.Name = "r";
    entry.AutoFill.AutoFillType = aftAutoFillDisabled;
    entry.AutoFill.Mask = QByteArray("1||2||short") + mark + "0||1||Log on||{Enter}" + mark + "0";
    entry.AutoFill.Script = "%Login%";
    const TTreeResult added = Ops.AddRecord(FGroup, entry, {});
    ASSERT_TRUE(added.Done());
    QStringList targets;
    OnModal<TfrmEditRecord>([&targets](TfrmEditRecord* dialog) {
        for (int i = 0; i < dialog->lvwAutoFill->topLevelItemCount(); ++i)
            targets << dialog->lvwAutoFill->topLevelItem(i)->text(1);
        dialog->btnOK->click();
    });
    ASSERT_TRUE(RunEditRecord(Context, nullptr, added.Focus).Done());
    // Unreadable items are listed with their whole text in column 1, and the readable one with its
    // target.
    EXPECT_EQ(targets, QStringList({"1||2||short", "Log on", "0"}));
    const TAutoFillOptions after = Tree.AutoFill(added.Focus);
    EXPECT_EQ(after.AutoFillType, aftAutoFillDisabled);
    // Mask and script come back byte for byte, even though the form is disabled and two items were
    // unreadable.
    EXPECT_EQ(after.Mask, entry.AutoFill.Mask);
    EXPECT_EQ(after.Script, entry.AutoFill.Script);
}

// What the clipboard holds and whether it carries the password-manager hint.
QString ClipboardText() {
    return QGuiApplication::clipboard()->text(QClipboard::Clipboard);
}
// Returns an empty array when the clipboard has no MIME data, so a missing hint compares as empty.
QByteArray ClipboardHint() {
    const QMimeData* data = QGuiApplication::clipboard()->mimeData(QClipboard::Clipboard);
    return data ? data->data(TQtClipboardPort::kHintMimeType) : QByteArray();
}

// Copies routed through Context.CopySecret reach the real clipboard through the guard; the guard's
// timer is driven by hand with Tick.
TEST_F(RecordEditDialogTest, AShownPasswordCopiedWithCtrlCGoesThroughTheClipboardGuard) {
    const TNodeId record = Record(FGroup, "Bank", {"user", "s3cret"});
    TQtClipboardPort port;
    TQtClipboardTimer timer;
    TKVClipboard guard(port, timer);
    Context.CopySecret = [&guard](const QString& secret) { guard.PutText(secret, 30); };
    TfrmEditRecord::TSetup setup;
    setup.Entry = *Tree.Entry(record);
    setup.FieldNames = Tree.GroupFields(FGroup).Names;
    TfrmEditRecord dialog(Context, setup);
    dialog.show();
    Activate(&dialog);
    TStealthEdit* password = dialog.Row(1).Password;
    ASSERT_TRUE(password->ShowPass()) << "passwords are shown in the editor by default";
    // A known earlier value, so a copy that bypassed the clipboard would leave "before" in place.
    QGuiApplication::clipboard()->setText(QStringLiteral("before"));

    password->setFocus();
    password->selectAll();
    QTest::keyClick(password, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(ClipboardText(), QStringLiteral("s3cret"));
    // Guarded copies carry the "secret" hint under TQtClipboardPort's MIME type.
    EXPECT_EQ(ClipboardHint(), QByteArray("secret"));
    EXPECT_TRUE(guard.IsArmed());
    // The guard's period passes: the copy is gone.
    guard.Tick();
    EXPECT_EQ(ClipboardText(), QString());
    EXPECT_FALSE(guard.HoldsValue());

    // The login is no secret: its box copies as any box does, past the guard.
    dialog.Row(0).Edit->selectAll();
    QTest::keyClick(dialog.Row(0).Edit, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(ClipboardText(), QStringLiteral("user"));
    // The Tick above disarmed the guard, and a login copy does not arm it again.
    EXPECT_FALSE(guard.IsArmed());
}

// Stores user categories in the generator's settings file, then checks the menu built from them,
// what each item puts in the field, and both ways of opening the generator window.
TEST_F(RecordEditDialogTest, GeneratorButtonOffersTheStoredCategoriesAndTheGenerator) {
    // The stored categories: the built-in ones and two of the user's in the template folder,
    // one of which can give no password.
    TIniFile ini;
    TPassGenTree categories;
    // The new entry goes under the item of node 5, and the menu then lists "Four digits" after the
    // template levels.
    const int templates = categories.Node(5).ItemId;
    TPassGenSettings digits;
    digits.Template = QStringLiteral("9999");
    const int fourDigits =
        categories.AddEntry(QStringLiteral("Four digits"), templates, pgcTemplate, digits, SecureRandomUniform());
    TPassGenSettings impossible;
    impossible.LettersPer = 0;
    impossible.DigitsPer = 100;
    impossible.SpecialPer = 0;
    impossible.RepeatSymbols = true;
    impossible.FromPass = impossible.ToPass = 30;
    // Parent -1 puts this entry at the top level, so the menu lists it after both folders.
    const int none =
        categories.AddEntry(QStringLiteral("Impossible"), -1, pgcRandom, impossible, SecureRandomUniform());
    // The dialog reads these categories from Context.PassGen.SettingsFile only when the menu is
    // about to show.
    categories.Store(ini);
    ASSERT_TRUE(ini.Save(Context.PassGen.SettingsFile));

    const TNodeId record = Record(FGroup, "Bank", {"user", "old"});
    TfrmEditRecord::TSetup setup;
    setup.Entry = *Tree.Entry(record);
    setup.FieldNames = Tree.GroupFields(FGroup).Names;
    TfrmEditRecord dialog(Context, setup);
    dialog.show();
    TStealthEdit* password = dialog.Row(1).Password;
    auto* button = qobject_cast<QToolButton*>(dialog.Row(1).Buttons.value(1));
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->objectName(), QStringLiteral("btnGeneratePassword"));
    EXPECT_EQ(button->popupMode(), QToolButton::MenuButtonPopup) << "a drop-down arrow beside the button";
    QMenu* menu = button->menu();
    ASSERT_NE(menu, nullptr);
    // Emitting aboutToShow fills the menu without opening it on screen.
    Q_EMIT menu->aboutToShow();

    // The tree as the generator shows it, folders without entries left out, the generator last.
    QStringList shown;
    for (QAction* action : menu->actions()) {
        // Separators become "-", ampersands are removed, and submenu items get two leading spaces,
        // so the list mirrors the tree.
        shown << (action->isSeparator() ? QStringLiteral("-") : action->text().remove(QLatin1Char('&')));
        if (QMenu* sub = action->menu())
            for (QAction* item : sub->actions())
                shown << QStringLiteral("  ") + item->text().remove(QLatin1Char('&'));
    }
    const auto name = [](const char* key) { return GetText(QStringLiteral("frmPassGen"), QLatin1String(key)); };
    EXPECT_EQ(shown, (QStringList{name("strRandomCategory"), "  " + name("strStrong"), "  " + name("strMedium"),
                                  "  " + name("strLow"), name("strTemplateCategory"), "  " + name("strStrong"),
                                  "  " + name("strMedium"), "  " + name("strLow"), QStringLiteral("  Four digits"),
                                  QStringLiteral("Impossible"), QStringLiteral("-"), RecordText("strOpenGenerator")}));

    const auto choose = [&](int index) {
        // Category actions are named itmCategory plus the id that AddEntry returned, so the stored
        // ids address them.
        QAction* item = menu->findChild<QAction*>(QStringLiteral("itmCategory%1").arg(index));
        ASSERT_NE(item, nullptr) << index;
        item->trigger();
    };
    choose(fourDigits);
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^[0-9]{4}$")).match(password->Pass()).hasMatch())
        << password->Pass().toStdString();
    // Id 1 is the Strong level of the Random folder, and it gives 32 characters.
    choose(1); // Random / Strong
    EXPECT_EQ(password->Pass().size(), 32);
    const QString before = password->Pass();
    choose(none);
    // This category gives no password: a message is shown and the field keeps its previous value.
    EXPECT_EQ(ShownTexts(), QStringList{name("strBadOptions")});
    EXPECT_EQ(password->Pass(), before) << "a category without a password leaves the field";

    // Both the button itself and the menu's last item open the generator, whose OK fills the field.
    for (const bool fromMenu : {false, true}) {
        OnModal<TfrmPassGen>([](TfrmPassGen* generator) {
            generator->findChild<QComboBox*>(QStringLiteral("cboPass"))->setEditText(QStringLiteral("from-window"));
            generator->accept();
        });
        // The field is reset to "old" each round, so the check sees only the generator's result.
        password->SetPass(QStringLiteral("old"));
        if (fromMenu)
            menu->findChild<QAction*>(QStringLiteral("itmOpenGenerator"))->trigger();
        else
            button->click();
        EXPECT_EQ(password->Pass(), QStringLiteral("from-window")) << fromMenu;
    }
}

TEST_F(RecordEditDialogTest, ShownInTheUsersLanguage) {
    const TNodeId record = Record(FGroup, "Bank", {"user", "s3cret"});
    TfrmEditRecord::TSetup setup;
    setup.Entry = *Tree.Entry(record);
    setup.FieldNames = Tree.GroupFields(FGroup).Names;
    // Each listed widget is checked against the frmEditRecord texts in both languages, on a fresh
    // dialog built by the factory each time.
    kvtest::ExpectTextsInBothLanguages(QStringLiteral("frmEditRecord"),
                                       {"lblRecordName", "grpFields", "rbNeverExpire", "rbExpirePeriod", "rbExpireDate",
                                        "grpLastChanged", "chkDontWriteDate", "btnAddAutoFill", "btnEditAutoFill",
                                        "btnRemoveAutoFill", "btnOK", "btnCancel"},
                                       [&] { return std::make_unique<TfrmEditRecord>(Context, setup); });
}

// Not a check: saves pictures of the record editor's first two pages for a person to look at.
//   korvane-gui-tests --gtest_also_run_disabled_tests --gtest_filter='*RecordEditDialog*Screenshot*'
// writes /tmp/editors-record.png and /tmp/editors-record-expire.png (KV_SCREENSHOT names another
// file for the first; the second gets "-expire" added).
TEST_F(RecordEditDialogTest, DISABLED_SaveScreenshot) {
    const TNodeId record = Record(
        FGroup, "Bank",
        {"user", "s3cret", "https://bank.example/", "ssh host", "me@example.org", "", "Notes", "1234", "10.0.0.1"});
    TfrmEditRecord::TSetup setup;
    setup.Entry = *Tree.Entry(record);
    setup.FieldNames = Tree.GroupFields(FGroup).Names;
    TfrmEditRecord dialog(Context, setup);
    dialog.show();
    const QString path = QStringLiteral("/tmp/editors-record.png");
    EXPECT_TRUE(dialog.grab().save(kvtest::ScreenshotPath(path)));
    dialog.pgcEditRecord->setCurrentIndex(1);
    EXPECT_TRUE(dialog.grab().save(kvtest::ScreenshotPath(path, QStringLiteral("expire"))));
}

} // namespace
} // namespace kv
