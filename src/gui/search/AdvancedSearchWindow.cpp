/*
 * A modeless, always-on-top search window: the user types a wildcard pattern, picks scope and
 * options, and StartSearch runs AdvancedSearch over the context's tree. Each match is listed by
 * name, with its node id stored under kNodeRole. The options are loaded from the context's
 * settings at construction and saved back on every search unless the account is read-only.
 * Choosing a result checks that the id still names an item with the same name before passing it to
 * OnGoToItem. Icons come from ItemIcon when it is set and otherwise from the tree model; a skin
 * change refreshes them.
 */
#include "gui/search/AdvancedSearchWindow.h"

#include "core/settings/IniFile.h"
#include "core/settings/Language.h"
#include "core/tree/RecordModel.h"
#include "core/tree/Tree.h"
#include "gui/skins/SkinLoader.h"
#include "gui/tree/TreeModel.h"
#include "gui/widgets/QXDialogs.h"
#include "gui/widgets/TranslateForm.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace kv {
namespace {

const QString kSection = QStringLiteral("frmAdvancedSearch");
// Node ids are stored as qlonglong and read back with TNodeId(toLongLong()), both when listing
// results and when navigating.
constexpr int kNodeRole = Qt::UserRole + 1;

QString Text(const char* key) {
    return GetText(kSection, QLatin1String(key));
}

// Sets the object name and returns the same pointer, so each widget is created, named and assigned
// in one expression.
template <typename T>
T* Named(T* widget, const char* name) {
    widget->setObjectName(QLatin1String(name));
    return widget;
}

} // namespace

TfrmAdvancedSearch::TfrmAdvancedSearch(TSearchContext& context, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::WindowStaysOnTopHint), FContext(context) {
    setObjectName(kSection);
    setWindowTitle(QStringLiteral("Advanced Search"));
    // Closing frees the window and its result list.
    setAttribute(Qt::WA_DeleteOnClose);
    lblText = Named(new QLabel(QStringLiteral("Text to find (wildcards * and ? are allowed):"), this), "lblText");
    edtText = Named(new QLineEdit(this), "edtText");
    edtText->setMaxLength(kMaxAdvancedSearchTextLength);
    lblText->setBuddy(edtText);
    gbScope = Named(new QGroupBox(QStringLiteral("Search Scope"), this), "gbScope");
    rbEntireAccount = Named(new QRadioButton(QStringLiteral("Entire account"), gbScope), "rbEntireAccount");
    rbCurrentGroup = Named(new QRadioButton(QStringLiteral("Current group"), gbScope), "rbCurrentGroup");
    gbOptions = Named(new QGroupBox(QStringLiteral("Search options"), this), "gbOptions");
    chkNames = Named(new QCheckBox(QStringLiteral("Search in Group/Folder/Record names"), gbOptions), "chkNames");
    chkFieldNames = Named(new QCheckBox(QStringLiteral("Search in field names"), gbOptions), "chkFieldNames");
    chkFieldValues = Named(new QCheckBox(QStringLiteral("Search in fields values"), gbOptions), "chkFieldValues");
    chkExpired = Named(new QCheckBox(QStringLiteral("Record is expired"), gbOptions), "chkExpired");
    chkChangedAfter = Named(new QCheckBox(QStringLiteral("Record is changed after"), gbOptions), "chkChangedAfter");
    dtpChangedAfter = Named(new QDateEdit(gbOptions), "dtpChangedAfter");
    dtpChangedAfter->setCalendarPopup(true);
    dtpChangedAfter->setMinimumDate(QDate(2003, 1, 1));
    btnStart = Named(new QPushButton(QStringLiteral("Start search"), this), "btnStart");
    btnStart->setDefault(true);
    lblResults = Named(new QLabel(QStringLiteral("Search results"), this), "lblResults");
    lvResults = Named(new QListWidget(this), "lvResults");
    lblResults->setBuddy(lvResults);

    auto* scope = new QVBoxLayout(gbScope);
    scope->addWidget(rbEntireAccount);
    scope->addWidget(rbCurrentGroup);
    scope->addStretch();
    auto* changed = new QHBoxLayout;
    changed->addWidget(chkChangedAfter);
    changed->addWidget(dtpChangedAfter);
    changed->addStretch();
    auto* options = new QVBoxLayout(gbOptions);
    options->addWidget(chkNames);
    options->addWidget(chkFieldNames);
    options->addWidget(chkFieldValues);
    options->addWidget(chkExpired);
    options->addLayout(changed);
    auto* boxes = new QHBoxLayout;
    boxes->addWidget(gbScope);
    boxes->addWidget(gbOptions, 1);
    auto* text = new QHBoxLayout;
    text->addWidget(edtText, 1);
    text->addWidget(btnStart);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(lblText);
    layout->addLayout(text);
    layout->addLayout(boxes);
    layout->addWidget(lblResults);
    layout->addWidget(lvResults, 1);

    TAdvancedSearchSettings settings;
    // Load receives the current day, converted from SearchNow's day number, together with the
    // stored section.
    settings.Load(FContext.Settings, FromDayNumber(SearchNow(FContext)).date());
    (settings.EntireAccount ? rbEntireAccount : rbCurrentGroup)->setChecked(true);
    chkNames->setChecked(settings.InNames);
    chkFieldNames->setChecked(settings.InFieldNames);
    chkFieldValues->setChecked(settings.InFieldValues);
    chkExpired->setChecked(settings.RecordIsExpired);
    chkChangedAfter->setChecked(settings.EnableChangeDateCheck);
    dtpChangedAfter->setDate(settings.CreationDate);
    dtpChangedAfter->setEnabled(settings.EnableChangeDateCheck);
    // The text box starts empty, so Start stays off until the first character is typed. Enter in
    // the box searches only while the button is enabled.
    btnStart->setEnabled(false);

    connect(chkChangedAfter, &QCheckBox::toggled, dtpChangedAfter, &QWidget::setEnabled);
    connect(edtText, &QLineEdit::textChanged, this,
            [this](const QString& value) { btnStart->setEnabled(!value.isEmpty()); });
    connect(edtText, &QLineEdit::returnPressed, this, [this] {
        if (btnStart->isEnabled())
            StartSearch();
    });
    connect(btnStart, &QPushButton::clicked, this, &TfrmAdvancedSearch::StartSearch);
    // Both activation and a single click lead to GoTo, so one click already navigates. A
    // double-click can reach GoTo through both signals.
    connect(lvResults, &QListWidget::itemActivated, this,
            [this](QListWidgetItem* item) { GoTo(lvResults->row(item)); });
    connect(lvResults, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) { GoTo(lvResults->row(item)); });
    resize(520, 460);
    TranslateForm(this);
}

TAdvancedSearchSettings TfrmAdvancedSearch::Settings() const {
    TAdvancedSearchSettings settings;
    settings.EntireAccount = rbEntireAccount->isChecked();
    settings.InNames = chkNames->isChecked();
    settings.InFieldNames = chkFieldNames->isChecked();
    settings.InFieldValues = chkFieldValues->isChecked();
    settings.RecordIsExpired = chkExpired->isChecked();
    settings.EnableChangeDateCheck = chkChangedAfter->isChecked();
    settings.CreationDate = dtpChangedAfter->date();
    return settings;
}

std::vector<TNodeId> TfrmAdvancedSearch::Results() const {
    std::vector<TNodeId> items;
    for (int row = 0; row < lvResults->count(); ++row)
        items.push_back(TNodeId(lvResults->item(row)->data(kNodeRole).toLongLong()));
    return items;
}

void TfrmAdvancedSearch::StartSearch() {
    // Empty text returns before the list is cleared, so earlier results stay on screen.
    const QByteArray text = edtText->text().toUtf8();
    if (text.isEmpty())
        return;
    const TAdvancedSearchSettings settings = Settings();
    // A read-only account keeps its stored options untouched, but the search still uses the
    // window's current choices.
    if (!FContext.ReadOnly) {
        settings.Save(FContext.Settings);
        if (FContext.SettingsChanged)
            FContext.SettingsChanged();
    }
    // The list is cleared before searching, so each outcome below that shows a message and stops
    // leaves it empty rather than stale.
    lvResults->clear();
    const TAdvancedSearchResult result =
        AdvancedSearch(FContext.Tree, text, settings, SearchFocused(FContext), SearchNow(FContext));
    if (result.NoItemSelected) {
        QXDialogs::Warning(Text("msgNoItemsSelectedInTreeView"), this);
        return;
    }
    if (!result.Error.isEmpty()) {
        QXDialogs::Error(result.Error, this);
        return;
    }
    if (result.Items.empty()) {
        QXDialogs::Information(Text("msgNoMatchesFound"), this);
        return;
    }
    for (const TNodeId id : result.Items) {
        // The displayed name doubles as a check value: GoTo compares it with the tree's current
        // name for the id.
        auto* item = new QListWidgetItem(QString::fromUtf8(FContext.Tree.Name(id)), lvResults);
        item->setData(kNodeRole, qlonglong(id));
        item->setIcon(ResultIcon(id));
    }
}

QIcon TfrmAdvancedSearch::ResultIcon(TNodeId id) const {
    if (ItemIcon)
        return ItemIcon(id);
    return TKVTreeModel::Icon(TKVTreeModel::IconKindOf(FContext.Tree, id, SearchNow(FContext)));
}

bool TfrmAdvancedSearch::event(QEvent* event) {
    if (event->type() == ApplySkinEventType()) {
        // Every icon is recomputed from the stored id because the skin's pictures have changed.
        for (int row = 0; row < lvResults->count(); ++row)
            lvResults->item(row)->setIcon(ResultIcon(TNodeId(lvResults->item(row)->data(kNodeRole).toLongLong())));
    }
    return QWidget::event(event);
}

void TfrmAdvancedSearch::GoTo(int row) {
    QListWidgetItem* item = lvResults->item(row);
    if (!item)
        return;
    const TNodeId id = TNodeId(item->data(kNodeRole).toLongLong());
    // The tree may have changed since the search: a deleted item, or its id now naming another.
    if (!FContext.Tree.IsValid(id) || QString::fromUtf8(FContext.Tree.Name(id)) != item->text()) {
        QXDialogs::Information(Text("msgItemNotExists"), this);
        return;
    }
    if (OnGoToItem)
        OnGoToItem(id);
}

} // namespace kv
