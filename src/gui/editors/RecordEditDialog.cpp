/*
 * A modal editor for one password record, or for a group's default field values when the mode is
 * emDefaults. It builds three tab pages from the setup: named field rows, expiry options and an
 * auto-fill list. The user edits values, generates passwords, and attaches, extracts or removes
 * files; changes live only in the widgets, FItems and FFiles until OK. OkClicked validates the
 * name and IP address rows, then assembles a new entry from the original and stores it in FResult
 * before accepting. FRows and FFiles share one index, the field position, which also serves as the
 * grid row.
 */
#include "gui/editors/RecordEditDialog.h"

#include "core/settings/Folders.h"
#include "core/settings/Language.h"
#include "core/settings/Options.h"
#include "core/util/SecureMemory.h"
#include "gui/editors/AutoFillItemDialog.h"
#include "gui/editors/EditorContext.h"
#include "gui/editors/EditorWidgets.h"
#include "gui/passgen/CategoryMenu.h"
#include "gui/passgen/PassGenWindow.h"
#include "gui/skins/SkinLoader.h"
#include "gui/widgets/QXDialogs.h"
#include "gui/widgets/StealthEdit.h"
#include "gui/widgets/TranslateForm.h"
#include "gui/widgets/VirtualKeyboard.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSaveFile>
#include <QScrollArea>
#include <QSpinBox>
#include <QTabWidget>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace kv {

namespace {

// Serves both as the dialog's object name and as the language section that Text reads.
const char kSection[] = "frmEditRecord";

// Looks the key up in this form's own section; GlobalText below uses the shared "Global" section
// instead.
QString Text(const char* key) {
    return GetText(QLatin1String(kSection), QLatin1String(key));
}

QString GlobalText(const char* key) {
    return GetText(QStringLiteral("Global"), QLatin1String(key));
}

// Qt::TabFocus lets these buttons take focus by Tab but not by click, so pressing one leaves the
// caret in the field it acts on.
QToolButton* SmallButton(QWidget* parent, const QString& name, const QString& text, const QString& hint) {
    auto* button = new QToolButton(parent);
    button->setObjectName(name);
    button->setText(text);
    button->setToolTip(hint);
    button->setFocusPolicy(Qt::TabFocus);
    return button;
}

// Only aftURL and aftDummy have texts of their own; every other type is shown with the window
// text.
QString ItemTypeText(TAutoFillType type) {
    switch (type) {
    case aftURL:
        return Text("strAutoFillItemWebPage");
    case aftDummy:
        return Text("strAutoFillItemDummy");
    default:
        return Text("strAutoFillItemWindow");
    }
}

} // namespace

// FItems is unpacked once here and edited in memory. FResult starts as the entry it was given and
// changes only when OkClicked succeeds.
TfrmEditRecord::TfrmEditRecord(TEditorContext& context, const TSetup& setup, QWidget* parent)
    : QDialog(parent), FContext(context), FSetup(setup), FItems(UnpackAutoFillItems(setup.Entry.AutoFill)),
      FResult(setup.Entry) {
    setObjectName(QLatin1String(kSection));
    setWindowTitle(QStringLiteral("Record"));
    auto* layout = new QVBoxLayout(this);
    // All pages and buttons are created before TranslateForm runs, so the translation reaches
    // them; texts that carry values or depend on the mode are set after it, so the translation
    // does not overwrite them.
    pgcEditRecord = Named(new QTabWidget(this), "pgcEditRecord");
    QWidget* recordPage = BuildRecordPage();
    pgcEditRecord->addTab(recordPage, QStringLiteral("Record"));
    QWidget* expirePage = BuildExpirePage();
    pgcEditRecord->addTab(expirePage, QStringLiteral("Expire options"));
    QWidget* autoFillPage = BuildAutoFillPage();
    pgcEditRecord->addTab(autoFillPage, QStringLiteral("Auto-fill"));
    layout->addWidget(pgcEditRecord, 1);

    auto* buttons = new QDialogButtonBox(this);
    btnOK = Named(buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole), "btnOK");
    btnCancel = Named(buttons->addButton(QStringLiteral("Cancel"), QDialogButtonBox::RejectRole), "btnCancel");
    btnOK->setDefault(true);
    layout->addWidget(buttons);
    connect(btnOK, &QPushButton::clicked, this, &TfrmEditRecord::OkClicked);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    InstallCtrlEnter(this, btnOK);
    TranslateForm(this);
    // Texts set after translation: they carry values or depend on the mode.
    if (FSetup.Mode == emDefaults) {
        setWindowTitle(Text("strDefaultFieldsEditor"));
        grpFields->setTitle(Text("strAvailableDefaultFields"));
    }
    lblLastChanged->setText(
        Text("strLastChangedDate")
            .arg(QLocale().toString(FromDayNumber(FSetup.Entry.LastChanged), QLocale::ShortFormat)));
    // Tab captions are looked up by the page object names. An entry the language lacks comes back
    // as ErrorMarker, and then the English caption set in the constructor stays.
    for (int i = 0; i < 3; ++i) {
        static const char* const tabs[] = {"tsRecord", "tsExpire", "tsAutoFill"};
        const QString caption = GetText(QLatin1String(kSection), QLatin1String(tabs[i]));
        if (caption != TLanguage::ErrorMarker)
            pgcEditRecord->setTabText(i, caption);
    }
    // The dialog takes its size hint but never less than 600 by 420.
    resize(qMax(sizeHint().width(), 600), qMax(sizeHint().height(), 420));
    // The name edit only gets focus in record mode, because defaults mode hides it.
    if (FSetup.Mode == emRecord)
        edtRecordName->setFocus();
}

QWidget* TfrmEditRecord::BuildRecordPage() {
    auto* page = new QWidget(pgcEditRecord);
    page->setObjectName(QStringLiteral("tsRecord"));
    auto* layout = new QVBoxLayout(page);
    auto* nameRow = new QHBoxLayout;
    auto* nameLabel = Named(new QLabel(QStringLiteral("Record name"), page), "lblRecordName");
    edtRecordName = Named(new QLineEdit(page), "edtRecordName");
    LimitCharacters(edtRecordName, kMaxItemNameLength);
    edtRecordName->setText(QString::fromUtf8(FSetup.Entry.Name));
    nameLabel->setBuddy(edtRecordName);
    nameRow->addWidget(nameLabel);
    nameRow->addWidget(edtRecordName, 1);
    layout->addLayout(nameRow);
    // In defaults mode the name edit is hidden but still exists; OkClicked reads its text only in
    // record mode.
    if (FSetup.Mode == emDefaults) {
        nameLabel->hide();
        edtRecordName->hide();
    }

    grpFields = Named(new QGroupBox(QStringLiteral("Fields"), page), "grpFields");
    auto* groupLayout = new QVBoxLayout(grpFields);
    auto* scroll = new QScrollArea(grpFields);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* rows = new QWidget(scroll);
    auto* grid = new QGridLayout(rows);
    grid->setColumnStretch(1, 1);
    // Rows are counted up to the first empty field name, at most kMaxFields. With names "Login",
    // "Password", "" and "URL", count is 2 and the "URL" name gets no row.
    int count = 0;
    while (count < kMaxFields && !FSetup.FieldNames[size_t(count)].isEmpty())
        ++count;
    FRows.resize(size_t(count));
    for (int i = 0; i < count; ++i)
        AddFieldRow(rows, grid, i);
    // The stretch row after the last field keeps the rows packed at the top of the scroll area.
    grid->setRowStretch(count, 1);
    scroll->setWidget(rows);
    scroll->viewport()->setAutoFillBackground(false);
    rows->setAutoFillBackground(false);
    // Up to about twelve rows show without scrolling.
    scroll->setMinimumHeight(qMin(rows->sizeHint().height() + 4, 12 * (edtRecordName->sizeHint().height() + 6)));
    groupLayout->addWidget(scroll);
    layout->addWidget(grpFields, 3);

    auto* commentLabel = Named(new QLabel(GlobalText("strComment") + QLatin1Char(':'), page), "lblComment");
    memComment = Named(new QPlainTextEdit(page), "memComment");
    memComment->setTabChangesFocus(true);
    LimitCharacters(memComment, kMaxRecordCommentLength);
    memComment->setPlainText(QString::fromUtf8(FSetup.Entry.Comment));
    commentLabel->setBuddy(memComment);
    layout->addWidget(commentLabel);
    // The comment box always has room for at least four lines.
    memComment->setMinimumHeight(memComment->fontMetrics().lineSpacing() * 4);
    layout->addWidget(memComment, 1);
    return page;
}

// Offers %Record Name% plus one macro per field name, counted by the same leading-non-empty rule
// as the rows. Passing edit as the action's context ties each action to that edit's lifetime, and
// each insertion is limited to kMaxFieldValueLength.
QToolButton* TfrmEditRecord::MacroButton(QWidget* parent, QLineEdit* edit) {
    QToolButton* button = SmallButton(parent, QStringLiteral("btnMacro"), QStringLiteral("%"), Text("strMacroHint"));
    SetSkinPicture(button, QStringLiteral("frmEditRecord_spdInsertMacro"));
    auto* menu = new QMenu(button);
    QStringList macros{QStringLiteral("%Record Name%")};
    for (int i = 0; i < kMaxFields && !FSetup.FieldNames[size_t(i)].isEmpty(); ++i)
        macros.append(QLatin1Char('%') + QString::fromUtf8(FSetup.FieldNames[size_t(i)]) + QLatin1Char('%'));
    for (const QString& macro : macros)
        menu->addAction(macro, edit, [edit, macro]() { InsertAtCaret(edit, macro, kMaxFieldValueLength); });
    button->setMenu(menu);
    button->setPopupMode(QToolButton::InstantPopup);
    return button;
}

// Builds grid row `index`: the label in column 0, the type's control in column 1 and its buttons
// in column 2. Everything is recorded in FRows[index] so that ValueOf and the file handlers can
// find it later.
void TfrmEditRecord::AddFieldRow(QWidget* page, QGridLayout* grid, int index) {
    TFieldRow& row = FRows[size_t(index)];
    row.Type = FSetup.Entry.FieldTypes[size_t(index)];
    row.StoredValue = FSetup.Entry.Fields[size_t(index)];
    row.Label = new QLabel(QString::fromUtf8(FSetup.FieldNames[size_t(index)]) + QLatin1Char(':'), page);
    row.Label->setObjectName(QStringLiteral("lblField%1").arg(index));
    const QString value = QString::fromUtf8(row.StoredValue);
    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(2);
    QWidget* control = nullptr;
    switch (row.Type) {
    // Password fields use TStealthEdit, whose value is set through SetPass. row.Edit also points
    // at it, so the shared code below uses it as the control but skips the plain setText.
    case ftPassword:
    case ftAdditionalPassword: {
        row.Password = new TStealthEdit(page);
        row.Password->SetMaxLength(kMaxFieldValueLength);
        row.Password->SetShowPass(!FContext.Options.HidePasswordsInEditor);
        row.Password->CopySecret = FContext.CopySecret;
        row.Password->SetPass(value);
        row.Edit = row.Password;
        TStealthEdit* edit = row.Password;
        QToolButton* keyboard = SmallButton(page, QStringLiteral("btnShowVirtualKB"), QStringLiteral("\u2328"),
                                            GlobalText("strbtnShowVirtualKBHint"));
        SetSkinPicture(keyboard, QStringLiteral("frmLogin_VirtualKeyboard"));
        connect(keyboard, &QToolButton::clicked, this, [this, edit]() { ShowKeyboard(edit); });
        QToolButton* generate = SmallButton(page, QStringLiteral("btnGeneratePassword"), QStringLiteral("\u2699"),
                                            Text("strGeneratorHint"));
        SetSkinPicture(generate, QStringLiteral("frmEditRecord_spdGeneratePassword"));
        connect(generate, &QToolButton::clicked, this, [this, edit]() { GeneratePassword(edit); });
        // The arrow offers the stored categories, read anew each time the generator may have
        // changed them, and the generator itself last.
        auto* categories = Named(new QMenu(generate), "mnuGenerateFromCategory");
        connect(categories, &QMenu::aboutToShow, this, [this, categories, edit]() {
            FillCategoryMenu(categories, FContext.PassGen,
                             [this, edit](int number) { GenerateFromCategory(edit, number); });
            categories->addSeparator();
            Named(categories->addAction(Text("strOpenGenerator"), this, [this, edit]() { GeneratePassword(edit); }),
                  "itmOpenGenerator");
        });
        generate->setMenu(categories);
        generate->setPopupMode(QToolButton::MenuButtonPopup);
        row.Buttons = {keyboard, generate};
        break;
    }
    case ftURL: {
        row.Edit = new QLineEdit(page);
        QLineEdit* edit = row.Edit;
        QToolButton* browser =
            SmallButton(page, QStringLiteral("btnBrowserUrl"), QStringLiteral("\u21e9"), Text("strBrowserUrlHint"));
        SetSkinPicture(browser, QStringLiteral("frmEditRecord_spdGetURL"));
        connect(browser, &QToolButton::clicked, this, [this, edit]() { TakeBrowserUrl(edit); });
        row.Buttons = {browser, MacroButton(page, edit)};
        break;
    }
    case ftCommandLine: {
        row.Edit = new QLineEdit(page);
        QLineEdit* edit = row.Edit;
        QToolButton* choose =
            SmallButton(page, QStringLiteral("btnChoosePath"), QStringLiteral("..."), Text("strChoosePathHint"));
        SetSkinPicture(choose, QStringLiteral("frmEditRecord_spdBrowse"));
        connect(choose, &QToolButton::clicked, this, [this, edit]() { ChooseCommandLine(edit); });
        row.Buttons = {choose, MacroButton(page, edit)};
        break;
    }
    case ftEmail:
        row.Edit = new QLineEdit(page);
        row.Buttons = {MacroButton(page, row.Edit)};
        break;
    // The edit is read-only and shows only the attached file's name, or nothing when the stored
    // value is not a valid reference. FileValue starts as the stored value and changes with attach
    // or remove.
    case ftFile: {
        row.Edit = new QLineEdit(page);
        row.Edit->setReadOnly(true);
        row.FileValue = row.StoredValue;
        const TAttachmentRef ref = SplitAttachmentValue(row.StoredValue);
        row.Edit->setText(ref.Valid ? QString::fromUtf8(ref.FileName) : QString());
        QToolButton* attach =
            SmallButton(page, QStringLiteral("btnAttachFile"), QStringLiteral("+"), Text("strAttachFileHint"));
        QToolButton* extract =
            SmallButton(page, QStringLiteral("btnExtractFile"), QStringLiteral("\u2913"), Text("strExtractFileHint"));
        QToolButton* remove =
            SmallButton(page, QStringLiteral("btnRemoveFile"), QStringLiteral("\u2715"), Text("strRemoveFileHint"));
        SetSkinPicture(attach, QStringLiteral("frmEditRecord_spdAttachFile"));
        SetSkinPicture(remove, QStringLiteral("frmEditRecord_spdDeleteAttachment"));
        // These callbacks capture the index rather than a widget because they work on both FRows
        // and FFiles at that position.
        connect(attach, &QToolButton::clicked, this, [this, index]() { AttachFileTo(index); });
        connect(extract, &QToolButton::clicked, this, [this, index]() { ExtractFileOf(index); });
        connect(remove, &QToolButton::clicked, this, [this, index]() { RemoveFileOf(index); });
        row.Buttons = {attach, extract, remove};
        // A group's default value cannot carry a stored file.
        if (FSetup.Mode == emDefaults) {
            for (QWidget* button : row.Buttons)
                button->setEnabled(false);
        }
        break;
    }
    // row.Edit stays null here, so the block below leaves the address edit alone; control is set
    // directly.
    case ftIPAddress:
        row.Address = new TIpAddressEdit(page);
        row.Address->SetAddress(value);
        control = row.Address;
        break;
    default: // Login, Text
        row.Edit = new QLineEdit(page);
        break;
    }
    // Only plain line edits get LimitCharacters and setText here. Passwords were filled by
    // SetPass, and file rows show just the file name.
    if (row.Edit) {
        if (!row.Password && row.Type != ftFile) {
            LimitCharacters(row.Edit, kMaxFieldValueLength);
            row.Edit->setText(value);
        }
        control = row.Edit;
    }
    // Every case above sets either row.Edit or control, so control is never null at this point.
    control->setObjectName(QStringLiteral("edtField%1").arg(index));
    row.Label->setBuddy(control);
    for (QWidget* button : row.Buttons)
        buttons->addWidget(button);
    buttons->addStretch(1);
    grid->addWidget(row.Label, index, 0);
    grid->addWidget(control, index, 1);
    grid->addLayout(buttons, index, 2);
}

QWidget* TfrmEditRecord::BuildExpirePage() {
    auto* page = new QWidget(pgcEditRecord);
    page->setObjectName(QStringLiteral("tsExpire"));
    auto* layout = new QVBoxLayout(page);
    auto* box = Named(new QGroupBox(QStringLiteral("Expire options"), page), "grpExpire");
    auto* grid = new QGridLayout(box);
    rbNeverExpire = Named(new QRadioButton(QStringLiteral("Record is never expire"), box), "rbNeverExpire");
    rbExpirePeriod = Named(new QRadioButton(QStringLiteral("Record have expire period"), box), "rbExpirePeriod");
    spnExpirePeriod = Named(new QSpinBox(box), "spnExpirePeriod");
    // The period must be at least one day; zero is represented by the other radio choices, not by
    // the spin box.
    spnExpirePeriod->setRange(1, kMaxExpirePeriod);
    auto* days = Named(new QLabel(QStringLiteral("days"), box), "lblDays");
    rbExpireDate = Named(new QRadioButton(QStringLiteral("Record have expire date"), box), "rbExpireDate");
    dtpExpireDate = Named(new QDateEdit(box), "dtpExpireDate");
    dtpExpireDate->setCalendarPopup(true);
    dtpExpireDate->setDateRange(MinExpireDate(), MaxExpireDate());
    grid->addWidget(rbNeverExpire, 0, 0, 1, 3);
    grid->addWidget(rbExpirePeriod, 1, 0);
    grid->addWidget(spnExpirePeriod, 1, 1);
    grid->addWidget(days, 1, 2);
    grid->addWidget(rbExpireDate, 2, 0);
    grid->addWidget(dtpExpireDate, 2, 1, 1, 2);
    grid->setColumnStretch(3, 1);
    layout->addWidget(box);

    auto* lastBox = Named(new QGroupBox(QStringLiteral("Last changed date"), page), "grpLastChanged");
    auto* lastLayout = new QVBoxLayout(lastBox);
    lblLastChanged = Named(new QLabel(lastBox), "lblLastChanged");
    chkDontWriteDate =
        Named(new QCheckBox(QStringLiteral("Don't write this date (keep last)"), lastBox), "chkDontWriteDate");
    lastLayout->addWidget(lblLastChanged);
    lastLayout->addWidget(chkDontWriteDate);
    layout->addWidget(lastBox);
    layout->addStretch(1);
    // In defaults mode the last-changed box is hidden. Its checkbox is only read for records (see
    // OkClicked).
    if (FSetup.Mode == emDefaults)
        lastBox->hide();

    const TPasswordEntry& entry = FSetup.Entry;
    // A record without a period still shows 30, but that value is saved only if the period choice
    // is selected on OK.
    spnExpirePeriod->setValue(entry.ExpirePeriod > 0 ? entry.ExpirePeriod : 30);
    // With no stored date, the picker suggests today plus three months, for example a January day
    // becomes the same day in April. qBound then clamps either date into the allowed range.
    const QDate date =
        entry.ExpireDate > 0 ? FromDayNumber(entry.ExpireDate).date() : QDate::currentDate().addMonths(3);
    dtpExpireDate->setDate(qBound(MinExpireDate(), date, MaxExpireDate()));
    switch (ExpireChoiceOf(entry.ExpirePeriod, entry.ExpireDate)) {
    case ecDate:
        rbExpireDate->setChecked(true);
        break;
    case ecPeriod:
        rbExpirePeriod->setChecked(true);
        break;
    case ecNever:
        rbNeverExpire->setChecked(true);
        break;
    }
    // Only the control of the checked choice is editable. The lambda runs on each toggle and once
    // now, so the initial state matches the stored choice.
    auto enable = [this]() {
        spnExpirePeriod->setEnabled(rbExpirePeriod->isChecked());
        dtpExpireDate->setEnabled(rbExpireDate->isChecked());
    };
    for (QRadioButton* choice : {rbNeverExpire, rbExpirePeriod, rbExpireDate})
        connect(choice, &QRadioButton::toggled, this, enable);
    enable();
    return page;
}

QWidget* TfrmEditRecord::BuildAutoFillPage() {
    auto* page = new QWidget(pgcEditRecord);
    page->setObjectName(QStringLiteral("tsAutoFill"));
    auto* layout = new QHBoxLayout(page);
    lvwAutoFill = Named(new QTreeWidget(page), "lvwAutoFill");
    lvwAutoFill->setRootIsDecorated(false);
    lvwAutoFill->setColumnCount(3);
    lvwAutoFill->setHeaderLabels({Text("clmAutoFillType"), Text("clmAutoFillTarget"), Text("clmAutoFillScript")});
    lvwAutoFill->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    layout->addWidget(lvwAutoFill, 1);
    auto* column = new QVBoxLayout;
    btnAddAutoFill = Named(new QPushButton(QStringLiteral("Add..."), page), "btnAddAutoFill");
    btnEditAutoFill = Named(new QPushButton(QStringLiteral("Edit..."), page), "btnEditAutoFill");
    btnRemoveAutoFill = Named(new QPushButton(QStringLiteral("Remove"), page), "btnRemoveAutoFill");
    for (QPushButton* button : {btnAddAutoFill, btnEditAutoFill, btnRemoveAutoFill}) {
        button->setAutoDefault(false);
        column->addWidget(button);
    }
    column->addStretch(1);
    layout->addLayout(column);
    // Index -1 asks EditAutoFillItem to add a new item.
    connect(btnAddAutoFill, &QPushButton::clicked, this, [this]() { EditAutoFillItem(-1); });
    // List rows are rebuilt in FItems order, so a row's top-level index is its FItems index.
    connect(btnEditAutoFill, &QPushButton::clicked, this,
            [this]() { EditAutoFillItem(lvwAutoFill->indexOfTopLevelItem(lvwAutoFill->currentItem())); });
    connect(lvwAutoFill, &QTreeWidget::itemDoubleClicked, this,
            [this](QTreeWidgetItem* item) { EditAutoFillItem(lvwAutoFill->indexOfTopLevelItem(item)); });
    connect(btnRemoveAutoFill, &QPushButton::clicked, this, [this]() {
        const int index = lvwAutoFill->indexOfTopLevelItem(lvwAutoFill->currentItem());
        // The check guards against no current item (-1) as well as any index outside FItems.
        if (index >= 0 && index < FItems.size()) {
            FItems.removeAt(index);
            RefreshAutoFillList();
        }
    });
    // Edit and Remove are usable only while some row is current.
    connect(lvwAutoFill, &QTreeWidget::currentItemChanged, this, [this]() {
        const bool selected = lvwAutoFill->currentItem() != nullptr;
        btnEditAutoFill->setEnabled(selected);
        btnRemoveAutoFill->setEnabled(selected);
    });
    RefreshAutoFillList();
    return page;
}

// Rebuilds the whole list from FItems, so row positions always match item positions. Edit and
// Remove are disabled until a row is chosen again.
void TfrmEditRecord::RefreshAutoFillList() {
    lvwAutoFill->clear();
    for (const TAutoFillItem& item : FItems) {
        // An item the editor cannot read is listed by its stored text and saved back as it is.
        if (item.Unreadable)
            new QTreeWidgetItem(lvwAutoFill, {QString(), QString::fromUtf8(item.Raw), QString()});
        else
            new QTreeWidgetItem(lvwAutoFill, {ItemTypeText(item.AutoFillType), QString::fromUtf8(item.Target),
                                              QString::fromUtf8(item.Script)});
    }
    btnEditAutoFill->setEnabled(false);
    btnRemoveAutoFill->setEnabled(false);
}

// Index -1 adds an item, and 0 to size−1 edits that item; any larger index does nothing. If the
// item dialog is cancelled, FItems stays as it was.
void TfrmEditRecord::EditAutoFillItem(int index) {
    if (index >= FItems.size())
        return;
    TfrmAddAutoFillItem::TSetup setup;
    if (index >= 0) {
        setup.Item = FItems[index];
        // Editing an unreadable item starts from its stored text as the target.
        if (setup.Item.Unreadable) {
            const QByteArray text = setup.Item.Raw;
            setup.Item = TAutoFillItem();
            setup.Item.Target = text;
        }
    }
    // The item dialog gets the record's field names and types, and the window-catching and browser
    // hooks from the context.
    setup.FieldNames = FSetup.FieldNames;
    setup.FieldTypes = FSetup.Entry.FieldTypes;
    setup.CatchWindow = FContext.CatchWindow;
    setup.BrowserUrl = FContext.BrowserUrl;
    TfrmAddAutoFillItem dialog(setup, this);
    if (dialog.exec() != QDialog::Accepted)
        return;
    if (index < 0)
        FItems.append(dialog.Item());
    else
        FItems[index] = dialog.Item();
    RefreshAutoFillList();
}

// Keyboard layouts are read from the Layouts folder under the resources folder; the chosen layout
// is stored back through the options and the generator's settings file.
void TfrmEditRecord::ShowKeyboard(TStealthEdit* edit) {
    const QString layouts = QDir(FContext.Folders.Resources).filePath(QStringLiteral("Layouts"));
    TVirtualKeyboard keyboard(this, false, layouts, FContext.Options.VirtualKeyboardLayoutFileName,
                              TVirtualKeyboard::StoreInOptions(FContext.Options, FContext.PassGen.SettingsFile));
    keyboard.Execute(edit);
}

// The flat-buttons option is copied into the generator settings before it opens. The chosen text
// is wiped whether or not a password was taken.
void TfrmEditRecord::GeneratePassword(TStealthEdit* edit) {
    QString chosen;
    FContext.PassGen.FlatButtons = FContext.Options.FlatButtonsinPassGen;
    if (ShowPasswordGenerator(FContext.PassGen, this, &chosen))
        TakeGenerated(edit, chosen);
    WipeText(chosen);
}

// An empty result is taken to mean the category's options could not produce a password, and the
// generator's bad-options message is shown.
void TfrmEditRecord::GenerateFromCategory(TStealthEdit* edit, int number) {
    QString generated = GenerateForCategoryName(FContext.PassGen, number);
    if (generated.isEmpty())
        QXDialogs::Warning(GetText(QStringLiteral("frmPassGen"), QStringLiteral("strBadOptions")), this);
    else
        TakeGenerated(edit, generated);
    WipeText(generated);
}

// An empty password leaves the field unchanged. A longer one is shortened from the end until its
// code-point count fits, dropping two units when the last is a low surrogate so a pair is never
// split. With a limit of 3, "abc😀" loses the emoji's two units and becomes "abc".
void TfrmEditRecord::TakeGenerated(TStealthEdit* edit, const QString& password) {
    if (password.isEmpty())
        return;
    // The generated value replaces the old one whole, cut to the field's length.
    QString cut;
    cut.append(password);
    while (CodePointCount(cut) > kMaxFieldValueLength)
        cut.chop(cut.back().isLowSurrogate() ? 2 : 1);
    edit->SetPass(cut);
    WipeText(cut);
}

// With no browser hook, the user is told it is unavailable here. A returned "###" ends silently,
// an empty result warns, and any other text replaces the field.
void TfrmEditRecord::TakeBrowserUrl(QLineEdit* edit) {
    if (!FContext.BrowserUrl) {
        QXDialogs::Information(GlobalText("msgNotAvailableOnThisDesktop"), this);
        return;
    }
    const QString url = FContext.BrowserUrl();
    if (url == QLatin1String("###"))
        return;
    if (url.isEmpty()) {
        QXDialogs::Warning(
            GetText(QStringLiteral("frmAddAutoFillItem"), QStringLiteral("msgBrowserErrorOrNoBrowserActive")), this);
        return;
    }
    edit->setText(url);
}

// The file chooser starts from the field's current text; cancelling returns an empty path and
// leaves the field as it was.
void TfrmEditRecord::ChooseCommandLine(QLineEdit* edit) {
    const QString path = EditorChooseFile(FContext, this, false, edit->text());
    if (!path.isEmpty())
        edit->setText(path);
}

// The size is checked twice: once from the file information, then by reading at most the limit
// plus one byte. A file that grew in between is still refused, because the read returns more than
// the limit.
void TfrmEditRecord::AttachFileTo(int index) {
    TFieldRow& row = FRows[size_t(index)];
    const QString path = EditorChooseFile(FContext, this, false, QString());
    if (path.isEmpty())
        return;
    const QFileInfo info(path);
    if (info.size() > kMaxAttachmentSize) {
        QXDialogs::Warning(Text("msgFileIsTooLarge"), this);
        return;
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        QXDialogs::Error(GlobalText("msgCantOpen") + QLatin1Char(' ') + path, this);
        return;
    }
    const QByteArray content = file.read(kMaxAttachmentSize + 1);
    if (content.size() > kMaxAttachmentSize) {
        QXDialogs::Warning(Text("msgFileIsTooLarge"), this);
        return;
    }
    QByteArray name;
    // A name that SafeAttachmentFileName rejects ends the attach without a message.
    if (!SafeAttachmentFileName(info.fileName().toUtf8(), name))
        return;
    // The pending change is recorded in FFiles[index] under a new id. The stored value stays
    // untouched until OK writes FileValue through ValueOf.
    row.FileValue = AttachFile(FFiles[size_t(index)], row.StoredValue, name, content, EditorNewId(FContext));
    row.Edit->setText(QString::fromUtf8(name));
}

// Works from FileValue, so a file attached in this session can be extracted before it is saved.
// The context's AskToExtract hook, when set, can refuse.
void TfrmEditRecord::ExtractFileOf(int index) {
    const TFieldRow& row = FRows[size_t(index)];
    const TAttachmentRef ref = SplitAttachmentValue(row.FileValue);
    if (!ref.Valid)
        return;
    if (FContext.AskToExtract && !FContext.AskToExtract())
        return;
    QByteArray content;
    const TAttachedFile& changed = FFiles[size_t(index)];
    // New or replaced files are taken from memory; any other state reads the stored attachment by
    // name and id. A missing reader or a failed lookup reports an invalid file.
    if (changed.State == TAttachedFile::afNew || changed.State == TAttachedFile::afReplaced) {
        content = changed.Content;
    } else {
        bool found = false;
        if (FSetup.ReadAttachment)
            content = FSetup.ReadAttachment(ref.FileName, ref.Id, found);
        if (!found) {
            QXDialogs::Error(GlobalText("msgInvalidFile"), this);
            return;
        }
    }
    // Only the last path component of the stored name: a name from a file is never a path.
    QByteArray bare;
    if (!SafeAttachmentFileName(ref.FileName, bare))
        bare = "attachment";
    const QString suggested = QDir(FContext.Folders.Documents).filePath(QString::fromUtf8(bare));
    const QString target = EditorChooseFile(FContext, this, true, suggested);
    if (target.isEmpty())
        return;
    // The extracted file holds what the account kept secret: private to this user.
    QSaveFile out(target);
    if (!out.open(QIODevice::WriteOnly) || !out.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner) ||
        out.write(content) != content.size() || !out.commit())
        QXDialogs::Error(GlobalText("msgCantOpen") + QLatin1Char(' ') + target, this);
}

// Does nothing when no file is set. After confirmation, the removal is recorded in FFiles[index],
// and the empty FileValue is what OK saves.
void TfrmEditRecord::RemoveFileOf(int index) {
    TFieldRow& row = FRows[size_t(index)];
    if (row.FileValue.isEmpty())
        return;
    if (!QXDialogs::Question(Text("msgConfirmRemoveAttachedFile"), this))
        return;
    RemoveAttachedFile(FFiles[size_t(index)], row.StoredValue);
    row.FileValue.clear();
    row.Edit->clear();
}

// The order of checks matters. A password row also has Edit set, and a file row's Edit shows only
// the name, so both are handled before the plain text case. Addresses are normalized; OkClicked
// has already checked them.
QByteArray TfrmEditRecord::ValueOf(int index) const {
    const TFieldRow& row = FRows[size_t(index)];
    if (row.Password)
        return row.Password->Pass().toUtf8();
    if (row.Type == ftFile)
        return row.FileValue;
    if (row.Address) {
        QString value;
        NormalizeIpAddress(row.Address->Octets(), value);
        return value.toUtf8();
    }
    return row.Edit->text().toUtf8();
}

bool TfrmEditRecord::KeepLastChanged() const {
    return chkDontWriteDate->isChecked();
}

// In record mode the name must be non-empty, and CheckName, when set, may return a language key of
// this form naming the refusal; an empty result accepts the name. Each refusal switches to the
// first tab and focuses the name.
void TfrmEditRecord::OkClicked() {
    const QByteArray name = edtRecordName->text().toUtf8();
    if (FSetup.Mode == emRecord) {
        if (name.isEmpty()) {
            pgcEditRecord->setCurrentIndex(0);
            QXDialogs::Warning(Text("msgRecordNameMustBeAtLeastOneCharacter"), this);
            edtRecordName->setFocus();
            return;
        }
        const QString refusal = FSetup.CheckName ? FSetup.CheckName(name) : QString();
        if (!refusal.isEmpty()) {
            pgcEditRecord->setCurrentIndex(0);
            QXDialogs::Warning(Text(refusal.toLatin1().constData()), this);
            edtRecordName->setFocus();
            return;
        }
    }
    for (int i = 0; i < RowCount(); ++i) {
        const TFieldRow& row = FRows[size_t(i)];
        QString value;
        // Every address row is validated before anything is built, so a bad octet leaves FResult
        // untouched.
        if (row.Address && !NormalizeIpAddress(row.Address->Octets(), value)) {
            pgcEditRecord->setCurrentIndex(0);
            QXDialogs::Warning(Text("strerrMaxValueOfOctetMustBeLessThan255"), this);
            row.Address->setFocus();
            return;
        }
    }

    // The result starts from the original entry, so fields past RowCount and anything the dialog
    // does not show keep their stored values.
    TPasswordEntry result = FSetup.Entry;
    if (FSetup.Mode == emRecord)
        result.Name = name;
    for (int i = 0; i < RowCount(); ++i)
        result.Fields[size_t(i)] = ValueOf(i);
    result.Comment = memComment->toPlainText().toUtf8();
    // Exactly one of period and date is non-zero afterwards, or both are zero for "never".
    if (rbExpirePeriod->isChecked()) {
        result.ExpirePeriod = std::uint16_t(spnExpirePeriod->value());
        result.ExpireDate = 0;
    } else if (rbExpireDate->isChecked()) {
        result.ExpirePeriod = 0;
        // An untouched date keeps its time of day.
        const double before = FSetup.Entry.ExpireDate;
        result.ExpireDate = before > 0 && FromDayNumber(before).date() == dtpExpireDate->date()
                                ? before
                                : ToDayNumber(QDateTime(dtpExpireDate->date(), QTime(0, 0)));
    } else {
        result.ExpirePeriod = 0;
        result.ExpireDate = 0;
    }
    result.AutoFill = PackAutoFillItems(FItems, FSetup.Entry.AutoFill);
    // LastChanged moves to now only for an existing record in record mode, when RecordEditChanged
    // reports a difference and the keep box is unchecked. New records and defaults keep the
    // entry's value.
    if (FSetup.Mode == emRecord && !FSetup.IsNew && RecordEditChanged(FSetup.Entry, result) && !KeepLastChanged())
        result.LastChanged = EditorNow(FContext);
    FResult = result;
    accept();
}

} // namespace kv
