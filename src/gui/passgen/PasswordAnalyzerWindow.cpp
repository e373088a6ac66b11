/*
 * Shows the outcome of AnalyzePasswords for the given tree as a two-level list. Each analyzed
 * record is a top-level row, and each of its fields is a child row whose third column the gauge
 * delegate paints. Rows at both levels keep the record's node id under kNodeRole, so Edit or a
 * double-click on a field row still reaches its record. Fill rebuilds the whole list from the
 * tree. It runs at construction, after each edit request, on a skin change and on a language
 * change, so no row outlives the state it was built from.
 */
#include "gui/passgen/PasswordAnalyzerWindow.h"

#include "core/settings/Language.h"
#include "core/tools/PasswordAnalyzer.h"
#include "gui/skins/SkinLoader.h"
#include "gui/widgets/TranslateForm.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QEvent>
#include <QHeaderView>
#include <QPainter>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace kv {

namespace {

const QString kSection = QStringLiteral("frmPasswordAnalyzer");
// Custom roles above Qt::UserRole keep these values apart from the display and icon data. Only the
// field rows' column 2 gets a percent, and the delegate uses its presence to decide whether to
// draw a gauge.
constexpr int kNodeRole = Qt::UserRole + 1;
constexpr int kPercentRole = Qt::UserRole + 2;

// Draws a field row's strength column as a gauge; over 100 % it stays full.
class TGaugeDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        const QVariant percent = index.data(kPercentRole);
        // Record rows and every other column carry no percent, so they are painted as plain text.
        if (!percent.isValid()) {
            QStyledItemDelegate::paint(painter, option, index);
            return;
        }
        QStyleOptionProgressBar bar;
        bar.rect = option.rect.adjusted(2, 2, -2, -2);
        bar.minimum = 0;
        bar.maximum = 100;
        // The bar is clamped but the label keeps the raw number: a field at 130 draws a full bar
        // labelled "130 %".
        bar.progress = std::min(percent.toInt(), 100);
        bar.text = QStringLiteral("%1 %").arg(percent.toInt());
        bar.textVisible = true;
        // Qt 6 draws a bar vertically unless told otherwise.
        bar.state = QStyle::State_Enabled | QStyle::State_Horizontal;
        bar.palette = option.palette;
        bar.fontMetrics = option.fontMetrics;
        // Uses the list's own style so the gauge matches the theme; falls back to the application
        // style when the option names no widget.
        QStyle* style = option.widget ? option.widget->style() : QApplication::style();
        style->drawControl(QStyle::CE_ProgressBar, &bar, painter);
    }
};

} // namespace

TfrmPasswordAnalyzer::TfrmPasswordAnalyzer(const TKVTree& tree, QWidget* parent) : QDialog(parent), FTree(tree) {
    setObjectName(QStringLiteral("frmPasswordAnalyzer"));
    setWindowTitle(QStringLiteral("Password Analyzer"));
    setModal(true);
    auto* layout = new QVBoxLayout(this);
    lvwPasswords = new QTreeWidget(this);
    lvwPasswords->setObjectName(QStringLiteral("lvwPasswords"));
    lvwPasswords->setColumnCount(3);
    lvwPasswords->setItemDelegateForColumn(2, new TGaugeDelegate(lvwPasswords));
    lvwPasswords->header()->resizeSection(0, 180);
    lvwPasswords->header()->resizeSection(1, 70);
    lvwPasswords->header()->resizeSection(2, 100);
    lvwPasswords->header()->setStretchLastSection(true);
    layout->addWidget(lvwPasswords);
    auto* buttons = new QDialogButtonBox(this);
    auto* edit = buttons->addButton(QStringLiteral("Edit"), QDialogButtonBox::ActionRole);
    edit->setObjectName(QStringLiteral("btnEdit"));
    // Keeping Edit from becoming the default when focused leaves Enter to OK, which is set as
    // default below.
    edit->setAutoDefault(false);
    auto* ok = buttons->addButton(QDialogButtonBox::Ok);
    ok->setObjectName(QStringLiteral("btnOK"));
    ok->setDefault(true);
    buttons->addButton(QDialogButtonBox::Cancel)->setObjectName(QStringLiteral("btnCancel"));
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(edit, &QPushButton::clicked, this, &TfrmPasswordAnalyzer::EditCurrent);
    connect(lvwPasswords, &QTreeWidget::itemDoubleClicked, this, [this] { EditCurrent(); });
    TranslateForm(this);
    Fill();
    resize(440, 420);
}

void TfrmPasswordAnalyzer::SetHeadings() {
    lvwPasswords->setHeaderLabels({GetText(kSection, QStringLiteral("strRecordName")),
                                   GetText(kSection, QStringLiteral("strPasswordLength")),
                                   GetText(kSection, QStringLiteral("strPasswordStrength"))});
}

void TfrmPasswordAnalyzer::Fill() {
    SetHeadings();
    lvwPasswords->clear();
    // The unit word is looked up once per fill and appended to each field's bit count, giving for
    // example "64 " followed by the translated unit.
    const QString bits = GetText(kSection, QStringLiteral("strBits"));
    // The analyzer's picture list: group, folder, record, bookmarked record, arrow, biometric.
    const QList<QIcon> icons =
        LoadSkinIcons({QStringLiteral("frmMain_tvwMain_Group"), QStringLiteral("frmMain_tvwMain_Folder"),
                       QStringLiteral("frmMain_tvwMain_Record"), QStringLiteral("frmMain_tvwMain_BookmarkedRecord"),
                       QStringLiteral("FRMMAIN_LVWMAIN_ARROW"), QStringLiteral("FRMLOGIN_BIOMETRIC")},
                      QSize(16, 16));
    // QList::value returns an empty icon for a missing index, so a skin that yields fewer pictures
    // leaves rows without an icon instead of failing. Records take picture 2 and fields picture 4.
    for (const TAnalyzedRecord& record : AnalyzePasswords(FTree)) {
        auto* row = new QTreeWidgetItem(lvwPasswords, {QString::fromUtf8(record.Name)});
        row->setIcon(0, icons.value(2));
        row->setData(0, kNodeRole, record.Node);
        for (const TAnalyzedField& field : record.Fields) {
            auto* child = new QTreeWidgetItem(
                row, {QString::fromUtf8(field.FieldName), QStringLiteral("%1 %2").arg(field.Bits).arg(bits)});
            child->setIcon(0, icons.value(4));
            child->setData(0, kNodeRole, record.Node);
            child->setData(2, kPercentRole, field.Percent);
        }
    }
    lvwPasswords->expandAll();
    // Making the first row current gives Edit a target right away. With no records nothing is
    // current, and EditCurrent returns without doing anything.
    if (QTreeWidgetItem* first = lvwPasswords->topLevelItem(0)) {
        lvwPasswords->setCurrentItem(first);
        first->setSelected(true);
    }
}

void TfrmPasswordAnalyzer::EditCurrent() {
    const QTreeWidgetItem* item = lvwPasswords->currentItem();
    if (!item)
        return;
    const TNodeId node = item->data(0, kNodeRole).value<TNodeId>();
    // Without a handler no edit happens, but the list is still refilled.
    if (OnEditRecord)
        OnEditRecord(node);
    // Refilling shows any change the edit made to the record's passwords; it also moves the
    // selection back to the first row.
    Fill();
}

bool TfrmPasswordAnalyzer::event(QEvent* event) {
    if (event->type() == ApplySkinEventType())
        Fill();
    return QDialog::event(event);
}

void TfrmPasswordAnalyzer::changeEvent(QEvent* event) {
    if (event->type() == QEvent::LanguageChange) {
        // TranslateForm updates the form's widgets, and Fill then re-reads the headings and the
        // unit word through GetText.
        TranslateForm(this);
        Fill();
    }
    QDialog::changeEvent(event);
}

} // namespace kv
