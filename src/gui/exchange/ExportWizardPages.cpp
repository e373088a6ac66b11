// The export wizard's pages and controls.
#include "gui/exchange/ExportAndPrintWizard.h"

#include "gui/exchange/ExportSelectionModel.h"
#include "gui/widgets/WizardFrame.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QPalette>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QTreeView>
#include <QVBoxLayout>

namespace kv {
namespace {

// Sets the object name and returns the object, so widgets can be created and named in one
// expression.
template <typename T>
T* Named(T* object, const char* name) {
    object->setObjectName(QLatin1String(name));
    return object;
}

// The text is read as Latin-1 and wraps to the page width.
QLabel* Note(QWidget* parent, const char* name, const char* text) {
    auto* label = Named(new QLabel(QLatin1String(text), parent), name);
    label->setWordWrap(true);
    return label;
}

} // namespace

void TfrmExportAndPrintWizard::BuildControls() {
    // The frame supplies the title, the page stack and the four buttons. The page widgets are then
    // added in order, and that order gives each page its index in FPages.
    const TWizardFrame frame = BuildWizardFrame(this);
    FTitle = frame.Title;
    FPages = frame.Pages;
    FBack = frame.Back;
    FNext = frame.Next;
    FFinish = frame.Finish;
    FCancel = frame.Cancel;
    FPages->addWidget(BuildWelcomePage());
    FPages->addWidget(BuildSelectPage());
    FPages->addWidget(BuildFormatPage());
    FPages->addWidget(BuildHtmlPage());
    FPages->addWidget(BuildFontsPage());
    FPages->addWidget(BuildCssPage());
    FPages->addWidget(BuildTextPage());
    FPages->addWidget(BuildCsvPage());
    FPages->addWidget(BuildPrintPage());
    FPages->addWidget(BuildFinishPage());
    // Back, Next and Finish go to the wizard's own methods. Cancel closes the dialog as rejected.
    connect(FBack, &QPushButton::clicked, this, [this] { Back(); });
    connect(FNext, &QPushButton::clicked, this, [this] { Next(); });
    connect(FFinish, &QPushButton::clicked, this, [this] { Finish(); });
    connect(FCancel, &QPushButton::clicked, this, &QDialog::reject);
}

QWidget* TfrmExportAndPrintWizard::BuildWelcomePage() {
    auto* page = new QWidget;
    auto* layout = new QVBoxLayout(page);
    layout->addWidget(Note(page, "lblWelcome",
                           "This wizard writes the groups, folders and records you choose into an HTML page, a text "
                           "file or a CSV file, or prints them."));
    layout->addWidget(Note(page, "lblWelcomeWarning",
                           "All values are written in the clear, passwords included. Keep the file in a safe place "
                           "and delete it when you no longer need it."));
    // The three notes stack at the top of the page, and the stretch keeps them there.
    layout->addWidget(Note(page, "lblWelcomeContinue", "Click \"Next >\" to continue."));
    layout->addStretch(1);
    return page;
}

QWidget* TfrmExportAndPrintWizard::BuildSelectPage() {
    auto* page = new QWidget;
    auto* layout = new QVBoxLayout(page);
    layout->addWidget(Note(page, "lblSelect", "Tick what to export or print:"));
    FTree = Named(new QTreeView(page), "tvwSelection");
    FTree->setHeaderHidden(true);
    FTree->setUniformRowHeights(true);
    // FModel is used here, so it must exist before BuildControls runs.
    FTree->setModel(FModel);
    // Every item starts expanded, so each tick box is visible at once.
    FTree->expandAll();
    layout->addWidget(FTree, 1);
    auto* row = new QHBoxLayout;
    auto* all = Named(new QPushButton(QStringLiteral("All"), page), "btnAll");
    auto* none = Named(new QPushButton(QStringLiteral("None"), page), "btnNone");
    row->addWidget(all);
    row->addWidget(none);
    row->addStretch(1);
    layout->addLayout(row);
    connect(all, &QPushButton::clicked, this, [this] {
        // SetAll resets the model, which collapses the view. expandAll restores the open tree
        // after each button.
        FModel->SetAll(true);
        FTree->expandAll();
    });
    connect(none, &QPushButton::clicked, this, [this] {
        FModel->SetAll(false);
        FTree->expandAll();
    });
    return page;
}

QWidget* TfrmExportAndPrintWizard::BuildFormatPage() {
    auto* page = new QWidget;
    auto* layout = new QVBoxLayout(page);
    auto* group = Named(new QGroupBox(QStringLiteral("Format"), page), "grpFormat");
    auto* inner = new QVBoxLayout(group);
    FHtml = Named(new QRadioButton(QStringLiteral("HTML"), group), "rbHTML");
    FTxt = Named(new QRadioButton(QStringLiteral("TXT"), group), "rbTXT");
    FCsv = Named(new QRadioButton(QStringLiteral("CSV"), group), "rbCSV");
    FPrint = Named(new QRadioButton(QStringLiteral("Print"), group), "rbPrint");
    for (QRadioButton* button : {FHtml, FTxt, FCsv, FPrint})
        inner->addWidget(button);
    // HTML is the format picked when the wizard opens.
    FHtml->setChecked(true);
    layout->addWidget(group);
    layout->addStretch(1);
    return page;
}

QWidget* TfrmExportAndPrintWizard::FileRow(QWidget* page, const char* label, const char* edit, const char* browse,
                                           QLineEdit*& field, TExportFormat format) {
    // One widget holds the "Output file:" caption above a row with the edit field and a Browse
    // button.
    auto* box = new QWidget(page);
    auto* layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* caption = Named(new QLabel(QStringLiteral("Output file:"), box), label);
    layout->addWidget(caption);
    auto* row = new QHBoxLayout;
    // field is a reference to the wizard member the caller passes, so the new edit is stored
    // straight into it.
    field = Named(new QLineEdit(box), edit);
    // The starting file name is built from the documents folder, the account name and the format.
    field->setText(DefaultExportFile(FContext.DocumentsFolder, FContext.AccountName, format));
    caption->setBuddy(field);
    auto* button = Named(new QPushButton(QStringLiteral("Browse..."), box), browse);
    row->addWidget(field, 1);
    row->addWidget(button);
    layout->addLayout(row);
    // The lambda copies the pointer value, so it does not hold a reference to the function
    // parameter.
    QLineEdit* target = field;
    connect(button, &QPushButton::clicked, this, [this, target, format] { Browse(target, format); });
    return box;
}

QWidget* TfrmExportAndPrintWizard::BuildHtmlPage() {
    auto* page = new QWidget;
    auto* layout = new QVBoxLayout(page);
    // The HTML page shares its file row with the text and CSV pages through FileRow.
    layout->addWidget(FileRow(page, "lblHtmlFile", "edtHtmlFile", "btnHtmlBrowse", FHtmlFile, efHtml));
    layout->addSpacing(8);
    FFontsManual = Named(new QRadioButton(QStringLiteral("Chose fonts manual"), page), "rbFontsManual");
    FCssChoice = Named(new QRadioButton(QStringLiteral("Specify css file"), page), "rbCssFile");
    // Manual font choice is the default, not a CSS file.
    FFontsManual->setChecked(true);
    layout->addWidget(FFontsManual);
    layout->addWidget(FCssChoice);
    layout->addStretch(1);
    return page;
}

void TfrmExportAndPrintWizard::AddFontRow(QWidget* page, QGridLayout* grid, int row, const char* label,
                                          const char* fontButton, const char* colorButton, THtmlFont& font,
                                          QLabel*& sample) {
    // The label text doubles as its object name.
    grid->addWidget(Named(new QLabel(QLatin1String(label), page), label), row, 0);
    // sample is an out parameter, so the caller's member gets the sample label.
    sample = new QLabel(page);
    sample->setMinimumWidth(180);
    grid->addWidget(sample, row, 1);
    auto* change = Named(new QPushButton(QStringLiteral("Change..."), page), fontButton);
    auto* color = Named(new QPushButton(QStringLiteral("Colour..."), page), colorButton);
    grid->addWidget(change, row, 2);
    grid->addWidget(color, row, 3);
    // The buttons keep a pointer into the caller's style. The font passed in must live as long as
    // the dialog, as the FHtmlStyle members do.
    THtmlFont* target = &font;
    connect(change, &QPushButton::clicked, this, [this, target] { ChangeFont(*target); });
    connect(color, &QPushButton::clicked, this, [this, target] { ChangeColor(target->Color); });
}

QWidget* TfrmExportAndPrintWizard::BuildFontsPage() {
    auto* page = new QWidget;
    auto* layout = new QVBoxLayout(page);
    auto* grid = new QGridLayout;
    // Column 1 holds the sample and takes the spare width.
    grid->setColumnStretch(1, 1);
    grid->addWidget(Named(new QLabel(QStringLiteral("Background colour:"), page), "lblBackground"), 0, 0);
    FBackgroundSample = new QLabel(page);
    FBackgroundSample->setFixedSize(48, 20);
    FBackgroundSample->setFrameShape(QFrame::Box);
    FBackgroundSample->setAutoFillBackground(true);
    grid->addWidget(FBackgroundSample, 0, 1);
    auto* background = Named(new QPushButton(QStringLiteral("Change..."), page), "btnBackgroundColor");
    // The background button goes in column 3, so it lines up under the colour buttons of the font
    // rows below. Column 2 stays empty in this row.
    grid->addWidget(background, 0, 3);
    // The background colour is changed in place in FHtmlStyle.
    connect(background, &QPushButton::clicked, this, [this] { ChangeColor(FHtmlStyle.Background); });
    // Rows 1 to 4 are the group, folder, record and expired fonts, each writing into its own
    // member of FHtmlStyle.
    AddFontRow(page, grid, 1, "lblGroupFont", "btnGroupFont", "btnGroupColor", FHtmlStyle.Group, FGroupSample);
    AddFontRow(page, grid, 2, "lblFolderFont", "btnFolderFont", "btnFolderColor", FHtmlStyle.Folder, FFolderSample);
    AddFontRow(page, grid, 3, "lblRecordFont", "btnRecordFont", "btnRecordColor", FHtmlStyle.Record, FRecordSample);
    AddFontRow(page, grid, 4, "lblExpiredFont", "btnExpiredFont", "btnExpiredColor", FHtmlStyle.Expired,
               FExpiredSample);
    layout->addLayout(grid);
    layout->addStretch(1);
    return page;
}

QWidget* TfrmExportAndPrintWizard::BuildCssPage() {
    auto* page = new QWidget;
    auto* layout = new QVBoxLayout(page);
    layout->addWidget(Named(new QLabel(QStringLiteral("Style sheet (CSS file):"), page), "lblCssFile"));
    auto* row = new QHBoxLayout;
    FCssFile = Named(new QLineEdit(page), "edtCssFile");
    auto* browse = Named(new QPushButton(QStringLiteral("Browse..."), page), "btnCssBrowse");
    row->addWidget(FCssFile, 1);
    row->addWidget(browse);
    layout->addLayout(row);
    layout->addStretch(1);
    // The CSS field is filled through the shared Browse with efPrint as its format.
    connect(browse, &QPushButton::clicked, this, [this] { Browse(FCssFile, efPrint); });
    return page;
}

QWidget* TfrmExportAndPrintWizard::BuildTextPage() {
    auto* page = new QWidget;
    auto* layout = new QVBoxLayout(page);
    layout->addWidget(FileRow(page, "lblTxtFile", "edtTxtFile", "btnTxtBrowse", FTxtFile, efText));
    auto* group = Named(new QGroupBox(QStringLiteral("Line end symbol:"), page), "grpLineEnd");
    auto* inner = new QHBoxLayout(group);
    FWindows = Named(new QRadioButton(QStringLiteral("Windows"), group), "rbWindows");
    FUnix = Named(new QRadioButton(QStringLiteral("Unix"), group), "rbUnix");
    FMac = Named(new QRadioButton(QStringLiteral("Mac"), group), "rbMac");
    for (QRadioButton* button : {FWindows, FUnix, FMac})
        inner->addWidget(button);
    inner->addStretch(1);
    // Windows line ends are picked when the page opens.
    FWindows->setChecked(true);
    layout->addWidget(group);
    layout->addStretch(1);
    return page;
}

QWidget* TfrmExportAndPrintWizard::BuildCsvPage() {
    auto* page = new QWidget;
    auto* layout = new QVBoxLayout(page);
    layout->addWidget(FileRow(page, "lblCsvFile", "edtCsvFile", "btnCsvBrowse", FCsvFile, efCsv));
    auto* group = Named(new QGroupBox(QStringLiteral("Delimiter:"), page), "grpDelimiter");
    auto* inner = new QHBoxLayout(group);
    FSemicolon = Named(new QRadioButton(QStringLiteral(";"), group), "rbSemicolon");
    FComma = Named(new QRadioButton(QStringLiteral(","), group), "rbComma");
    FDot = Named(new QRadioButton(QStringLiteral("."), group), "rbDot");
    for (QRadioButton* button : {FSemicolon, FComma, FDot})
        inner->addWidget(button);
    inner->addStretch(1);
    // The semicolon is the default delimiter.
    FSemicolon->setChecked(true);
    layout->addWidget(group);
    layout->addStretch(1);
    return page;
}

QWidget* TfrmExportAndPrintWizard::BuildPrintPage() {
    auto* page = new QWidget;
    auto* layout = new QVBoxLayout(page);
    auto* grid = new QGridLayout;
    grid->setColumnStretch(1, 1);
    grid->addWidget(Named(new QLabel(QStringLiteral("Printer:"), page), "lblPrinter"), 0, 0);
    // FPrinterName starts empty here and is filled in elsewhere.
    FPrinterName = new QLabel(page);
    grid->addWidget(FPrinterName, 0, 1);
    FPrinterSetup = Named(new QPushButton(QStringLiteral("Setup..."), page), "btnPrinterSetup");
    grid->addWidget(FPrinterSetup, 0, 2);
    grid->addWidget(Named(new QLabel(QStringLiteral("Printer font:"), page), "lblPrintFont"), 1, 0);
    FPrintFontName = new QLabel(page);
    grid->addWidget(FPrintFontName, 1, 1);
    auto* change = Named(new QPushButton(QStringLiteral("Change..."), page), "btnPrintFont");
    grid->addWidget(change, 1, 2);
    layout->addLayout(grid);
    // Setup and Change go to the wizard's printer and font methods.
    connect(FPrinterSetup, &QPushButton::clicked, this, [this] { SetupPrinter(); });
    connect(change, &QPushButton::clicked, this, [this] { ChangePrintFont(); });

    auto* margins = Named(new QGroupBox(QStringLiteral("Margins (mm)"), page), "grpMargins");
    auto* marginGrid = new QGridLayout(margins);
    const struct {
        const char* Label;
        const char* Caption;
        const char* Edit;
        QLineEdit** Field;
        int Value;
    } rows[] = {{"lblTopMargin", "Top:", "edtTopMargin", &FTopMargin, FPrintSettings.Margins.Top},
                {"lblLeftMargin", "Left:", "edtLeftMargin", &FLeftMargin, FPrintSettings.Margins.Left},
                {"lblRightMargin", "Right:", "edtRightMargin", &FRightMargin, FPrintSettings.Margins.Right},
                {"lblBottomMargin", "Bottom:", "edtBottomMargin", &FBottomMargin, FPrintSettings.Margins.Bottom}};
    int row = 0;
    for (const auto& r : rows) {
        auto* label = Named(new QLabel(QLatin1String(r.Caption), margins), r.Label);
        auto* edit = Named(new QLineEdit(QString::number(r.Value), margins), r.Edit);
        // The validator keeps each margin to whole numbers from 0 to 999, and the validator is
        // owned by its edit.
        edit->setValidator(new QIntValidator(0, 999, edit));
        edit->setMaximumWidth(60);
        label->setBuddy(edit);
        // Two margins share a grid row. Index 0 (Top) goes to row 0, columns 0 and 1; index 1
        // (Left) to row 0, columns 2 and 3; index 2 (Right) to row 1, columns 0 and 1; index 3
        // (Bottom) to row 1, columns 2 and 3.
        marginGrid->addWidget(label, row / 2, (row % 2) * 2);
        marginGrid->addWidget(edit, row / 2, (row % 2) * 2 + 1);
        *r.Field = edit;
        // Each edit reports itself to LeaveMargin when editing ends.
        connect(edit, &QLineEdit::editingFinished, this, [this, edit] { LeaveMargin(edit); });
        ++row;
    }
    // The stretch in column 4 keeps the four margin pairs packed to the left.
    marginGrid->setColumnStretch(4, 1);
    layout->addWidget(margins);
    layout->addStretch(1);
    return page;
}

QWidget* TfrmExportAndPrintWizard::BuildFinishPage() {
    auto* page = new QWidget;
    auto* layout = new QVBoxLayout(page);
    // The finish text is set later, so it starts empty and wraps.
    FFinishText = new QLabel(page);
    FFinishText->setWordWrap(true);
    layout->addWidget(FFinishText);
    FOpenFile =
        Named(new QCheckBox(QStringLiteral("Open generated file with associated program"), page), "chkOpenFile");
    // Opening the generated file is on by default.
    FOpenFile->setChecked(true);
    layout->addWidget(FOpenFile);
    layout->addStretch(1);
    return page;
}

} // namespace kv
