/*
 * Shows the result of AuditAccount as a two-level list. Fill runs the audit over the shared tree,
 * creates one bold top-level branch for each kind of finding the first time it meets that kind,
 * and hangs a row for each finding under it, each row carrying its record id in a private data
 * role. GoToCurrent reads that id back, checks it against the tree, raises OnGoToRecord and closes
 * the dialog. Fill runs again on a language change, on the skin event and on "Check again",
 * clearing and rebuilding everything.
 */
#include "gui/audit/SecurityAuditWindow.h"

#include "core/settings/Language.h"
#include "gui/skins/SkinLoader.h"
#include "gui/tree/TreeModel.h"
#include "gui/widgets/TranslateForm.h"

#include <QDialogButtonBox>
#include <QEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <array>

namespace kv {

namespace {

const QString kSection = QStringLiteral("frmSecurityAudit");
// Only finding rows hold a record id in this role; branch headers do not, which is how the two are
// told apart.
constexpr int kNodeRole = Qt::UserRole + 1;

QString Text(const char* key) {
    return GetText(kSection, QLatin1String(key));
}

// The caption key of each finding, in the findings' order.
constexpr std::array<const char*, afFindingCount> kFindingKeys = {
    "strPasswordInTheOpen", "strReusedPassword", "strWeakPassword",    "strExpired",
    "strPlainHttp",         "strExpiringSoon",   "strSharedEmailLogin"};

} // namespace

TfrmSecurityAudit::TfrmSecurityAudit(const TKVTree& tree, std::function<double()> now, QWidget* parent)
    : QDialog(parent), FTree(tree), FNow(std::move(now)), lvwFindings(new QTreeWidget(this)),
      lblSummary(new QLabel(this)) {
    setObjectName(QStringLiteral("frmSecurityAudit"));
    setWindowTitle(QStringLiteral("Security audit"));
    lvwFindings->setObjectName(QStringLiteral("lvwFindings"));
    lvwFindings->setColumnCount(3);
    lvwFindings->setRootIsDecorated(true);
    lvwFindings->setUniformRowHeights(true);
    lvwFindings->header()->resizeSection(0, 300);
    lvwFindings->header()->resizeSection(1, 120);
    lblSummary->setObjectName(QStringLiteral("lblSummary"));
    lblSummary->setWordWrap(true);

    auto* buttons = new QDialogButtonBox(this);
    QPushButton* goTo = buttons->addButton(QStringLiteral("&Go to record"), QDialogButtonBox::ActionRole);
    goTo->setObjectName(QStringLiteral("btnGoTo"));
    goTo->setAutoDefault(false);
    QPushButton* again = buttons->addButton(QStringLiteral("Check &again"), QDialogButtonBox::ActionRole);
    again->setObjectName(QStringLiteral("btnRefresh"));
    again->setAutoDefault(false);
    QPushButton* close = buttons->addButton(QDialogButtonBox::Close);
    close->setObjectName(QStringLiteral("btnClose"));
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(goTo, &QPushButton::clicked, this, &TfrmSecurityAudit::GoToCurrent);
    connect(again, &QPushButton::clicked, this, &TfrmSecurityAudit::Fill);
    connect(lvwFindings, &QTreeWidget::itemActivated, this, [this] { GoToCurrent(); });
    connect(lvwFindings, &QTreeWidget::currentItemChanged, this,
            [goTo](QTreeWidgetItem* item) { goTo->setEnabled(item && item->data(0, kNodeRole).isValid()); });

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(lblSummary);
    layout->addWidget(lvwFindings, 1);
    layout->addWidget(buttons);
    TranslateForm(this);
    // Fill runs once here, so the dialog opens already populated.
    Fill();
    resize(720, 480);
}

// Picks the detail text by kind of finding: counts, bits and days fill a translated pattern, while
// the other kinds show the row's Detail bytes as UTF-8.
QString TfrmSecurityAudit::RowText(const TAuditRow& row) const {
    switch (row.Finding) {
    case afReusedPassword:
        return Text("strUsedByRecords").arg(row.Count);
    case afWeakPassword:
        return Text("strStrengthBits").arg(row.Bits);
    case afExpiringSoon:
        return Text("strExpiresInDays").arg(row.Days);
    case afSharedEmailLogin:
        // Detail is the shared value, followed by the number of records that share it.
        return Text("strSharedByRecords").arg(QString::fromUtf8(row.Detail)).arg(row.Count);
    default:
        return QString::fromUtf8(row.Detail);
    }
}

void TfrmSecurityAudit::Fill() {
    // Header labels are set on each Fill, so a language change reads them again.
    lvwFindings->setHeaderLabels({Text("strRecord"), Text("strField"), Text("strFound")});
    lvwFindings->clear();
    // Without a clock the audit runs with day 0.
    FReport = AuditAccount(FTree, FNow ? FNow() : 0);
    const QIcon arrow = TreeIcons().value(5);
    // Branches are made lazily and indexed by kind, so a kind without rows gets no branch, and
    // branches appear in the order their first row arrives.
    std::array<QTreeWidgetItem*, afFindingCount> branches{};
    for (const TAuditRow& row : FReport.Rows) {
        QTreeWidgetItem*& branch = branches[std::size_t(row.Finding)];
        if (!branch) {
            branch = new QTreeWidgetItem(lvwFindings);
            branch->setText(0, Text(kFindingKeys[std::size_t(row.Finding)]) +
                                   QStringLiteral(" (%1)").arg(FReport.Counts[row.Finding]));
            branch->setIcon(0, arrow);
            QFont bold = branch->font(0);
            bold.setBold(true);
            branch->setFont(0, bold);
            branch->setFirstColumnSpanned(true);
        }
        auto* item = new QTreeWidgetItem(branch);
        const QString name = QString::fromUtf8(row.RecordName);
        // Rows of records at the root show only the record name; others show Path/Name.
        item->setText(0, row.Path.isEmpty() ? name : QString::fromUtf8(row.Path) + QLatin1Char('/') + name);
        item->setText(1, QString::fromUtf8(row.FieldName));
        item->setText(2, RowText(row));
        item->setToolTip(2, item->text(2));
        // The row's icon uses the tree model's icon kind for this record on the same day the audit
        // used.
        item->setIcon(0, TKVTreeModel::Icon(TKVTreeModel::IconKindOf(FTree, row.Record, FNow ? FNow() : 0)));
        item->setData(0, kNodeRole, qlonglong(row.Record));
    }
    lvwFindings->expandAll();
    const int findings = int(FReport.Rows.size());
    lblSummary->setText(findings == 0 ? Text("strNoFindings").arg(FReport.RecordsChecked)
                                      : Text("strSummary").arg(FReport.RecordsChecked).arg(findings));
    // Selecting the first row of the first branch enables "Go to record"; with no findings there
    // is no top-level item and nothing is selected.
    if (QTreeWidgetItem* first = lvwFindings->topLevelItem(0))
        lvwFindings->setCurrentItem(first->child(0));
}

void TfrmSecurityAudit::GoToCurrent() {
    const QTreeWidgetItem* item = lvwFindings->currentItem();
    if (!item || !item->data(0, kNodeRole).isValid())
        return;
    const TNodeId record = TNodeId(item->data(0, kNodeRole).toLongLong());
    // An id stored by an earlier Fill is checked against the tree again; an invalid one does
    // nothing and leaves the dialog open.
    if (!FTree.IsValid(record))
        return;
    if (OnGoToRecord)
        OnGoToRecord(record);
    // The dialog closes after the callback, also when no OnGoToRecord is set.
    accept();
}

void TfrmSecurityAudit::changeEvent(QEvent* event) {
    if (event->type() == QEvent::LanguageChange) {
        // Both translation and Fill run again, so the captions and the rows already built change
        // language together.
        TranslateForm(this);
        Fill();
    }
    QDialog::changeEvent(event);
}

bool TfrmSecurityAudit::event(QEvent* event) {
    // A skin change rebuilds the rows, so the branch icon is fetched from TreeIcons again.
    if (event->type() == ApplySkinEventType())
        Fill();
    return QDialog::event(event);
}

} // namespace kv
