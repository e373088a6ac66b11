/*
 * Builds and runs the password generator dialog: a category tree on the left, four mode pages
 * (random, dictionary, template, keyword) on the right, a one-password combo box with history and
 * a list that a worker thread fills. FTree is the model of the categories; FillTree mirrors it
 * into tvwCategories with each item's node index under kIndexRole. Every edit goes through FTree
 * and then StoreTree, which writes it to the file held by FFile. CurrentSettings and ApplySettings
 * move all pages to and from a TPassGenSettings, and the FFilling flag tells the slider and tree
 * handlers to ignore changes the code makes itself. A list run belongs to FThread from StartStop
 * until ListEnded, the only place that clears it.
 */
#include "gui/passgen/PassGenWindow.h"

#include "gui/widgets/QXFileDialogs.h"
#include "core/settings/IniFile.h"
#include "core/settings/Language.h"
#include "core/util/SecureMemory.h"
#include "gui/passgen/GeneratingListThread.h"
#include "gui/skins/SkinLoader.h"
#include "gui/widgets/QXDialogs.h"
#include "gui/widgets/TranslateForm.h"

#include <QCheckBox>
#include <QClipboard>
#include <QCloseEvent>
#include <QComboBox>
#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QFile>
#include <QFileInfo>
#include <QFormLayout>
#include <QGuiApplication>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMimeData>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QSaveFile>
#include <QSlider>
#include <QSpinBox>
#include <QSplitter>
#include <QTabWidget>
#include <QToolButton>
#include <QTreeWidgetItemIterator>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <cmath>

namespace kv {

namespace {

// Language section that Text() looks its keys up in; the same string is the dialog's object name.
const QString kSection = QStringLiteral("frmPassGen");
// Upper bound on the entries kept in the cboPass history.
constexpr int kMaxHistory = 500;
// Role on tvwCategories items holding the FTree node index of the item, read back by SelectedNode,
// SelectNode, CategoryIcon and the itemChanged handler.
constexpr int kIndexRole = Qt::UserRole + 1;

// Sets the object name and hands the same pointer back, so a widget can be created, named and
// stored in one expression.
template <typename T>
T* Named(T* widget, const char* name) {
    widget->setObjectName(QLatin1String(name));
    return widget;
}

// Percentage slider: 0 to 100, moved 5 at a time by page keys or clicks in the groove.
QSlider* NewBar(QWidget* parent, const char* name) {
    auto* bar = Named(new QSlider(Qt::Horizontal, parent), name);
    bar->setRange(0, 100);
    bar->setPageStep(5);
    bar->setMinimumWidth(180);
    return bar;
}

QSpinBox* NewSpin(QWidget* parent, const char* name, int low, int high, int value) {
    auto* spin = Named(new QSpinBox(parent), name);
    spin->setRange(low, high);
    spin->setValue(value);
    return spin;
}

// One string per row, in list order; CurrentSettings joins them into the Include and Exclude
// strings.
QStringList Items(const QListWidget* list) {
    QStringList items;
    for (int i = 0; i < list->count(); ++i)
        items << list->item(i)->text();
    return items;
}

// Splits by code point, so a character outside the Basic Multilingual Plane becomes one row
// instead of two surrogate halves; for example "a😀" gives two rows.
void SetItems(QListWidget* list, const QString& characters) {
    list->clear();
    for (const char32_t c : characters.toUcs4())
        list->addItem(QString::fromUcs4(&c, 1));
}

} // namespace

QString TfrmPassGen::Text(const char* key) const {
    return GetText(kSection, QLatin1String(key));
}

TfrmPassGen::TfrmPassGen(TPassGenContext& context, bool forField, QWidget* parent)
    : QDialog(parent), FContext(context), FRandom(SecureRandomUniform()) {
    setObjectName(QStringLiteral("frmPassGen"));
    setWindowTitle(QStringLiteral("Password generator"));

    auto* main = new QVBoxLayout(this);
    auto* splitter = new QSplitter(Qt::Horizontal, this);
    main->addWidget(splitter, 1);

    // The category tree and its commands.
    auto* treeBox = new QWidget(splitter);
    auto* treeLayout = new QVBoxLayout(treeBox);
    treeLayout->setContentsMargins(0, 0, 0, 0);
    tvwCategories = Named(new QTreeWidget(treeBox), "tvwCategories");
    tvwCategories->setHeaderHidden(true);
    tvwCategories->setMinimumWidth(170);
    tvwCategories->setEditTriggers(QAbstractItemView::NoEditTriggers);
    treeLayout->addWidget(tvwCategories, 1);
    auto* treeButtons = new QGridLayout;
    // The slot is a template parameter so both member pointers and lambdas can be passed; the
    // picture name is optional, and btnRename is given none.
    const auto treeButton = [&](const char* name, const QString& text, int row, int column, auto slot,
                                const char* picture = nullptr) {
        auto* button = Named(new QPushButton(text, treeBox), name);
        if (picture)
            SetSkinPicture(button, QLatin1String(picture));
        connect(button, &QPushButton::clicked, this, slot);
        treeButtons->addWidget(button, row, column);
        return button;
    };
    treeButton("btnNewFolder", QStringLiteral("New folder"), 0, 0, &TfrmPassGen::NewFolder,
               "FRMPASSGEN_TOOL_NEWFOLDER");
    treeButton("btnSaveRecord", QStringLiteral("Save"), 0, 1, &TfrmPassGen::SaveRecord, "FRMPASSGEN_TOOL_SAVE");
    treeButton(
        "btnCreateRootRecord", QStringLiteral("Create root entry"), 1, 0, [this] { CreateRecord(false); },
        "FRMPASSGEN_TOOL_SAVEROOTRECORD");
    treeButton(
        "btnCreateInFolder", QStringLiteral("Create in folder"), 1, 1, [this] { CreateRecord(true); },
        "FRMPASSGEN_TOOL_SAVEFOLDERRECORD");
    treeButton("btnDelete", QStringLiteral("Delete"), 2, 0, &TfrmPassGen::DeleteNode, "FRMPASSGEN_TOOL_DELETE");
    treeButton("btnRename", QStringLiteral("Rename"), 2, 1, &TfrmPassGen::RenameNode);
    treeLayout->addLayout(treeButtons);

    // The four pages.
    auto* right = new QWidget(splitter);
    auto* rightLayout = new QVBoxLayout(right);
    rightLayout->setContentsMargins(0, 0, 0, 0);
    pgcModes = Named(new QTabWidget(right), "pgcModes");
    auto* random = Named(new QWidget(pgcModes), "pgRandom");
    auto* dictionary = Named(new QWidget(pgcModes), "pgDictionary");
    auto* templ = Named(new QWidget(pgcModes), "pgTemplate");
    auto* keyword = Named(new QWidget(pgcModes), "pgKeyWord");
    BuildRandomPage(random);
    BuildDictionaryPage(dictionary);
    BuildTemplatePage(templ);
    BuildKeywordPage(keyword);
    pgcModes->addTab(random, QStringLiteral("Random"));
    pgcModes->addTab(dictionary, QStringLiteral("Dictionary"));
    pgcModes->addTab(templ, QStringLiteral("Template"));
    pgcModes->addTab(keyword, QStringLiteral("Keyword"));
    rightLayout->addWidget(pgcModes);

    // One password at a time.
    auto* one = new QHBoxLayout;
    cboPass = Named(new QComboBox(right), "cboPass");
    cboPass->setEditable(true);
    cboPass->setMaxCount(kMaxHistory);
    cboPass->setInsertPolicy(QComboBox::NoInsert);
    cboPass->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    btnGenerate = Named(new QPushButton(QStringLiteral("Generate"), right), "btnGenerate");
    spdCopy = Named(new QToolButton(right), "spdCopy");
    spdCopy->setText(QStringLiteral("Copy"));
    spdCopy->setToolTip(QStringLiteral("Copy to clipboard"));
    SetSkinPicture(spdCopy, QStringLiteral("FRMPASSGEN_TOOL_COPY"));
    one->addWidget(cboPass, 1);
    one->addWidget(spdCopy);
    one->addWidget(btnGenerate);
    rightLayout->addLayout(one);
    connect(btnGenerate, &QPushButton::clicked, this, &TfrmPassGen::Generate);
    connect(spdCopy, &QToolButton::clicked, this, &TfrmPassGen::CopyPassword);

    auto* listBox = Named(new QGroupBox(QStringLiteral("List of passwords"), right), "grpList");
    BuildList(listBox);
    rightLayout->addWidget(listBox, 1);
    splitter->setStretchFactor(1, 1);
    splitter->setSizes({200, 640});

    auto* buttons = new QDialogButtonBox(this);
    // With a field to fill, OK and Cancel let ShowPasswordGenerator take the password on accept;
    // standalone, only Close is offered, which rejects.
    if (forField) {
        auto* ok = Named(buttons->addButton(QDialogButtonBox::Ok), "btnOK");
        Named(buttons->addButton(QDialogButtonBox::Cancel), "btnCancel");
        ok->setDefault(true);
        connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
        connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    } else {
        Named(buttons->addButton(QDialogButtonBox::Close), "btnClose");
        connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    }
    // In field mode OK stays the default button, so Enter accepts; standalone, Enter generates.
    btnGenerate->setDefault(!forField);
    main->addWidget(buttons);

    // Captions of the tabs, btnStart and the letter-case items are set here from kSection keys;
    // StartStop and ListEnded later switch btnStart between strStop and strStart with the same
    // keys.
    TranslateForm(this);
    pgcModes->setTabText(0, Text("strRandomCategory"));
    pgcModes->setTabText(1, Text("strDictionaryCategory"));
    pgcModes->setTabText(2, Text("strTemplateCategory"));
    pgcModes->setTabText(3, Text("strKeyWordCategory"));
    btnStart->setText(Text("strStart"));
    const char* const lettersCase[] = {"strLettersCase0", "strLettersCase1", "strLettersCase2", "strLettersCase3"};
    // Bounded by both the item count and the four keys, so neither array is read past its end.
    for (int index = 0; index < cbbLettersCase->count() && index < 4; ++index)
        cbbLettersCase->setItemText(index, Text(lettersCase[index]));

    // The categories: the account settings file, or a private copy while read-only.
    FFile = std::make_unique<TPassGenSettingsFile>(context.SettingsFile, context.ReadOnly, context.PrivateFolder);
    TIniFile ini;
    if (!FFile->Path().isEmpty())
        ini.Load(FFile->Path());
    // When the tree cannot be loaded from the file, StoreTree writes out what FTree holds;
    // StoreTree does nothing when the file is not writable.
    if (!FTree.Load(ini))
        StoreTree();
    // Icons are loaded before FillTree because CategoryIcon reads FPictures for each new item.
    LoadPictures();
    ApplyFlatButtons(context.FlatButtons);
    FillTree();
    // Default settings fill every page; UpdateListMenu then disables the list actions, since the
    // list starts empty.
    ApplySettings(TPassGenSettings());
    UpdateListMenu();
    resize(860, 680);
}

TfrmPassGen::~TfrmPassGen() {
    // Stop alone only clears the flag; waiting keeps the thread object from being destroyed by its
    // QObject parent while run() is still executing.
    if (FThread) {
        FThread->Stop();
        FThread->wait();
    }
}

void TfrmPassGen::ApplyFlatButtons(bool flat) {
    // Buttons inside a QDialogButtonBox keep their normal look; every other push button follows
    // the flat setting, and tool buttons use autoRaise for the same effect.
    for (QPushButton* button : findChildren<QPushButton*>()) {
        if (!qobject_cast<QDialogButtonBox*>(button->parentWidget()))
            button->setFlat(flat);
    }
    for (QToolButton* button : findChildren<QToolButton*>())
        button->setAutoRaise(flat);
}

// ---- Pages ---------------------------------------------------------------------------------

void TfrmPassGen::BuildRandomPage(QWidget* page) {
    auto* layout = new QGridLayout(page);
    // Lays out one labelled slider with its percentage label; value is a reference so the caller's
    // label member is assigned here.
    const auto barRow = [&](int row, const char* labelName, const QString& text, QSlider* bar, QLabel*& value,
                            const char* valueName) {
        auto* label = Named(new QLabel(text, page), labelName);
        value = Named(new QLabel(QStringLiteral("0 %"), page), valueName);
        value->setMinimumWidth(44);
        layout->addWidget(label, row, 0);
        layout->addWidget(bar, row, 1, 1, 2);
        layout->addWidget(value, row, 3);
    };
    tbrLetters = NewBar(page, "tbrLetters");
    tbrDigits = NewBar(page, "tbrDigits");
    tbrSpecial = NewBar(page, "tbrSpecial");
    tbrLettersRegister = NewBar(page, "tbrLettersRegister");
    tbrCustom = NewBar(page, "tbrCustom");
    barRow(0, "lblLetters", QStringLiteral("Letters"), tbrLetters, lblLettersValue, "lblLettersValue");
    barRow(1, "lblDigits", QStringLiteral("Digits"), tbrDigits, lblDigitsValue, "lblDigitsValue");
    barRow(2, "lblSpecial", QStringLiteral("Special characters"), tbrSpecial, lblSpecialValue, "lblSpecialValue");
    barRow(3, "lblLettersRegister", QStringLiteral("Upper case (of the letters)"), tbrLettersRegister,
           lblLettersRegisterValue, "lblLettersRegisterValue");

    // Only these three sliders are tied together through FBalance; the upper-case and custom
    // sliders move on their own.
    const std::pair<QSlider*, TProportionBalance::TBar> bars[] = {{tbrLetters, TProportionBalance::pbLetters},
                                                                  {tbrDigits, TProportionBalance::pbDigits},
                                                                  {tbrSpecial, TProportionBalance::pbSpecial}};
    for (const auto& [bar, which] : bars) {
        // The event filter reports focus in and out of each bar to FBalance.
        bar->installEventFilter(this);
        // which is copied into the capture because a structured binding cannot be captured
        // directly before C++20; FFilling skips BarMoved while ShowBars or ApplySettings set the
        // values.
        connect(bar, &QSlider::valueChanged, this, [this, which = which](int value) {
            if (!FFilling)
                BarMoved(which, value);
        });
    }
    connect(tbrLettersRegister, &QSlider::valueChanged, this,
            [this](int value) { lblLettersRegisterValue->setText(QStringLiteral("%1 %").arg(value)); });
    connect(tbrCustom, &QSlider::valueChanged, this,
            [this](int value) { lblCustomValue->setText(QStringLiteral("%1 %").arg(value)); });

    auto* lengths = new QHBoxLayout;
    // Length range 4 to 255 characters, both ends starting at 8.
    spnFromPassLength = NewSpin(page, "spnFromPassLength", 4, 255, 8);
    spnToPassLength = NewSpin(page, "spnToPassLength", 4, 255, 8);
    auto* lengthLabel = Named(new QLabel(QStringLiteral("Length from"), page), "lblPassLength");
    auto* toLabel = Named(new QLabel(QStringLiteral("to"), page), "lblPassLengthTo");
    lengths->addWidget(spnFromPassLength);
    lengths->addWidget(toLabel);
    lengths->addWidget(spnToPassLength);
    lengths->addStretch();
    layout->addWidget(lengthLabel, 4, 0);
    layout->addLayout(lengths, 4, 1, 1, 3);

    chkRepeatSymbols = Named(new QCheckBox(QStringLiteral("Avoid repeating symbols"), page), "chkRepeatSymbols");
    chkSimilarSymbols = Named(new QCheckBox(QStringLiteral("Avoid similar symbols (like 0 and O, | and I)"), page),
                              "chkSimilarSymbols");
    layout->addWidget(chkRepeatSymbols, 5, 0, 1, 4);
    layout->addWidget(chkSimilarSymbols, 6, 0, 1, 4);

    auto* custom = Named(new QGroupBox(page), "grpCustom");
    auto* customLayout = new QGridLayout(custom);
    chkCustom = Named(new QCheckBox(QStringLiteral("Custom"), custom), "chkCustom");
    customLayout->addWidget(chkCustom, 0, 0);
    customLayout->addWidget(tbrCustom, 0, 1, 1, 2);
    // Created on the page with the other bars and moved into the custom group here.
    tbrCustom->setParent(custom);
    lblCustomValue = Named(new QLabel(QStringLiteral("20 %"), custom), "lblCustomValue");
    customLayout->addWidget(lblCustomValue, 0, 3);
    const auto listColumn = [&](int column, const char* labelName, const QString& caption, QLineEdit*& edit,
                                const char* editName, QPushButton*& add, const char* addName, QListWidget*& list,
                                const char* listName, QPushButton*& clear, const char* clearName) {
        customLayout->addWidget(Named(new QLabel(caption, custom), labelName), 1, column, 1, 2);
        edit = Named(new QLineEdit(custom), editName);
        // At most 40 characters are typed per add; AddToList then splits them into single
        // characters.
        edit->setMaxLength(40);
        add = Named(new QPushButton(QStringLiteral("Add"), custom), addName);
        customLayout->addWidget(edit, 2, column);
        customLayout->addWidget(add, 2, column + 1);
        list = Named(new QListWidget(custom), listName);
        // Characters flow left to right and wrap, with the height capped at 64 pixels.
        list->setFlow(QListView::LeftToRight);
        list->setWrapping(true);
        list->setMaximumHeight(64);
        customLayout->addWidget(list, 3, column, 1, 2);
        clear = Named(new QPushButton(QStringLiteral("Clear"), custom), clearName);
        customLayout->addWidget(clear, 4, column, 1, 2);
    };
    listColumn(0, "lblInclude", QStringLiteral("Include"), edtInclude, "edtInclude", btnAddInclude, "btnAddInclude",
               lstInclude, "lstInclude", btnClearInclude, "btnClearInclude");
    listColumn(2, "lblExclude", QStringLiteral("Exclude"), edtExclude, "edtExclude", btnAddExclude, "btnAddExclude",
               lstExclude, "lstExclude", btnClearExclude, "btnClearExclude");
    layout->addWidget(custom, 7, 0, 1, 4);
    layout->setRowStretch(8, 1);
    connect(chkCustom, &QCheckBox::toggled, this, [this] { UpdateCustomEnabled(); });
    connect(btnAddInclude, &QPushButton::clicked, this, &TfrmPassGen::AddInclude);
    connect(btnAddExclude, &QPushButton::clicked, this, &TfrmPassGen::AddExclude);
    connect(edtInclude, &QLineEdit::returnPressed, this, &TfrmPassGen::AddInclude);
    connect(edtExclude, &QLineEdit::returnPressed, this, &TfrmPassGen::AddExclude);
    // Clear empties the list directly without any check or confirmation.
    connect(btnClearInclude, &QPushButton::clicked, lstInclude, &QListWidget::clear);
    connect(btnClearExclude, &QPushButton::clicked, lstExclude, &QListWidget::clear);
}

void TfrmPassGen::BuildDictionaryPage(QWidget* page) {
    auto* layout = new QVBoxLayout(page);
    auto* combination = Named(new QGroupBox(QStringLiteral("Word combination"), page), "rgpWordCombination");
    auto* combinationLayout = new QVBoxLayout(combination);
    rbWordWord = Named(new QRadioButton(QStringLiteral("Word + word (catdog)"), combination), "rbWordWord");
    rbWordDelimiterWord = Named(new QRadioButton(QStringLiteral("Word + Delimiter + word (cat8dog)"), combination),
                                "rbWordDelimiterWord");
    rbWordMix = Named(new QRadioButton(QStringLiteral("Word mix (cdaotg)"), combination), "rbWordMix");
    edtDelimiter = Named(new QLineEdit(combination), "edtDelimiter");
    // A delimiter of up to four characters between the two words.
    edtDelimiter->setMaxLength(4);
    edtDelimiter->setMaximumWidth(80);
    auto* delimiterRow = new QHBoxLayout;
    delimiterRow->addWidget(rbWordDelimiterWord);
    delimiterRow->addWidget(edtDelimiter);
    delimiterRow->addStretch();
    combinationLayout->addWidget(rbWordWord);
    combinationLayout->addLayout(delimiterRow);
    combinationLayout->addWidget(rbWordMix);
    layout->addWidget(combination);

    auto* form = new QFormLayout;
    cbbLettersCase = Named(new QComboBox(page), "cbbLettersCase");
    cbbLettersCase->addItems({QStringLiteral("As in the dictionary"), QStringLiteral("all lower case"),
                              QStringLiteral("First Letter Upper Case"), QStringLiteral("FIRST upper, second lower")});
    form->addRow(Named(new QLabel(QStringLiteral("Letter case"), page), "lblLettersCase"), cbbLettersCase);
    auto* lengths = new QHBoxLayout;
    // Word length range 6 to 255.
    spnFromWordLength = NewSpin(page, "spnFromWordLength", 6, 255, 8);
    spnToWordLength = NewSpin(page, "spnToWordLength", 6, 255, 8);
    lengths->addWidget(spnFromWordLength);
    lengths->addWidget(Named(new QLabel(QStringLiteral("to"), page), "lblWordLengthTo"));
    lengths->addWidget(spnToWordLength);
    lengths->addStretch();
    form->addRow(Named(new QLabel(QStringLiteral("Length from"), page), "lblWordLength"), lengths);
    // 2 to 9999 words per dictionary, starting at 2000 and stepping by 10; the value becomes the
    // Words column of a newly loaded dictionary.
    spnWordsCount = NewSpin(page, "spnWordsCount", 2, 9999, 2000);
    spnWordsCount->setSingleStep(10);
    form->addRow(Named(new QLabel(QStringLiteral("Words to read per dictionary"), page), "lblWordsCount"),
                 spnWordsCount);
    layout->addLayout(form);

    lvwDictionaries = Named(new QTreeWidget(page), "lvwDictionaries");
    lvwDictionaries->setRootIsDecorated(false);
    lvwDictionaries->setHeaderLabels({QStringLiteral("Dictionary"), QStringLiteral("Words")});
    lvwDictionaries->header()->setStretchLastSection(false);
    lvwDictionaries->header()->setSectionResizeMode(0, QHeaderView::Stretch);
    layout->addWidget(lvwDictionaries, 1);
    auto* buttons = new QHBoxLayout;
    auto* load = Named(new QPushButton(QStringLiteral("Load dictionary"), page), "btnLoadDictionary");
    auto* remove = Named(new QPushButton(QStringLiteral("Remove dictionary"), page), "btnRemoveDictionary");
    buttons->addWidget(load);
    buttons->addWidget(remove);
    buttons->addStretch();
    layout->addLayout(buttons);
    connect(load, &QPushButton::clicked, this, &TfrmPassGen::LoadDictionaryFile);
    connect(remove, &QPushButton::clicked, this, &TfrmPassGen::RemoveDictionary);
    // A changed word count or row is read at the next word-mode generation.
    connect(spnWordsCount, &QSpinBox::valueChanged, this, [this] { FWordsLoaded = false; });
}

void TfrmPassGen::BuildTemplatePage(QWidget* page) {
    auto* form = new QFormLayout(page);
    edtTemplate = Named(new QLineEdit(page), "edtTemplate");
    edtTemplate->setMaxLength(255);
    // Only the template letters listed in the help text are accepted: "Ullv99" can be typed, while
    // in "Ullx" the x is refused.
    edtTemplate->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[UlVvCc9#*Z]*")), edtTemplate));
    edtCustomSymbols = Named(new QLineEdit(page), "edtCustomSymbols");
    // Any characters except a space.
    edtCustomSymbols->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[^ ]*")), edtCustomSymbols));
    form->addRow(Named(new QLabel(QStringLiteral("Template"), page), "lblTemplate"), edtTemplate);
    form->addRow(Named(new QLabel(QStringLiteral("Custom symbols (Z)"), page), "lblCustomSymbols"), edtCustomSymbols);
    auto* help = Named(new QLabel(QStringLiteral("U upper case, l lower case, V/v vowel, C/c consonant, 9 digit, "
                                                 "# special character, * any, Z one of the custom symbols"),
                                  page),
                       "lblTemplateHelp");
    help->setWordWrap(true);
    form->addRow(help);
}

void TfrmPassGen::BuildKeywordPage(QWidget* page) {
    auto* form = new QFormLayout(page);
    edtWord = Named(new QLineEdit(page), "edtWord");
    edtKey = Named(new QLineEdit(page), "edtKey");
    edtWord->setMaxLength(50);
    edtKey->setMaxLength(50);
    form->addRow(Named(new QLabel(QStringLiteral("Word"), page), "lblWord"), edtWord);
    form->addRow(Named(new QLabel(QStringLiteral("Key"), page), "lblKey"), edtKey);
}

void TfrmPassGen::BuildList(QWidget* box) {
    auto* layout = new QVBoxLayout(box);
    auto* row = new QHBoxLayout;
    // Between 2 and 255000 passwords per list run, 10 by default.
    spnCount = NewSpin(box, "spnCount", 2, 255000, 10);
    btnStart = Named(new QPushButton(QStringLiteral("Start"), box), "btnStart");
    pbProgress = Named(new QProgressBar(box), "pbProgress");
    pbProgress->setRange(0, 100);
    pbProgress->setValue(0);
    row->addWidget(Named(new QLabel(QStringLiteral("Count"), box), "lblCount"));
    row->addWidget(spnCount);
    row->addWidget(btnStart);
    row->addWidget(pbProgress, 1);
    layout->addLayout(row);
    lstPasswords = Named(new QListWidget(box), "lstPasswords");
    // Several rows can be selected for CopySelected.
    lstPasswords->setSelectionMode(QAbstractItemView::ExtendedSelection);
    lstPasswords->setUniformItemSizes(true);
    lstPasswords->setContextMenuPolicy(Qt::CustomContextMenu);
    layout->addWidget(lstPasswords, 1);

    mnuList = Named(new QMenu(this), "mnuList");
    itmCopy = Named(mnuList->addAction(QStringLiteral("Copy")), "itmCopy");
    itmCopy->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_C));
    itmCopyAll = Named(mnuList->addAction(QStringLiteral("Copy all")), "itmCopyAll");
    itmSaveToFile = Named(mnuList->addAction(QStringLiteral("Save to file...")), "itmSaveToFile");
    itmSaveToFile->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_S));
    mnuList->addSeparator();
    itmClearList = Named(mnuList->addAction(QStringLiteral("Clear list")), "itmClearList");
    // WidgetShortcut limits Ctrl+C and Ctrl+S to when lstPasswords has focus, so they do not act
    // in cboPass or the line edits.
    for (QAction* action : {itmCopy, itmSaveToFile}) {
        action->setShortcutContext(Qt::WidgetShortcut);
        lstPasswords->addAction(action);
    }
    connect(itmCopy, &QAction::triggered, this, &TfrmPassGen::CopySelected);
    connect(itmCopyAll, &QAction::triggered, this, &TfrmPassGen::CopyAll);
    connect(itmSaveToFile, &QAction::triggered, this, &TfrmPassGen::SaveList);
    connect(itmClearList, &QAction::triggered, this, &TfrmPassGen::ClearList);
    // The position arrives in viewport coordinates and is mapped to global ones for popup.
    connect(lstPasswords, &QListWidget::customContextMenuRequested, this,
            [this](const QPoint& at) { mnuList->popup(lstPasswords->viewport()->mapToGlobal(at)); });
    connect(lstPasswords, &QListWidget::itemSelectionChanged, this, [this] { UpdateListMenu(); });
    connect(btnStart, &QPushButton::clicked, this, &TfrmPassGen::StartStop);
}

// ---- Settings ------------------------------------------------------------------------------

TPassGenSettings TfrmPassGen::CurrentSettings() const {
    // Reads every page whatever tab is current, so a saved entry and the list run carry all modes'
    // values.
    TPassGenSettings s;
    s.LettersPer = tbrLetters->value();
    s.DigitsPer = tbrDigits->value();
    s.SpecialPer = tbrSpecial->value();
    s.UpperCasePer = tbrLettersRegister->value();
    s.FromPass = spnFromPassLength->value();
    s.ToPass = spnToPassLength->value();
    s.RepeatSymbols = chkRepeatSymbols->isChecked();
    s.SimilarSymbols = chkSimilarSymbols->isChecked();
    s.Custom = chkCustom->isChecked();
    // The rows are joined with no separator; SetItems splits the string back into single
    // characters.
    s.Include = Items(lstInclude).join(QString());
    s.Exclude = Items(lstExclude).join(QString());
    s.CustomPer = tbrCustom->value();
    s.ListCount = spnCount->value();
    // With neither of the other two buttons checked, the type is word + word.
    s.DictionaryType = rbWordMix->isChecked()             ? wcWordMix
                       : rbWordDelimiterWord->isChecked() ? wcWordDelimiterWord
                                                          : wcWordWord;
    s.Delimiter = edtDelimiter->text();
    s.DictionaryLettersCase = cbbLettersCase->currentIndex();
    s.FromWord = spnFromWordLength->value();
    s.ToWord = spnToWordLength->value();
    s.WordCount = spnWordsCount->value();
    for (int i = 0; i < lvwDictionaries->topLevelItemCount(); ++i) {
        const QTreeWidgetItem* item = lvwDictionaries->topLevelItem(i);
        // The name comes from the UserRole data (a file path or kBasicDictionary) and the count
        // from the Words column text.
        s.Dictionaries.append({item->data(0, Qt::UserRole).toString(), item->text(1).toInt()});
    }
    s.Template = edtTemplate->text();
    s.CustomSymbols = edtCustomSymbols->text();
    return s;
}

void TfrmPassGen::ApplySettings(const TPassGenSettings& s) {
    // Set for the whole fill so the bar handlers skip BarMoved and FBalance is not changed again
    // while the bars are set.
    FFilling = true;
    // The bars then show what FBalance holds after Set, not the raw percentages of s.
    FBalance.Set(s.LettersPer, s.DigitsPer, s.SpecialPer);
    ShowBars();
    tbrLettersRegister->setValue(s.UpperCasePer);
    // The label is also set directly, because valueChanged does not fire when the slider already
    // has that value.
    lblLettersRegisterValue->setText(QStringLiteral("%1 %").arg(s.UpperCasePer));
    spnFromPassLength->setValue(s.FromPass);
    spnToPassLength->setValue(s.ToPass);
    chkRepeatSymbols->setChecked(s.RepeatSymbols);
    chkSimilarSymbols->setChecked(s.SimilarSymbols);
    chkCustom->setChecked(s.Custom);
    SetItems(lstInclude, s.Include);
    SetItems(lstExclude, s.Exclude);
    tbrCustom->setValue(s.CustomPer);
    lblCustomValue->setText(QStringLiteral("%1 %").arg(s.CustomPer));
    spnCount->setValue(s.ListCount);
    (s.DictionaryType == wcWordMix             ? rbWordMix
     : s.DictionaryType == wcWordDelimiterWord ? rbWordDelimiterWord
                                               : rbWordWord)
        ->setChecked(true);
    edtDelimiter->setText(s.Delimiter);
    cbbLettersCase->setCurrentIndex(s.DictionaryLettersCase);
    spnFromWordLength->setValue(s.FromWord);
    spnToWordLength->setValue(s.ToWord);
    spnWordsCount->setValue(s.WordCount);
    lvwDictionaries->clear();
    QList<TDictionaryRow> rows = s.Dictionaries;
    // With no dictionary stored, one row for the built-in dictionary is added with the current
    // word count, so after ApplySettings the list is never empty.
    if (rows.isEmpty())
        rows.append({kBasicDictionary, s.WordCount});
    for (const TDictionaryRow& row : rows) {
        auto* item = new QTreeWidgetItem(lvwDictionaries, {row.Name, QString::number(row.Count)});
        item->setData(0, Qt::UserRole, row.Name);
    }
    edtTemplate->setText(s.Template);
    edtCustomSymbols->setText(s.CustomSymbols);
    // Makes the next dictionary generation reload the words from the rows just shown.
    FWordsLoaded = false;
    FFilling = false;
    // Run after FFilling is cleared, since toggled does not fire when chkCustom keeps its state.
    UpdateCustomEnabled();
}

// Saves and restores FFilling so it works both inside ApplySettings (flag already true) and from
// BarMoved (flag false); without it each setValue would call BarMoved again through valueChanged.
void TfrmPassGen::ShowBars() {
    const bool filling = FFilling;
    FFilling = true;
    tbrLetters->setValue(FBalance.Value(TProportionBalance::pbLetters));
    tbrDigits->setValue(FBalance.Value(TProportionBalance::pbDigits));
    tbrSpecial->setValue(FBalance.Value(TProportionBalance::pbSpecial));
    FFilling = filling;
    // The labels read back the slider values, which the sliders hold within 0 to 100.
    lblLettersValue->setText(QStringLiteral("%1 %").arg(tbrLetters->value()));
    lblDigitsValue->setText(QStringLiteral("%1 %").arg(tbrDigits->value()));
    lblSpecialValue->setText(QStringLiteral("%1 %").arg(tbrSpecial->value()));
}

// Hands the moved bar's value to FBalance, then shows the values for all three bars that FBalance
// holds afterwards.
void TfrmPassGen::BarMoved(TProportionBalance::TBar bar, int value) {
    FBalance.Change(bar, value);
    ShowBars();
}

bool TfrmPassGen::eventFilter(QObject* watched, QEvent* event) {
    // Only the three linked bars are mapped; any other watched object gets pbNone and is not
    // reported to FBalance.
    const TProportionBalance::TBar bar = watched == tbrLetters   ? TProportionBalance::pbLetters
                                         : watched == tbrDigits  ? TProportionBalance::pbDigits
                                         : watched == tbrSpecial ? TProportionBalance::pbSpecial
                                                                 : TProportionBalance::pbNone;
    if (bar != TProportionBalance::pbNone) {
        if (event->type() == QEvent::FocusIn)
            FBalance.Focus(bar);
        else if (event->type() == QEvent::FocusOut)
            FBalance.Leave(bar);
    }
    // Every event is passed on to QDialog::eventFilter after focus changes are reported.
    return QDialog::eventFilter(watched, event);
}

void TfrmPassGen::UpdateCustomEnabled() {
    const bool on = chkCustom->isChecked();
    for (QWidget* widget :
         std::initializer_list<QWidget*>{edtInclude, edtExclude, lstInclude, lstExclude, btnAddInclude, btnAddExclude,
                                         btnClearInclude, btnClearExclude, tbrCustom, lblCustomValue})
        widget->setEnabled(on);
}

// Adds each code point of the typed text once. Characters already in the list, or earlier in the
// same text, are skipped; those found in the other list are refused with one warning each. The
// edit is cleared even when nothing was added.
void TfrmPassGen::AddToList(QListWidget* list, QLineEdit* edit, QListWidget* other, const char* otherMessage) {
    const QStringList present = Items(list);
    const QStringList refused = Items(other);
    for (const char32_t c : edit->text().toUcs4()) {
        const QString character = QString::fromUcs4(&c, 1);
        // The second test re-reads the list so repeats within the typed text are caught: typing
        // "aab" adds "a" and "b" only.
        if (present.contains(character) || Items(list).contains(character))
            continue;
        if (refused.contains(character)) {
            QXDialogs::Warning(Text(otherMessage), this);
            continue;
        }
        list->addItem(character);
    }
    edit->clear();
}

void TfrmPassGen::AddInclude() {
    AddToList(lstInclude, edtInclude, lstExclude, "msgExcludeSymbolsPresent");
}

void TfrmPassGen::AddExclude() {
    AddToList(lstExclude, edtExclude, lstInclude, "msgIncludeSymbolsPresent");
}

// ---- Generating ----------------------------------------------------------------------------

QString TfrmPassGen::Password() const {
    // Whatever the edit field of cboPass shows, whether generated, picked from the history or
    // typed by the user.
    return cboPass->currentText();
}

int TfrmPassGen::CurrentCategory() const {
    // The tab index is compared with the pgc values; the tabs are added in the order Random,
    // Dictionary, Template, Keyword.
    return pgcModes->currentIndex();
}

// Words are loaded once and cached; while FWordsLoaded holds, only the cached result is returned.
// The flag is reset by ApplySettings, the word count box and loading or removing a dictionary.
bool TfrmPassGen::EnsureWords() {
    if (FWordsLoaded)
        return !FWords.IsEmpty();
    const TPassGenSettings settings = CurrentSettings();
    if (settings.Dictionaries.isEmpty()) {
        QXDialogs::Information(Text("msgNoDictionaries"), this);
        return false;
    }
    FWords.Clear();
    // The wait indicator lives until the function returns, across all dictionary loads.
    auto wait = QXDialogs::ShowWait(QString(), this);
    const QString builtIn = BuiltInDictionaryFile();
    for (const TDictionaryRow& row : settings.Dictionaries) {
        const QString path = DictionaryPath(row.Name, builtIn);
        const auto words =
            LoadDictionary(path, 2, 20, row.Count, [] { QCoreApplication::processEvents(QEventLoop::AllEvents); });
        // A file that cannot be opened is reported and skipped; the others are still loaded.
        if (!words) {
            QXDialogs::Error(Text("msgCantOpen") + u' ' + path, this);
            continue;
        }
        FWords.Add(*words);
    }
    // Set even when some files failed, so they are not tried again until the flag is reset.
    FWordsLoaded = true;
    return !FWords.IsEmpty();
}

void TfrmPassGen::Generate() {
    const TPassGenSettings settings = CurrentSettings();
    QString password;
    switch (CurrentCategory()) {
    case pgcRandom:
        password = GenerateRandomPassword(settings.RandomSettings(), FRandom);
        break;
    case pgcDictionary:
        // Returns only when all three hold: loading gave no words, none are held and no dictionary
        // is listed; otherwise generation goes ahead with whatever FWords holds.
        if (!EnsureWords() && FWords.IsEmpty() && settings.Dictionaries.isEmpty())
            return;
        password = GenerateFromWords(FWords, settings.WordSettings(), FRandom);
        break;
    case pgcTemplate:
        password = GenerateFromTemplate(settings.Template, settings.CustomSymbols, FRandom);
        break;
    default:
        // Keyword mode takes only the two fields and no random source.
        password = GenerateFromKeyword(edtWord->text(), edtKey->text());
        break;
    }
    // An empty result leaves the history untouched and shows the strBadOptions text in the edit
    // field instead.
    if (password.isEmpty()) {
        cboPass->setEditText(Text("strBadOptions"));
        return;
    }
    // Newest first: each generated password goes to the top of the history and becomes current.
    cboPass->insertItem(0, password);
    cboPass->setCurrentIndex(0);
}

// ---- The list ------------------------------------------------------------------------------

bool TfrmPassGen::ListRunning() const {
    // FThread can be set while the flag is already false: run() has finished but ListEnded has not
    // yet been handled.
    return FThread && FThread->IsRunning();
}

void TfrmPassGen::StartStop() {
    if (ListRunning()) {
        FThread->Stop();
        return;
    }
    // Starting here would replace FThread, and the queued ListEnded would then wait on and delete
    // the new thread instead of the old one.
    if (FThread) // a run that ended but whose end was not yet handled
        return;
    lstPasswords->clear();
    pbProgress->setValue(0);
    // The settings are copied into the thread at start, so later edits do not affect the running
    // list; the dialog is the thread's parent.
    FThread = new TGeneratingListThread(CurrentSettings().RandomSettings(), spnCount->value(), this);
    // Queued connections make the slots run in the GUI thread, which owns lstPasswords and
    // pbProgress.
    connect(FThread, &TGeneratingListThread::PasswordsReady, this, &TfrmPassGen::ListBatch, Qt::QueuedConnection);
    connect(FThread, &TGeneratingListThread::RunEnded, this, &TfrmPassGen::ListEnded, Qt::QueuedConnection);
    btnStart->setText(Text("strStop"));
    // The list actions are enabled while running even with an empty list; UpdateListMenu treats a
    // running list as having content.
    itmClearList->setEnabled(true);
    itmCopyAll->setEnabled(true);
    itmSaveToFile->setEnabled(true);
    // The list was just cleared, so there is no selection to copy.
    itmCopy->setEnabled(false);
    FThread->start(QThread::TimeCriticalPriority);
}

void TfrmPassGen::ListBatch(const QStringList& passwords, int done, int count) {
    lstPasswords->addItems(passwords);
    // Percentage of the run, rounded: 250 done of 1000 gives 25. count is at least 2, the minimum
    // of spnCount.
    pbProgress->setValue(int(std::lround(double(done) / count * 100)));
}

void TfrmPassGen::ListEnded(int done, bool stopped, bool failed) {
    // RunEnded is the last thing run() does, so the wait returns promptly; deleteLater defers the
    // deletion to the event loop, and clearing FThread lets StartStop begin a new run.
    if (FThread) {
        FThread->wait();
        FThread->deleteLater();
        FThread = nullptr;
    }
    btnStart->setText(Text("strStart"));
    if (stopped)
        spnCount->setValue(done + 1);
    if (failed)
        QXDialogs::Error(Text("msgListError"), this);
    UpdateListMenu();
}

void TfrmPassGen::UpdateListMenu() {
    // A running list counts as content even before its first batch arrives.
    const bool any = lstPasswords->count() > 0 || ListRunning();
    itmClearList->setEnabled(any);
    itmCopyAll->setEnabled(any);
    itmSaveToFile->setEnabled(any);
    itmCopy->setEnabled(!lstPasswords->selectedItems().isEmpty());
}

// Uses the context's copy handler when one is set, otherwise puts the text on the clipboard with
// the same secret hint. Either way WipeText is called on the caller's string afterwards, which is
// why the parameter is a non-const reference and callers pass a local.
void TfrmPassGen::CopyOut(QString& text) {
    if (FContext.CopySecret) {
        FContext.CopySecret(text);
    } else {
        auto* data = new QMimeData;
        data->setText(text);
        data->setData(QStringLiteral("x-kde-passwordManagerHint"), QByteArrayLiteral("secret"));
        QGuiApplication::clipboard()->setMimeData(data, QClipboard::Clipboard);
    }
    WipeText(text);
}

void TfrmPassGen::CopyPassword() {
    QString text = Password();
    // An empty field copies nothing and shows no message.
    if (!text.isEmpty())
        CopyOut(text);
}

void TfrmPassGen::CopySelected() {
    QString text;
    // Rows are taken in list order, not selection order, each ending in CR LF: rows 1 and 3
    // selected give "p1\r\np3\r\n".
    for (int i = 0; i < lstPasswords->count(); ++i)
        if (lstPasswords->item(i)->isSelected())
            text += lstPasswords->item(i)->text() + QStringLiteral("\r\n");
    if (text.isEmpty()) {
        QXDialogs::Information(Text("msgNothingSelected"), this);
        return;
    }
    CopyOut(text);
}

void TfrmPassGen::CopyAll() {
    QString text;
    // The same CR LF after every row, the last one included.
    for (int i = 0; i < lstPasswords->count(); ++i)
        text += lstPasswords->item(i)->text() + QStringLiteral("\r\n");
    if (!text.isEmpty())
        CopyOut(text);
}

void TfrmPassGen::SaveList() {
    const QString path =
        QXFileDialogs::SaveFile(this, QString(), QString(), Text("strTxtDocument") + QStringLiteral(" (*.txt)"));
    if (path.isEmpty())
        return;
    // QSaveFile writes to a temporary file that replaces the target only on commit, so a failed
    // write leaves an existing file as it was.
    QSaveFile file(path);
    if (file.open(QIODevice::WriteOnly)) {
        // The list holds secrets in the clear: only the user may read the file.
        file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        for (int i = 0; i < lstPasswords->count(); ++i)
            file.write(lstPasswords->item(i)->text().toUtf8() + '\n');
        if (file.commit())
            return;
    }
    // Reached when the file cannot be opened or the commit fails.
    QXDialogs::Error(Text("msgCantOpen") + u' ' + path, this);
}

void TfrmPassGen::ClearList() {
    lstPasswords->clear();
    // During a run the progress bar is kept, since ListBatch goes on updating it.
    if (!ListRunning())
        pbProgress->setValue(0);
    UpdateListMenu();
}

// ---- Dictionaries --------------------------------------------------------------------------

void TfrmPassGen::LoadDictionaryFile() {
    const QString path =
        QXFileDialogs::OpenFile(this, QString(), QString(), Text("strDicDocument") + QStringLiteral(" (*.dic)"));
    if (path.isEmpty())
        return;
    // A path already listed, compared exactly, is refused before anything is read.
    for (int i = 0; i < lvwDictionaries->topLevelItemCount(); ++i) {
        if (lvwDictionaries->topLevelItem(i)->data(0, Qt::UserRole).toString() == path) {
            QXDialogs::Information(Text("msgFileAlreadyLoaded"), this);
            return;
        }
    }
    auto wait = QXDialogs::ShowWait(QString(), this);
    // The file is read here to check that it opens and yields words; the words themselves are
    // loaded again by EnsureWords at the next generation.
    const auto words = LoadDictionary(path, 2, 20, spnWordsCount->value(),
                                      [] { QCoreApplication::processEvents(QEventLoop::AllEvents); });
    // Closes the wait indicator before any message box is shown.
    wait.reset();
    if (!words) {
        QXDialogs::Error(Text("msgCantOpen") + u' ' + path, this);
        return;
    }
    if (words->isEmpty()) {
        QXDialogs::Information(Text("msgCantFindMatchWords"), this);
        return;
    }
    // The row records the word count in force when the file was added.
    auto* item = new QTreeWidgetItem(lvwDictionaries, {path, QString::number(spnWordsCount->value())});
    item->setData(0, Qt::UserRole, path);
    FWordsLoaded = false;
}

void TfrmPassGen::RemoveDictionary() {
    // With no current item this deletes a null pointer, which does nothing; the flag is reset
    // either way.
    delete lvwDictionaries->currentItem();
    FWordsLoaded = false;
}

// ---- Category tree -------------------------------------------------------------------------

QIcon TfrmPassGen::CategoryIcon(const QTreeWidgetItem* item) const {
    // The generator's list: record 0, folder 1, group 2; a top-level folder shows as a group.
    const TPassGenNode& node = FTree.Node(item->data(0, kIndexRole).toInt());
    // Entries get picture 0, nested folders 1 and top-level folders 2; an index missing from
    // FPictures yields an empty icon from value().
    return FPictures.value(node.IsEntry() ? 0 : (item->parent() ? 1 : 2));
}

void TfrmPassGen::LoadPictures() {
    FPictures = LoadSkinIcons({QStringLiteral("FRMMAIN_TVWMAIN_RECORD"), QStringLiteral("FRMMAIN_TVWMAIN_FOLDER"),
                               QStringLiteral("FRMMAIN_TVWMAIN_GROUP")},
                              QSize(16, 16));
    // Existing items are refreshed as well, so a skin change applied after the tree is filled
    // reaches every row.
    for (QTreeWidgetItemIterator it(tvwCategories); *it; ++it)
        (*it)->setIcon(0, CategoryIcon(*it));
}

bool TfrmPassGen::event(QEvent* event) {
    // Reloads the pictures whenever a skin is applied to the dialog.
    if (event->type() == ApplySkinEventType())
        LoadPictures();
    return QDialog::event(event);
}

void TfrmPassGen::FillTree() {
    FFilling = true;
    tvwCategories->clear();
    // A std::function so the lambda can call itself for each folder, using the folder's ItemId as
    // the parent id for its children.
    std::function<void(QTreeWidgetItem*, int)> add = [&](QTreeWidgetItem* parent, int parentId) {
        for (const int index : FTree.Children(parentId)) {
            const TPassGenNode& node = FTree.Node(index);
            auto* item = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(tvwCategories);
            item->setText(0, node.Name);
            item->setData(0, kIndexRole, index);
            item->setIcon(0, CategoryIcon(item));
            if (!node.IsEntry())
                add(item, node.ItemId);
        }
    };
    add(nullptr, -1);
    tvwCategories->expandAll();
    // The flag covers the rebuild, so the currentItemChanged and itemChanged handlers of an
    // earlier fill ignore clear and the new items.
    FFilling = false;
    // Each refill drops all tvwCategories-to-dialog connections before making them again, so
    // handlers do not pile up after repeated edits.
    disconnect(tvwCategories, nullptr, this, nullptr);
    connect(tvwCategories, &QTreeWidget::currentItemChanged, this, [this] {
        if (!FFilling)
            NodeSelected();
    });
    // itemChanged also fires for flag and icon changes, hence the FFilling guard here and around
    // setFlags in RenameNode.
    connect(tvwCategories, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem* item) {
        if (FFilling)
            return;
        const int index = item->data(0, kIndexRole).toInt();
        // The file is written only when Rename reports a change.
        if (FTree.Rename(index, item->text(0)))
            StoreTree();
    });
}

void TfrmPassGen::StoreTree() {
    // Nothing is stored without a file object or while it is not writable, so edits then stay in
    // memory for this dialog only.
    if (!FFile || !FFile->Writable())
        return;
    TIniFile ini;
    // Loads the present contents first, so Store writes into them rather than into a blank file.
    ini.Load(FFile->Path());
    FTree.Store(ini);
    ini.Save(FFile->Path());
}

int TfrmPassGen::SelectedNode() const {
    const QTreeWidgetItem* item = tvwCategories->currentItem();
    // -1 when no item is current; the callers treat any negative value as nothing chosen.
    return item ? item->data(0, kIndexRole).toInt() : -1;
}

void TfrmPassGen::SelectNode(int index) {
    for (QTreeWidgetItemIterator it(tvwCategories); *it; ++it) {
        if ((*it)->data(0, kIndexRole).toInt() == index) {
            // Setting the item fires currentItemChanged, so NodeSelected runs unless the caller
            // has set FFilling; an index not in the tree selects nothing.
            tvwCategories->setCurrentItem(*it);
            return;
        }
    }
}

void TfrmPassGen::NodeSelected() {
    const int index = SelectedNode();
    if (index < 0)
        return;
    const TPassGenNode& node = FTree.Node(index);
    // The tab follows the node's category, for folders as well as entries.
    pgcModes->setCurrentIndex(node.Category);
    if (node.IsEntry()) {
        // Only the keys of the entry's own page are stored; the other pages keep what they show.
        TPassGenSettings settings = CurrentSettings();
        const TPassGenSettings stored = FTree.SettingsOf(index);
        TIniFile ini;
        WriteModeSettings(ini, QStringLiteral("x"), node.Category, stored);
        ReadModeSettings(ini, QStringLiteral("x"), node.Category, settings);
        // Built-in template entries are shown without custom symbols.
        if (node.IsBuiltIn() && node.Category == pgcTemplate)
            settings.CustomSymbols.clear();
        ApplySettings(settings);
    }
}

bool TfrmPassGen::RefuseReadOnly() {
    if (!FContext.ReadOnly)
        return false;
    QXDialogs::Warning(Text("msgReadOnly"), this);
    return true;
}

void TfrmPassGen::NewFolder() {
    if (RefuseReadOnly())
        return;
    // Refuses once Count reaches kMaxNodes.
    if (FTree.Count() > TPassGenTree::kMaxNodes - 1) {
        QXDialogs::Warning(Text("msgTooManyElements"), this);
        return;
    }
    // New folders always go to the top level, tagged with the current tab, and get a fresh random
    // source.
    const int index = FTree.AddFolder(FTree.NewFolderName(Text("strNewFolder")), -1, std::uint8_t(CurrentCategory()),
                                      SecureRandomUniform());
    StoreTree();
    FillTree();
    SelectNode(index);
    // Opens the editor on the new folder right away so the user can name it.
    RenameNode();
}

void TfrmPassGen::CreateRecord(bool inFolder) {
    if (RefuseReadOnly())
        return;
    int parent = -1;
    if (inFolder) {
        const int selected = SelectedNode();
        if (selected < 0 || FTree.Node(selected).IsEntry()) {
            QXDialogs::Warning(Text("msgSelectFolder"), this);
            return;
        }
        // The parent is the folder's ItemId, not its node index.
        parent = FTree.Node(selected).ItemId;
    }
    if (FTree.Count() > TPassGenTree::kMaxNodes - 1) {
        QXDialogs::Warning(Text("msgTooManyElements"), this);
        return;
    }
    // Keyword settings cannot be saved as an entry.
    if (CurrentCategory() == pgcKeyword) {
        QXDialogs::Warning(Text("msgCantSaveKeyWord"), this);
        return;
    }
    const int index = FTree.AddEntry(Text("strNewRecord"), parent, std::uint8_t(CurrentCategory()), CurrentSettings(),
                                     SecureRandomUniform());
    StoreTree();
    FillTree();
    // FFilling keeps NodeSelected from applying the just-stored settings back onto the pages.
    FFilling = true;
    SelectNode(index);
    FFilling = false;
}

void TfrmPassGen::SaveRecord() {
    if (RefuseReadOnly())
        return;
    const int index = SelectedNode();
    // Only entries can be overwritten; a folder or no selection returns silently.
    if (index < 0 || !FTree.Node(index).IsEntry())
        return;
    if (FTree.Node(index).IsBuiltIn()) {
        QXDialogs::Warning(Text("msgCantSaveSystemRecord"), this);
        return;
    }
    if (!QXDialogs::Question(Text("msgRewriteRecord"), this))
        return;
    // The tree is not refilled because the name and position are unchanged.
    FTree.Overwrite(index, CurrentSettings());
    StoreTree();
}

void TfrmPassGen::DeleteNode() {
    if (RefuseReadOnly())
        return;
    const int index = SelectedNode();
    if (index < 0)
        return;
    const TPassGenNode& node = FTree.Node(index);
    if (node.IsBuiltIn()) {
        QXDialogs::Warning(Text("msgCantDeleteSystemItem"), this);
        return;
    }
    // The question depends on the node kind; nothing is removed unless the user agrees.
    if (!QXDialogs::Question(Text(node.IsEntry() ? "msgDeleteRecord" : "msgDeleteFolder"), this))
        return;
    FTree.Remove(index);
    StoreTree();
    FillTree();
}

void TfrmPassGen::RenameNode() {
    if (RefuseReadOnly())
        return;
    QTreeWidgetItem* item = tvwCategories->currentItem();
    if (!item)
        return;
    if (FTree.Node(item->data(0, kIndexRole).toInt()).IsBuiltIn()) {
        QXDialogs::Warning(Text("msgCantRenameSystemItem"), this);
        return;
    }
    // setFlags fires itemChanged, which would otherwise hand the unchanged name to Rename.
    FFilling = true;
    item->setFlags(item->flags() | Qt::ItemIsEditable);
    FFilling = false;
    // The item stays editable until the next FillTree rebuilds it; the edited name arrives through
    // the itemChanged handler.
    tvwCategories->editItem(item, 0);
}

void TfrmPassGen::closeEvent(QCloseEvent* event) {
    // Only asks the run to stop; the destructor does the waiting.
    if (FThread)
        FThread->Stop();
    QDialog::closeEvent(event);
}

// ---- Entry points --------------------------------------------------------------------------

bool ShowPasswordGenerator(TPassGenContext& context, QWidget* parent, QString* chosenPassword) {
    // Field mode, with OK and Cancel, is chosen whenever the caller wants the password back.
    TfrmPassGen form(context, chosenPassword != nullptr, parent);
    const bool accepted = form.exec() == QDialog::Accepted;
    // The password is read only on accept and only when the caller gave a place for it.
    if (accepted && chosenPassword)
        *chosenPassword = form.Password();
    return accepted;
}

QString GenerateForCategoryName(const TPassGenContext& context, int number) {
    TIniFile ini;
    ini.Load(context.SettingsFile);
    TPassGenTree tree;
    // Without a stored tree, the built-in categories are written into the in-memory INI only; the
    // file itself is not saved here.
    if (!tree.Load(ini))
        tree.Store(ini); // the built-in categories when the file has none yet
    return GenerateForCategory(ini, number, SecureRandomUniform(), BuiltInDictionaryFile());
}

} // namespace kv
