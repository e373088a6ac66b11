/*
 * Builds the "Why?" dialog from a TSetup. Labels show the window's caption and class and, for a
 * browser, its address or the reason the address could not be read. Below them, the list has one
 * row per explanation, plus the focused record when it is not already listed. Each row keeps its
 * record id under Qt::UserRole, so the add button can pass that record and an item from NewItem to
 * the setup's AddItem callback. The dialog closes with accept only when that callback reports the
 * item stored.
 */
#include "gui/autofill/AutoFillWhyDialog.h"

#include "core/settings/Language.h"
#include "gui/widgets/QXDialogs.h"
#include "gui/widgets/TranslateForm.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace kv {
namespace {

const QString kSection = QStringLiteral("frmAutoFillWhy");

// Looks the key up in the dialog's language section; an empty result (no translation) falls back
// to the built-in English text, so no caption is ever left blank.
QString Text(const char* key, const char* fallback) {
    const QString text = GetText(kSection, QLatin1String(key));
    return text.isEmpty() ? QString::fromUtf8(fallback) : text;
}

// Maps each verdict to its sentence; the empty string after the switch is reached only for a value
// outside the listed enumerators.
QString VerdictText(TAutoFillExplanation::TVerdict verdict) {
    switch (verdict) {
    case TAutoFillExplanation::avMatched:
        return Text("strWhyMatched", "matches");
    case TAutoFillExplanation::avCaptionInBrowser:
        return Text("strWhyCaptionInBrowser", "a window-title item is not used in a browser");
    case TAutoFillExplanation::avAddressOutsideBrowser:
        return Text("strWhyAddressOutsideBrowser", "a web-page item is used only in a browser");
    case TAutoFillExplanation::avNeverMatched:
        return Text("strWhyNeverMatched", "icon-bar and disabled items are never matched");
    case TAutoFillExplanation::avUnreadableItem:
        return Text("strWhyUnreadableItem", "the item cannot be read");
    case TAutoFillExplanation::avNoText:
        return Text("strWhyNoText", "there was nothing to compare with");
    case TAutoFillExplanation::avDiffers:
        return Text("strWhyDiffers", "does not match");
    }
    return {};
}

// The kind is picked by type in order: window caption, URL, dummy (icon bar), and any other type
// reads as disabled. For example, an untranslated window item for "Mail" with wildcards reads
// "window: Mail (wildcards)".
QString ItemText(const TAutoFillItem& item) {
    const char* kind = item.AutoFillType == aftWindowCaption ? "strKindWindow"
                       : item.AutoFillType == aftURL         ? "strKindPage"
                       : item.AutoFillType == aftDummy       ? "strKindIconBar"
                                                             : "strKindDisabled";
    const char* fallback = item.AutoFillType == aftWindowCaption ? "window"
                           : item.AutoFillType == aftURL         ? "page"
                           : item.AutoFillType == aftDummy       ? "icon bar"
                                                                 : "disabled";
    // A group's inherited default names no window at all.
    const QString target = QString::fromUtf8(item.Target).trimmed();
    // Because the target is trimmed first, a target of only spaces also counts as naming nothing.
    QString text = Text(kind, fallback) + QStringLiteral(": ") +
                   (target.isEmpty() ? Text("strNoTarget", "(no window or page named)") : target);
    if (item.UseWildcards)
        text += QStringLiteral(" (") + Text("strWildcards", "wildcards") + QLatin1Char(')');
    return text;
}

} // namespace

TfrmAutoFillWhy::TfrmAutoFillWhy(const TSetup& setup, QWidget* parent) : QDialog(parent), FSetup(setup) {
    setObjectName(QStringLiteral("frmAutoFillWhy"));
    setWindowTitle(QStringLiteral("Why?"));
    setWindowFlag(Qt::WindowStaysOnTopHint);

    auto* window = new QFormLayout;
    // Each row pairs a caption label, whose object name is `key`, with a word-wrapped value label
    // whose text can be selected with the mouse.
    const auto row = [this, window](const char* key, const char* caption, const QString& value) {
        auto* label = new QLabel(QString::fromUtf8(caption), this);
        label->setObjectName(QLatin1String(key));
        auto* shown = new QLabel(value, this);
        shown->setTextInteractionFlags(Qt::TextSelectableByMouse);
        shown->setWordWrap(true);
        window->addRow(label, shown);
    };
    row("lblCaption", "Window title:", setup.Window.Caption);
    row("lblClass", "Program:", setup.Window.ClassName);
    // The address row appears only for a browser; when the setup carries a reason the address was
    // unreadable, that reason is shown in place of the URL.
    if (setup.Target.Browser)
        row("lblAddress", "Address:", setup.AddressProblem.isEmpty() ? setup.Target.Url : setup.AddressProblem);

    lvwItems = new QTreeWidget(this);
    lvwItems->setObjectName(QStringLiteral("lvwItems"));
    lvwItems->setRootIsDecorated(false);
    lvwItems->setHeaderLabels({Text("strColRecord", "Record"), Text("strColItem", "Item"),
                               Text("strColCompared", "Compared with"), Text("strColResult", "Result")});
    // Collects the records already shown, so the focused record below is added only when it has no
    // row yet.
    QList<TNodeId> listed;
    for (const TAutoFillExplanation& explanation : setup.Rows) {
        auto* item = new QTreeWidgetItem(lvwItems);
        item->setText(0, setup.RecordPath ? setup.RecordPath(explanation.Record) : QString());
        item->setText(1, ItemText(explanation.Entry));
        // The compared text is filled in only for the matched, differs and nothing-to-compare
        // verdicts; for every other verdict this column stays blank.
        item->setText(2, explanation.Verdict == TAutoFillExplanation::avMatched ||
                                 explanation.Verdict == TAutoFillExplanation::avDiffers ||
                                 explanation.Verdict == TAutoFillExplanation::avNoText
                             ? explanation.Compared
                             : QString());
        item->setText(3, VerdictText(explanation.Verdict));
        // AddItemClicked reads this id back, so the add button acts on whichever row is current,
        // whatever its texts say.
        item->setData(0, Qt::UserRole, QVariant::fromValue(explanation.Record));
        listed.append(explanation.Record);
    }
    // The focused record can take an item even when it has none yet.
    if (setup.FocusedRecord != kNoNode && !listed.contains(setup.FocusedRecord)) {
        auto* item = new QTreeWidgetItem(lvwItems);
        item->setText(0, setup.RecordPath ? setup.RecordPath(setup.FocusedRecord) : QString());
        item->setText(3, Text("strNoItems", "no items"));
        item->setData(0, Qt::UserRole, QVariant::fromValue(setup.FocusedRecord));
    }
    lvwItems->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    // Selecting the first row up front gives the add button a record to act on before the user
    // clicks any row.
    if (lvwItems->topLevelItemCount() > 0)
        lvwItems->setCurrentItem(lvwItems->topLevelItem(0));

    btnAddItem = new QPushButton(QStringLiteral("&Add an item for this window to the selected record"), this);
    btnAddItem->setObjectName(QStringLiteral("btnAddItem"));
    // The button is enabled only when an AddItem callback exists and the list has a row;
    // AddItemClicked checks both again before acting.
    btnAddItem->setEnabled(static_cast<bool>(setup.AddItem) && lvwItems->topLevelItemCount() > 0);
    btnClose = new QPushButton(QStringLiteral("Close"), this);
    btnClose->setObjectName(QStringLiteral("btnClose"));
    btnClose->setDefault(true);
    connect(btnAddItem, &QPushButton::clicked, this, &TfrmAutoFillWhy::AddItemClicked);
    connect(btnClose, &QPushButton::clicked, this, &QDialog::reject);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(btnAddItem);
    buttons->addStretch(1);
    buttons->addWidget(btnClose);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(window);
    layout->addWidget(lvwItems, 1);
    layout->addLayout(buttons);
    TranslateForm(this);
    resize(760, 360);
}

// Builds the item from the setup alone; the script is DefaultScript's result for the record, or
// empty when no such callback is set.
TAutoFillItem TfrmAutoFillWhy::NewItem(TNodeId record) const {
    TAutoFillItem item;
    // A page by its address as the browser shows it; a window by its exact title.
    item.AutoFillType = FSetup.Target.Browser ? aftURL : aftWindowCaption;
    item.Target = (FSetup.Target.Browser ? FSetup.Target.Url : FSetup.Window.Caption).toUtf8();
    item.Script = FSetup.DefaultScript ? FSetup.DefaultScript(record) : QByteArray();
    return item;
}

void TfrmAutoFillWhy::AddItemClicked() {
    const QTreeWidgetItem* current = lvwItems->currentItem();
    if (!current || !FSetup.AddItem)
        return;
    // A browser whose address was not read has no URL to put in the item, so the user gets a
    // warning and nothing is stored.
    if (FSetup.Target.Browser && FSetup.Target.Url.isEmpty()) {
        QXDialogs::Warning(Text("msgNoAddressToAdd", "The page's address is not known, so no item can be made for it."),
                           this);
        return;
    }
    const TNodeId record = current->data(0, Qt::UserRole).value<TNodeId>();
    // When AddItem returns false the dialog stays open, so the user can pick another record or
    // close it.
    if (FSetup.AddItem(record, NewItem(record)))
        accept();
}

} // namespace kv
