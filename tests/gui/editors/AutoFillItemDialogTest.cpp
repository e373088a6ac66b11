/*
 * Tests the auto-fill item dialog, which is built from a TSetup of field names, types and optional
 * desktop hooks. The tests cover the order in which OK refuses incomplete input and the item it
 * returns, a script started from the group default with the parameters locked, and menu tokens
 * inserted at the caret up to a length cap. They also cover the window and browser-address buttons
 * with and without their hooks, and the translated texts. Message boxes are recorded by the
 * fixture instead of shown, and ShownTexts reads them back in order.
 */
#include "gui/editors/AutoFillItemDialog.h"

#include "gui/editors/EditorsFixture.h"

#include <QAction>
#include <QCheckBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>

namespace kv {
namespace {

// Reads the message from the dialog's own text section, so each expectation follows whichever
// language is loaded instead of a fixed English string.
QString ItemText(const char* key) {
    return GetText(QStringLiteral("frmAddAutoFillItem"), QLatin1String(key));
}

class AutoFillItemDialogTest : public EditorsFixture {
protected:
    // Two fields, a login named User and a password named Secret, in that order. The first test
    // expects the dialog's starting script to be built from these names:
    // %User%{Tab}%Secret%{Enter}.
    TfrmAddAutoFillItem::TSetup ItemSetup() const {
        TfrmAddAutoFillItem::TSetup setup;
        setup.FieldNames[0] = "User";
        setup.FieldNames[1] = "Secret";
        setup.FieldTypes = {ftLogin, ftPassword};
        return setup;
    }
};

// Each OK press leaves exactly one requirement unmet, and the refusals must arrive in this order:
// an empty sequence, then a missing window caption, then a missing URL once the web-page target is
// chosen. The dialog accepts only after a URL is given.
TEST_F(AutoFillItemDialogTest, RefusalsInOrderAndTheResult) {
    TfrmAddAutoFillItem dialog(ItemSetup());
    dialog.show();
    EXPECT_EQ(dialog.edtScript->text(), QStringLiteral("%User%{Tab}%Secret%{Enter}"));
    dialog.edtScript->clear();
    dialog.btnOK->click();
    dialog.edtScript->setText(QStringLiteral("{Enter}"));
    dialog.btnOK->click();
    // Switching to the web-page target replaces the caption requirement with the URL requirement,
    // so the third refusal names the URL.
    dialog.rbAutoFillToWebPage->setChecked(true);
    dialog.btnOK->click();
    EXPECT_EQ(ShownTexts(), (QStringList{ItemText("msgAutoFillSequency"), ItemText("msgAutoFillWndCaption"),
                                         ItemText("msgAutoFillURL")}));
    dialog.edtURL->setText(QStringLiteral("https://*.example.org/*"));
    dialog.chkUseWildcardsInURL->setChecked(true);
    dialog.btnOK->click();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    // The expected item's values line up as wildcards on (from chkUseWildcardsInURL), the URL
    // type, the typed address as target, and the last script.
    EXPECT_EQ(dialog.Item(), (TAutoFillItem{true, aftURL, "https://*.example.org/*", "{Enter}"}));
}

// With UseGroupDefault set, the script box starts from GroupDefaultScript instead of from the
// field names. ParametersEnabled false disables the whole parameter group.
TEST_F(AutoFillItemDialogTest, ScriptStartsFromTheGroupDefaultAndParametersCanBeLocked) {
    TfrmAddAutoFillItem::TSetup setup = ItemSetup();
    setup.GroupDefaultScript = "%Secret%{Enter}";
    setup.UseGroupDefault = true;
    setup.ParametersEnabled = false;
    // A non-empty target leaves the script as the only empty input when OK is pressed.
    setup.Item.Target = "Log on";
    TfrmAddAutoFillItem dialog(setup);
    EXPECT_EQ(dialog.edtScript->text(), QStringLiteral("%Secret%{Enter}"));
    EXPECT_FALSE(dialog.grpParameters->isEnabled());
    // With the parameters locked an empty script is not refused.
    dialog.edtScript->clear();
    dialog.btnOK->click();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
}

TEST_F(AutoFillItemDialogTest, MenuInsertsAtTheCaretUpToTheLimit) {
    TfrmAddAutoFillItem dialog(ItemSetup());
    // ScriptMenuTexts is static and depends only on the field names. It starts with the
    // record-name token, then one %name% per field in order, then {Clear}; only these first four
    // entries are pinned down here.
    EXPECT_EQ(TfrmAddAutoFillItem::ScriptMenuTexts(ItemSetup().FieldNames).mid(0, 4),
              (QStringList{"%Record Name%", "%User%", "%Secret%", "{Clear}"}));
    QAction* tab = nullptr;
    // The {Tab} action is found by its text, so the test does not depend on where it sits after
    // the first four entries.
    for (QAction* action : dialog.FScriptMenu->actions()) {
        if (action->text() == QLatin1String("{Tab}"))
            tab = action;
    }
    ASSERT_NE(tab, nullptr);
    dialog.edtScript->setText(QStringLiteral("ab"));
    // With the caret after "a", the token goes in at the caret, giving a{Tab}b rather than an
    // appended ab{Tab}.
    dialog.edtScript->setCursorPosition(1);
    tab->trigger();
    EXPECT_EQ(dialog.edtScript->text(), QStringLiteral("a{Tab}b"));
    // A 255-character script is already at the cap, so triggering {Tab} adds nothing and the
    // length stays 255.
    dialog.edtScript->setText(QString(255, QLatin1Char('x')));
    tab->trigger();
    EXPECT_EQ(dialog.edtScript->text().size(), 255);
    // The dummy item keeps its address and script.
    dialog.rbDummyAutoFill->setChecked(true);
    // Choosing the dummy target disables both the address and the script boxes.
    EXPECT_FALSE(dialog.edtURL->isEnabled());
    EXPECT_FALSE(dialog.edtScript->isEnabled());
}

TEST_F(AutoFillItemDialogTest, DesktopFunctionsSayWhenTheyAreMissing) {
    // Without BrowserUrl and CatchWindow hooks, each button only reports
    // msgNotAvailableOnThisDesktop, once per click.
    TfrmAddAutoFillItem missing(ItemSetup());
    missing.btnChooseWindow->click();
    missing.btnAddURL->click();
    EXPECT_EQ(ShownTexts(),
              (QStringList{ItemText("msgNotAvailableOnThisDesktop"), ItemText("msgNotAvailableOnThisDesktop")}));
    TfrmAddAutoFillItem::TSetup setup = ItemSetup();
    QString url;
    // Captures url by reference, so each click reads whatever the test last assigned to it.
    setup.BrowserUrl = [&url] { return url; };
    // The hook fills the caption and returns true, and the dialog then copies that caption into
    // the window-title box.
    setup.CatchWindow = [](QWidget*, QString& caption) {
        caption = QStringLiteral("Mail - Log on");
        return true;
    };
    TfrmAddAutoFillItem dialog(setup);
    dialog.btnChooseWindow->click();
    EXPECT_EQ(dialog.edtWindowTitle->text(), QStringLiteral("Mail - Log on"));
    dialog.rbAutoFillToWebPage->setChecked(true);
    // The non-empty "###" answer raises no box. Only the empty answer after it reports
    // msgBrowserErrorOrNoBrowserActive, so these two clicks produce exactly one text.
    url = QStringLiteral("###");
    dialog.btnAddURL->click();
    url.clear();
    dialog.btnAddURL->click();
    EXPECT_EQ(ShownTexts(), QStringList{ItemText("msgBrowserErrorOrNoBrowserActive")});
    url = QStringLiteral("https://mail.example/");
    dialog.btnAddURL->click();
    // A proper address from the hook replaces whatever the URL box held.
    EXPECT_EQ(dialog.edtURL->text(), url);
}

TEST_F(AutoFillItemDialogTest, ShownInTheUsersLanguage) {
    // Each listed widget's text is checked in both languages on a fresh dialog made by the
    // factory.
    kvtest::ExpectTextsInBothLanguages(QStringLiteral("frmAddAutoFillItem"),
                                       {"grpParameters", "rbAutoFillToWindow", "rbAutoFillToWebPage", "rbDummyAutoFill",
                                        "btnChooseWindow", "chkUseWildcardsInCaption", "btnAddURL",
                                        "chkUseWildcardsInURL", "btnChooseScript", "btnOK", "btnCancel"},
                                       [&] { return std::make_unique<TfrmAddAutoFillItem>(ItemSetup()); });
}

// Not a check: saves a picture of the auto-fill item dialog for a person to look at.
//   korvane-gui-tests --gtest_also_run_disabled_tests --gtest_filter='*AutoFillItemDialog*Screenshot*'
// writes /tmp/editors-autofill-item.png (KV_SCREENSHOT names another file).
TEST_F(AutoFillItemDialogTest, DISABLED_SaveScreenshot) {
    TfrmAddAutoFillItem dialog(ItemSetup());
    // Shown before grabbing so the picture has the dialog's laid-out size.
    dialog.show();
    EXPECT_TRUE(dialog.grab().save(kvtest::ScreenshotPath(QStringLiteral("/tmp/editors-autofill-item.png"))));
}

} // namespace
} // namespace kv
