#pragma once

#include "core/exchange/ExportJob.h"
#include "core/exchange/ExportSelection.h"
#include "core/exchange/HtmlExport.h"
#include "core/tree/AttachmentStore.h"
#include "core/tree/Tree.h"
#include "gui/exchange/ExportPrinting.h"

#include <QDialog>
#include <QString>

#include <functional>
#include <memory>

class QButtonGroup;
class QCheckBox;
class QGridLayout;
class QLabel;
class QLineEdit;
class QPrinter;
class QPushButton;
class QRadioButton;
class QStackedWidget;
class QTreeView;

namespace kv {

class TExportSelectionModel;
class TPlatform;

// What the export wizard works with; the main window fills it in.
struct TExportWizardContext {
    TKVTree& Tree;
    QString AccountName;
    QString DocumentsFolder;
    // Opens the attachment store for the CSV export's attached files.
    TStoreKey StoreKey;
    // Opens the written file with its default program; may be null.
    TPlatform* Platform = nullptr;
    double Now = 0;
    // Whether a printer is installed; without one the printout goes into a PDF file. The
    // system's printer list by default.
    std::function<bool()> PrintersInstalled;
};

// The wizard's pages.
enum TExportWizardPage : int {
    epWelcome = 0,
    epSelect,
    epFormat,
    epHtml,
    epFonts,
    epCss,
    epText,
    epCsv,
    epPrint,
    epFinish,
};

// The export and print wizard: welcome, the selection tree, the format, the format's own page
// (HTML with its font or style-sheet page, text, CSV, print) and the finish page. "Next >"
// checks a page before it moves on; the core writes the files. Control names are the language
// keys of "frmExportAndPrintWizard".
class TfrmExportAndPrintWizard : public QDialog {
    Q_OBJECT
public:
    explicit TfrmExportAndPrintWizard(TExportWizardContext& context, QWidget* parent = nullptr);
    ~TfrmExportAndPrintWizard() override;

    int CurrentPage() const;
    // "Next >": true when the page's checks passed and the next page is shown.
    bool Next();
    void Back();
    // "Finish": writes or prints; true when done (the dialog is then accepted).
    bool Finish();

    TExportSelection& Selection() { return *FSelection; }
    QTreeView* SelectionTree() const { return FTree; }
    THtmlStyle& HtmlStyle() { return FHtmlStyle; }
    TPrintSettings& PrintSettings() { return FPrintSettings; }
    // The PDF file chosen for a printout on a desktop without a printer.
    const QString& PdfFile() const { return FPdfFile; }

private:
    void BuildControls();
    QWidget* BuildWelcomePage();
    QWidget* BuildSelectPage();
    QWidget* BuildFormatPage();
    QWidget* BuildHtmlPage();
    QWidget* BuildFontsPage();
    QWidget* BuildCssPage();
    QWidget* BuildTextPage();
    QWidget* BuildCsvPage();
    QWidget* BuildPrintPage();
    QWidget* BuildFinishPage();
    QWidget* FileRow(QWidget* page, const char* label, const char* edit, const char* browse, QLineEdit*& field,
                     TExportFormat format);
    void AddFontRow(QWidget* page, QGridLayout* grid, int row, const char* label, const char* fontButton,
                    const char* colorButton, THtmlFont& font, QLabel*& sample);

    void ShowPage(int page);
    void UpdateControls();
    void UpdateSamples();
    int NextPageOf(int page) const;
    bool CheckPage(int page);
    bool CheckOutputFile(QLineEdit* field);
    bool ChoosePdfFile();
    void Refuse(const QString& key, QWidget* focus = nullptr);
    QString Text(const char* key) const;
    TExportFormat ChosenFormat() const;
    QLineEdit* OutputField() const;
    QString OutputFile() const;
    bool UsesPrinter() const;
    void Browse(QLineEdit* field, TExportFormat format);
    void ChangeFont(THtmlFont& font);
    void ChangeColor(std::uint32_t& color);
    void ChangePrintFont();
    void SetupPrinter();
    void LeaveMargin(QLineEdit* field);

    TExportWizardContext& FContext;
    std::unique_ptr<TExportSelection> FSelection;
    TExportSelectionModel* FModel = nullptr;
    std::unique_ptr<QPrinter> FPrinter;
    THtmlStyle FHtmlStyle;
    TPrintSettings FPrintSettings;
    QString FPdfFile;
    QList<int> FHistory;

    QStackedWidget* FPages = nullptr;
    QLabel* FTitle = nullptr;
    QPushButton* FBack = nullptr;
    QPushButton* FNext = nullptr;
    QPushButton* FFinish = nullptr;
    QPushButton* FCancel = nullptr;

    QTreeView* FTree = nullptr;
    QRadioButton* FHtml = nullptr;
    QRadioButton* FTxt = nullptr;
    QRadioButton* FCsv = nullptr;
    QRadioButton* FPrint = nullptr;
    QLineEdit* FHtmlFile = nullptr;
    QRadioButton* FFontsManual = nullptr;
    QRadioButton* FCssChoice = nullptr;
    QLabel* FBackgroundSample = nullptr;
    QLabel* FGroupSample = nullptr;
    QLabel* FFolderSample = nullptr;
    QLabel* FRecordSample = nullptr;
    QLabel* FExpiredSample = nullptr;
    QLineEdit* FCssFile = nullptr;
    QLineEdit* FTxtFile = nullptr;
    QRadioButton* FWindows = nullptr;
    QRadioButton* FUnix = nullptr;
    QRadioButton* FMac = nullptr;
    QLineEdit* FCsvFile = nullptr;
    QRadioButton* FSemicolon = nullptr;
    QRadioButton* FComma = nullptr;
    QRadioButton* FDot = nullptr;
    QLabel* FPrinterName = nullptr;
    QPushButton* FPrinterSetup = nullptr;
    QLabel* FPrintFontName = nullptr;
    QLineEdit* FTopMargin = nullptr;
    QLineEdit* FLeftMargin = nullptr;
    QLineEdit* FRightMargin = nullptr;
    QLineEdit* FBottomMargin = nullptr;
    QLabel* FFinishText = nullptr;
    QCheckBox* FOpenFile = nullptr;
};

// Runs the wizard modally.
void RunExportAndPrintWizard(TExportWizardContext& context, QWidget* parent = nullptr);

} // namespace kv
