/*
 * Edits one auto-fill item. The constructor builds a parameter group with three type choices over
 * a two-page stack, a script box with a Choose menu, and OK and Cancel, then loads the setup's
 * item into them. TypeChanged keeps the visible page and the enabled boxes in step with the chosen
 * type. The Choose and Add URL buttons call the setup's optional hooks. OkClicked checks the
 * entries before accepting, and Item reads the result back from the widgets. BuildScriptMenu
 * depends on the order of entries that ScriptMenuTexts returns.
 */
#include "gui/editors/AutoFillItemDialog.h"

#include "core/settings/Language.h"
#include "core/tree/DefaultAutoFillScript.h"
#include "gui/editors/EditorWidgets.h"
#include "gui/widgets/QXDialogs.h"
#include "gui/widgets/TranslateForm.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace kv {

namespace {

// Used both as the dialog's object name and as the language section for its messages.
const char kSection[] = "frmAddAutoFillItem";

QString Text(const char* key) {
    return GetText(QLatin1String(kSection), QLatin1String(key));
}

// These key names follow the field macros in the main menu, and the multi-key names go into the
// "Multi command" submenu.
const char* const kKeyNames[] = {"{Clear}", "{Tab}",  "{Enter}", "{Esc}",       "{Space}",
                                 "{Up}",    "{Down}", "{Right}", "{Shift+Tab}", "{Delay100}"};
const char* const kMultiKeyNames[] = {"{mTab1}", "{mUp1}", "{mDown1}", "{mRight1}", "{mShift+Tab1}"};

} // namespace

// Order: "%Record Name%", then each non-empty field name as %name%, then the ten key names, then
// the five multi-key names. Empty names are skipped. For example, fields "User", "" and "Pass"
// give 1+2+10+5 = 18 entries.
QStringList TfrmAddAutoFillItem::ScriptMenuTexts(const TRecordFields& names) {
    QStringList texts{QStringLiteral("%Record Name%")};
    for (const QByteArray& name : names) {
        if (!name.isEmpty())
            texts.append(QLatin1Char('%') + QString::fromUtf8(name) + QLatin1Char('%'));
    }
    for (const char* key : kKeyNames)
        texts.append(QLatin1String(key));
    for (const char* key : kMultiKeyNames)
        texts.append(QLatin1String(key));
    return texts;
}

TfrmAddAutoFillItem::TfrmAddAutoFillItem(const TSetup& setup, QWidget* parent) : QDialog(parent), FSetup(setup) {
    setObjectName(QLatin1String(kSection));
    setWindowTitle(QStringLiteral("Autofill"));
    auto* layout = new QVBoxLayout(this);

    grpParameters = Named(new QGroupBox(QStringLiteral("Parameters"), this), "grpParameters");
    auto* params = new QVBoxLayout(grpParameters);
    rbAutoFillToWindow =
        Named(new QRadioButton(QStringLiteral("Autofill to window"), grpParameters), "rbAutoFillToWindow");
    rbAutoFillToWebPage =
        Named(new QRadioButton(QStringLiteral("Autofill to web-page"), grpParameters), "rbAutoFillToWebPage");
    rbDummyAutoFill = Named(new QRadioButton(QStringLiteral("Dummy Autofill"), grpParameters), "rbDummyAutoFill");
    auto* choices = new QHBoxLayout;
    choices->addWidget(rbAutoFillToWindow);
    choices->addWidget(rbAutoFillToWebPage);
    choices->addWidget(rbDummyAutoFill);
    choices->addStretch(1);
    params->addLayout(choices);

    // Page 0 is the window page and page 1 the address page, in the order addPage is called below;
    // TypeChanged relies on these indexes.
    FPages = new QStackedWidget(grpParameters);
    // The window page and the address page share one shape: a labelled edit, a button beside
    // it and a wildcard option under it.
    const auto addPage = [this](QLineEdit*& edit, const char* editName, const char* label, const char* labelName,
                                QPushButton*& button, const char* buttonText, const char* buttonName,
                                QCheckBox*& wildcards, const char* wildcardsText, const char* wildcardsName) {
        auto* page = new QWidget(FPages);
        auto* grid = new QGridLayout(page);
        grid->setContentsMargins(0, 0, 0, 0);
        edit = Named(new QLineEdit(page), editName);
        auto* caption = Named(new QLabel(QString::fromUtf8(label), page), labelName);
        caption->setBuddy(edit);
        button = Named(new QPushButton(QString::fromUtf8(buttonText), page), buttonName);
        wildcards = Named(new QCheckBox(QString::fromUtf8(wildcardsText), page), wildcardsName);
        grid->addWidget(caption, 0, 0);
        grid->addWidget(edit, 1, 0);
        grid->addWidget(button, 1, 1);
        grid->addWidget(wildcards, 2, 0, 1, 2);
        // The empty stretched fourth row keeps the three real rows at the top of the page.
        grid->setRowStretch(3, 1);
        FPages->addWidget(page);
    };
    addPage(edtWindowTitle, "edtWindowTitle", "Window title:", "lblWindowTitle", btnChooseWindow, "Choose...",
            "btnChooseWindow", chkUseWildcardsInCaption, "Use wildcards in caption", "chkUseWildcardsInCaption");
    addPage(edtURL, "edtURL", "URL to autofill:", "lblURL", btnAddURL, "Add URL...", "btnAddURL", chkUseWildcardsInURL,
            "Use wildcards in URL", "chkUseWildcardsInURL");
    params->addWidget(FPages);
    layout->addWidget(grpParameters);

    auto* scriptLabel = Named(new QLabel(QStringLiteral("Autofill script:"), this), "lblScript");
    edtScript = Named(new QLineEdit(this), "edtScript");
    // The limit counts code points, so a surrogate pair counts as one character.
    LimitCharacters(edtScript, kMaxAutoFillScriptLength);
    scriptLabel->setBuddy(edtScript);
    btnChooseScript = Named(new QPushButton(QStringLiteral("Choose..."), this), "btnChooseScript");
    FScriptMenu = new QMenu(this);
    // FScriptMenu must exist before this call, because BuildScriptMenu adds its actions to it.
    BuildScriptMenu(setup.FieldNames);
    auto* scriptRow = new QHBoxLayout;
    scriptRow->addWidget(edtScript, 1);
    scriptRow->addWidget(btnChooseScript);
    layout->addWidget(scriptLabel);
    layout->addLayout(scriptRow);

    auto* buttons = new QDialogButtonBox(this);
    btnOK = Named(buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole), "btnOK");
    btnCancel = Named(buttons->addButton(QStringLiteral("Cancel"), QDialogButtonBox::RejectRole), "btnCancel");
    btnOK->setDefault(true);
    // Keeps Enter on the default OK button even while one of these buttons has focus.
    for (QPushButton* button : {btnChooseWindow, btnAddURL, btnChooseScript})
        button->setAutoDefault(false);
    layout->addWidget(buttons);

    // The item's values; an empty script starts from the group's default or the fields' one.
    const TAutoFillItem& item = setup.Item;
    // The fallback applies only to an empty script. With UseGroupDefault set but an empty group
    // default, the fields' default script is used.
    QByteArray script = item.Script;
    if (script.isEmpty()) {
        script = setup.UseGroupDefault && !setup.GroupDefaultScript.isEmpty()
                     ? setup.GroupDefaultScript
                     : DefaultAutoFillScript(setup.FieldNames, setup.FieldTypes);
    }
    edtScript->setText(QString::fromUtf8(script));
    // Any type other than URL or dummy, including the window-caption type, selects the window
    // choice.
    switch (item.AutoFillType) {
    case aftURL:
        rbAutoFillToWebPage->setChecked(true);
        break;
    case aftDummy:
        rbDummyAutoFill->setChecked(true);
        break;
    default:
        rbAutoFillToWindow->setChecked(true);
        break;
    }
    // URL and dummy items keep their target in the address box, and other items in the title box;
    // the other page's box starts empty.
    if (item.AutoFillType == aftURL || item.AutoFillType == aftDummy) {
        edtURL->setText(QString::fromUtf8(item.Target));
        chkUseWildcardsInURL->setChecked(item.UseWildcards);
    } else {
        edtWindowTitle->setText(QString::fromUtf8(item.Target));
        chkUseWildcardsInCaption->setChecked(item.UseWildcards);
    }
    // With the group disabled, only the script can be edited, and OkClicked then accepts an empty
    // script.
    grpParameters->setEnabled(setup.ParametersEnabled);

    // toggled fires for both the button turned off and the one turned on. TypeChanged reads only
    // the current state, so both calls leave the same result.
    for (QRadioButton* choice : {rbAutoFillToWindow, rbAutoFillToWebPage, rbDummyAutoFill})
        connect(choice, &QRadioButton::toggled, this, &TfrmAddAutoFillItem::TypeChanged);
    connect(btnChooseWindow, &QPushButton::clicked, this, &TfrmAddAutoFillItem::ChooseWindowClicked);
    connect(btnAddURL, &QPushButton::clicked, this, &TfrmAddAutoFillItem::AddUrlClicked);
    connect(btnChooseScript, &QPushButton::clicked, this,
            [this]() { FScriptMenu->popup(btnChooseScript->mapToGlobal(QPoint(0, btnChooseScript->height()))); });
    connect(btnOK, &QPushButton::clicked, this, &TfrmAddAutoFillItem::OkClicked);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    InstallCtrlEnter(this, btnOK);
    TranslateForm(this);
    // Called directly because the setChecked calls above ran before these connections existed.
    TypeChanged();
    // At least 480 pixels wide, at the natural height.
    resize(qMax(sizeHint().width(), 480), sizeHint().height());
}

void TfrmAddAutoFillItem::BuildScriptMenu(const TRecordFields& names) {
    const QStringList texts = ScriptMenuTexts(names);
    // With three non-empty fields, texts has 19 entries. Indexes 0 to 13 go to the main menu, with
    // the separator before index 4 ({Clear}), and indexes 14 to 18 go to the submenu.
    const int multi = int(std::size(kMultiKeyNames));
    auto insert = [this](const QString& text) { InsertAtCaret(edtScript, text, kMaxAutoFillScriptLength); };
    for (int i = 0; i < texts.size() - multi; ++i) {
        if (i == texts.size() - multi - int(std::size(kKeyNames)))
            FScriptMenu->addSeparator();
        const QString text = texts[i];
        // Each action captures its own copy of its text and inserts it at the caret, subject to
        // the script limit.
        FScriptMenu->addAction(text, this, [insert, text]() { insert(text); });
    }
    QMenu* sub = FScriptMenu->addMenu(QStringLiteral("Multi command"));
    sub->setObjectName(QStringLiteral("itmMultiCommand"));
    // The submenu and its action in the parent menu carry the same object name.
    sub->menuAction()->setObjectName(QStringLiteral("itmMultiCommand"));
    for (int i = texts.size() - multi; i < texts.size(); ++i) {
        const QString text = texts[i];
        sub->addAction(text, this, [insert, text]() { insert(text); });
    }
}

void TfrmAddAutoFillItem::TypeChanged() {
    const bool dummy = rbDummyAutoFill->isChecked();
    // Both the web-page and the dummy types show the address page.
    FPages->setCurrentIndex(rbAutoFillToWindow->isChecked() ? 0 : 1);
    // The dummy item keeps its address and script as they are.
    edtURL->setEnabled(!dummy);
    btnAddURL->setEnabled(!dummy);
    edtScript->setEnabled(!dummy);
    btnChooseScript->setEnabled(!dummy);
}

void TfrmAddAutoFillItem::NotAvailable() {
    // Shown by both buttons when their setup hook is unset.
    QXDialogs::Information(Text("msgNotAvailableOnThisDesktop"), this);
}

void TfrmAddAutoFillItem::ChooseWindowClicked() {
    if (!FSetup.CatchWindow) {
        NotAvailable();
        return;
    }
    QString caption;
    // When the catcher returns false, the title box is left as it was.
    if (FSetup.CatchWindow(this, caption))
        edtWindowTitle->setText(caption);
}

void TfrmAddAutoFillItem::AddUrlClicked() {
    if (!FSetup.BrowserUrl) {
        NotAvailable();
        return;
    }
    const QString url = FSetup.BrowserUrl();
    // "###" returns without a message, while an empty address is reported as a browser error.
    if (url == QLatin1String("###"))
        return;
    if (url.isEmpty()) {
        QXDialogs::Warning(Text("msgBrowserErrorOrNoBrowserActive"), this);
        return;
    }
    edtURL->setText(url);
}

// Builds a fresh item from the widgets. Only the page of the chosen type is read, and the other
// page's text is dropped.
TAutoFillItem TfrmAddAutoFillItem::Item() const {
    TAutoFillItem item;
    if (rbAutoFillToWindow->isChecked()) {
        item.AutoFillType = aftWindowCaption;
        item.UseWildcards = chkUseWildcardsInCaption->isChecked();
        item.Target = edtWindowTitle->text().toUtf8();
    } else {
        item.AutoFillType = rbDummyAutoFill->isChecked() ? aftDummy : aftURL;
        item.UseWildcards = chkUseWildcardsInURL->isChecked();
        item.Target = edtURL->text().toUtf8();
    }
    item.Script = edtScript->text().toUtf8();
    return item;
}

void TfrmAddAutoFillItem::OkClicked() {
    // The first failing check wins. For example, an empty script and an empty title, with
    // parameters enabled, show only msgAutoFillSequency.
    const char* refusal = nullptr;
    if (edtScript->text().isEmpty() && grpParameters->isEnabled())
        refusal = "msgAutoFillSequency";
    else if (rbAutoFillToWindow->isChecked() && edtWindowTitle->text().isEmpty())
        refusal = "msgAutoFillWndCaption";
    else if (!rbAutoFillToWindow->isChecked() && edtURL->text().isEmpty())
        refusal = "msgAutoFillURL";
    if (refusal) {
        QXDialogs::Warning(Text(refusal), this);
        return;
    }
    // Reached only when every check passes; after a refusal the dialog stays open for correction.
    accept();
}

} // namespace kv
