/*
 * A modal "Search" dialog and two entry points around it. RunFindDialog loads the find options
 * from the context's settings and shows TfrmSearch with the last searched text. On OK it saves the
 * options unless the account is read-only, stores the text and options as LastText and
 * LastSettings, and runs the first find through context.Search. FindNext repeats a find from the
 * focused node with those stored values, so it finds nothing until RunFindDialog has stored a
 * text. Both send the outcome through Report for its message.
 */
#include "gui/search/FindDialog.h"

#include "core/settings/IniFile.h"
#include "core/settings/Language.h"
#include "core/tree/Tree.h"
#include "gui/widgets/QXDialogs.h"
#include "gui/widgets/TranslateForm.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace kv {
namespace {

const QString kSection = QStringLiteral("frmSearch");

QString Text(const char* key) {
    return GetText(kSection, QLatin1String(key));
}

// The outcome of one walk: nothing found says so.
TFindResult Report(const TFindResult& result, QWidget* parent) {
    // An error takes precedence over the "finished" notice, and a successful find shows nothing.
    // The result is returned unchanged so callers can act on it.
    if (!result.Error.isEmpty())
        QXDialogs::Error(result.Error, parent);
    else if (!result.Found())
        QXDialogs::Information(Text("msgSearchFinished"), parent);
    return result;
}

} // namespace

TfrmSearch::TfrmSearch(const TFindDialogSettings& settings, const QString& previousText, QWidget* parent)
    : QDialog(parent) {
    setObjectName(kSection);
    setWindowTitle(QStringLiteral("Search"));
    lblFindWhat = new QLabel(QStringLiteral("Find what:"), this);
    lblFindWhat->setObjectName(QStringLiteral("lblFindWhat"));
    edtFindWhat = new QLineEdit(this);
    edtFindWhat->setObjectName(QStringLiteral("edtFindWhat"));
    edtFindWhat->setMaxLength(kMaxFindTextLength);
    lblFindWhat->setBuddy(edtFindWhat);
    gbLookAt = new QGroupBox(QStringLiteral("Look at:"), this);
    gbLookAt->setObjectName(QStringLiteral("gbLookAt"));
    chkNames = new QCheckBox(QStringLiteral("Groups, folder and records names"), gbLookAt);
    chkNames->setObjectName(QStringLiteral("chkNames"));
    chkFieldNames = new QCheckBox(QStringLiteral("Field names"), gbLookAt);
    chkFieldNames->setObjectName(QStringLiteral("chkFieldNames"));
    chkFieldValues = new QCheckBox(QStringLiteral("Field values"), gbLookAt);
    chkFieldValues->setObjectName(QStringLiteral("chkFieldValues"));
    chkWholeString = new QCheckBox(QStringLiteral("Match whole string only"), this);
    chkWholeString->setObjectName(QStringLiteral("chkWholeString"));
    btnSearch = new QPushButton(QStringLiteral("Search"), this);
    btnSearch->setObjectName(QStringLiteral("btnSearch"));
    btnSearch->setDefault(true);
    btnCancel = new QPushButton(QStringLiteral("Cancel"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));

    auto* lookAt = new QVBoxLayout(gbLookAt);
    lookAt->addWidget(chkNames);
    lookAt->addWidget(chkFieldNames);
    lookAt->addWidget(chkFieldValues);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnSearch);
    buttons->addWidget(btnCancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(lblFindWhat);
    layout->addWidget(edtFindWhat);
    layout->addWidget(gbLookAt);
    layout->addWidget(chkWholeString);
    layout->addLayout(buttons);

    chkNames->setChecked(settings.InNames);
    chkFieldNames->setChecked(settings.InFieldNames);
    chkFieldValues->setChecked(settings.InFieldValues);
    chkWholeString->setChecked(settings.WholeString);
    // The last text is prefilled only when whole-string matching is on; otherwise the box starts
    // empty and Search stays disabled until the user types.
    if (settings.WholeString)
        edtFindWhat->setText(previousText);
    // Selecting the prefilled text lets the first keystroke replace it.
    edtFindWhat->selectAll();
    btnSearch->setEnabled(!edtFindWhat->text().isEmpty());
    connect(edtFindWhat, &QLineEdit::textChanged, this,
            [this](const QString& text) { btnSearch->setEnabled(!text.isEmpty()); });
    connect(btnSearch, &QPushButton::clicked, this, &TfrmSearch::SearchClicked);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    TranslateForm(this);
}

QString TfrmSearch::Text() const {
    return edtFindWhat->text();
}

TFindDialogSettings TfrmSearch::Settings() const {
    TFindDialogSettings settings;
    settings.InNames = chkNames->isChecked();
    settings.InFieldNames = chkFieldNames->isChecked();
    settings.InFieldValues = chkFieldValues->isChecked();
    settings.WholeString = chkWholeString->isChecked();
    return settings;
}

void TfrmSearch::SearchClicked() {
    if (edtFindWhat->text().isEmpty())
        return;
    // Options that CanSearch rejects keep the dialog open with a warning instead of closing it.
    if (!Settings().CanSearch()) {
        // Qualified with kv:: because inside a member function the class's own Text() hides the
        // file's helper.
        QXDialogs::Warning(kv::Text("msgCanNotSearch"), this);
        return;
    }
    accept();
}

TFindResult RunFindDialog(TSearchContext& context, QWidget* parent) {
    TFindDialogSettings settings;
    settings.Load(context.Settings);
    TfrmSearch dialog(settings, QString::fromUtf8(context.LastText), parent);
    // Cancel returns a default result with no message and leaves the stored text and options as
    // they were.
    if (dialog.exec() != QDialog::Accepted)
        return TFindResult();
    settings = dialog.Settings();
    if (!context.ReadOnly) {
        settings.Save(context.Settings);
        if (context.SettingsChanged)
            context.SettingsChanged();
    }
    context.LastText = dialog.Text().toUtf8();
    context.LastSettings = settings;
    return Report(context.Search.Find(FindOptions(context.LastText, settings), SearchNow(context)), parent);
}

TFindResult FindNext(TSearchContext& context, QWidget* parent) {
    // With no stored text or an empty tree, Report gets a default result and picks the message
    // from it.
    if (context.LastText.isEmpty() || context.Tree.IsEmpty())
        return Report(TFindResult(), parent);
    TNodeId focused = SearchFocused(context);
    // A focused id that is no longer valid in the tree becomes kNoNode, so the next find does not
    // start from a stale node.
    if (!context.Tree.IsValid(focused))
        focused = kNoNode;
    const TTreeViewSearchOptions options = FindNextOptions(context.LastText, context.LastSettings, focused);
    return Report(context.Search.Find(options, SearchNow(context)), parent);
}

} // namespace kv
