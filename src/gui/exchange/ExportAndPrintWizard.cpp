/*
 * Runs the export and print wizard. The constructor builds the tick selection over the tree and
 * its model, then the pages. Next checks the current page with CheckPage, pushes it onto FHistory
 * and shows the page NextPageOf picks from the chosen format, so Back retraces the exact path
 * taken. Finish writes HTML, text or CSV through WriteExportFile, or prints to a printer or a PDF
 * file. It reports progress through TExportProgress and opens the attachment store only if a CSV
 * export asks for an attached file.
 */
#include "gui/exchange/ExportAndPrintWizard.h"

#include "core/exchange/ExportTexts.h"
#include "core/settings/Language.h"
#include "gui/exchange/ExportSelectionModel.h"
#include "gui/widgets/QXDialogs.h"
#include "gui/widgets/QXFileDialogs.h"
#include "gui/widgets/TranslateForm.h"
#include "platform/Platform.h"

#include <QApplication>
#include <QCheckBox>
#include <QColorDialog>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QFontDatabase>
#include <QFontDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QProgressDialog>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QTreeView>

#include <algorithm>

namespace kv {
namespace {

const QString kSection = QLatin1String(kExportSection);
// Above these numbers the wizard says it is busy: items of the account while the selection tree
// is built, selected items while a file is written.
constexpr int kCreatingTreeNote = 100;
// With 70 ticked items no progress window is made, only event processing; with 71 a window
// appears.
constexpr int kWritingNote = 70;
// The progress window is updated at most this often.
constexpr int kProgressIntervalMs = 50;
// The font page's samples are drawn at most this large.
constexpr int kSampleMaxSize = 11;

QFont ToQFont(const THtmlFont& font) {
    QFont result(font.Family);
    result.setPointSize(font.Size);
    result.setBold(font.Bold);
    result.setItalic(font.Italic);
    result.setUnderline(font.Underline);
    result.setStrikeOut(font.StrikeOut);
    return result;
}

void FromQFont(const QFont& font, THtmlFont& result) {
    result.Family = font.family();
    // Sizes outside the HTML limits are clamped, so an oversized choice is stored as
    // kHtmlFontMaxSize.
    result.Size = std::clamp(font.pointSize(), kHtmlFontMinSize, kHtmlFontMaxSize);
    result.Bold = font.bold();
    result.Italic = font.italic();
    result.Underline = font.underline();
    result.StrikeOut = font.strikeOut();
}

// Gives text such as "family 10, bold, italic"; underline and strike-out are not named.
QString FontDescription(const QFont& font) {
    QString text = font.family() + QLatin1Char(' ') + QString::number(font.pointSize());
    if (font.bold())
        text += QStringLiteral(", bold");
    if (font.italic())
        text += QStringLiteral(", italic");
    return text;
}

// The progress window of a long export; without one (few items) the user interface still
// processes its events now and then.
class TExportProgress {
public:
    // The window is window-modal with a zero minimum duration, so it shows at once instead of
    // after Qt's delay.
    TExportProgress(int selected, const QString& text, const QString& cancel, QWidget* parent) {
        if (selected > kWritingNote) {
            FDialog = std::make_unique<QProgressDialog>(text, cancel, 0, selected, parent);
            FDialog->setWindowModality(Qt::WindowModal);
            FDialog->setMinimumDuration(0);
            FDialog->setValue(0);
        }
        FClock.start();
    }
    // Returns false only when the user cancelled the progress window. Calls closer than 50 ms
    // apart are skipped, except the final one (done == total), so the last state always reaches
    // the window.
    bool operator()(int done, int total) {
        if (FClock.elapsed() < kProgressIntervalMs && done < total)
            return true;
        FClock.restart();
        if (!FDialog) {
            QApplication::processEvents();
            return true;
        }
        // The maximum is reset on each call because the caller's total can differ from the ticked
        // count given to the constructor.
        FDialog->setMaximum(total);
        FDialog->setValue(done);
        QApplication::processEvents();
        return !FDialog->wasCanceled();
    }

private:
    std::unique_ptr<QProgressDialog> FDialog;
    QElapsedTimer FClock;
};

} // namespace

TfrmExportAndPrintWizard::TfrmExportAndPrintWizard(TExportWizardContext& context, QWidget* parent)
    : QDialog(parent), FContext(context) {
    setObjectName(kSection);
    setWindowTitle(QStringLiteral("Export and Print Wizard"));
    {
        // A wait note is shown only for trees of more than 100 nodes; it closes at the end of this
        // block, before the pages are built.
        std::unique_ptr<QXDialogs::TWaitWindow> wait;
        if (context.Tree.NodeCount() > kCreatingTreeNote)
            wait = QXDialogs::ShowWait(Text("msgCreatingTree"), parent);
        FSelection = std::make_unique<TExportSelection>(context.Tree);
        FModel = new TExportSelectionModel(context.Tree, *FSelection, context.Now, this);
    }
    // Printing starts with the system's fixed-pitch font at 10 points.
    FPrintSettings.Font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    FPrintSettings.Font.setPointSize(10);
    BuildControls();
    TranslateForm(this);
    UpdateSamples();
    resize(620, 460);
    ShowPage(epWelcome);
}

TfrmExportAndPrintWizard::~TfrmExportAndPrintWizard() = default;

QString TfrmExportAndPrintWizard::Text(const char* key) const {
    return ExportText(*Language(), QLatin1String(key));
}

int TfrmExportAndPrintWizard::CurrentPage() const {
    return FPages->currentIndex();
}

// HTML is the fallback when none of the other three format buttons is checked.
TExportFormat TfrmExportAndPrintWizard::ChosenFormat() const {
    if (FTxt->isChecked())
        return efText;
    if (FCsv->isChecked())
        return efCsv;
    if (FPrint->isChecked())
        return efPrint;
    return efHtml;
}

// Null for print; OutputFile handles print before calling this, so the null is never dereferenced
// there.
QLineEdit* TfrmExportAndPrintWizard::OutputField() const {
    switch (ChosenFormat()) {
    case efHtml:
        return FHtmlFile;
    case efText:
        return FTxtFile;
    case efCsv:
        return FCsvFile;
    case efPrint:
        break;
    }
    return nullptr;
}

QString TfrmExportAndPrintWizard::OutputFile() const {
    if (ChosenFormat() == efPrint)
        return UsesPrinter() ? QString() : FPdfFile;
    return OutputField()->text().trimmed();
}

bool TfrmExportAndPrintWizard::UsesPrinter() const {
    // A supplied check takes precedence over the system printer list.
    if (FContext.PrintersInstalled)
        return FContext.PrintersInstalled();
    return !QPrinterInfo::availablePrinterNames().isEmpty();
}

void TfrmExportAndPrintWizard::ShowPage(int page) {
    FPages->setCurrentIndex(page);
    // Indexed by page number, so the keys must stay in the order of TExportWizardPage.
    static const char* const keys[] = {"strWelcomeTitle", "strSelectTitle", "strFormatTitle", "strHtmlTitle",
                                       "strFontsTitle",   "strCssTitle",    "strTxtTitle",    "strCsvTitle",
                                       "strPrintTitle",   "strFinishTitle"};
    FTitle->setText(Text(keys[page]));
    if (page == epPrint) {
        const bool printer = UsesPrinter();
        // The printer object is made on the first visit to the print page and then kept, so
        // settings from SetupPrinter survive later visits.
        if (printer && !FPrinter)
            FPrinter = std::make_unique<QPrinter>(QPrinter::HighResolution);
        FPrinterName->setText(printer ? FPrinter->printerName() : Text("strPdfPrinter"));
        FPrinterSetup->setEnabled(printer);
    }
    if (page == epFinish) {
        const bool printer = ChosenFormat() == efPrint && UsesPrinter();
        FFinishText->setText(printer ? Text("strFinishPrint") : Text("strFinishFile").arg(OutputFile()));
        FOpenFile->setVisible(!printer);
    }
    UpdateControls();
    FNext->setFocus();
}

// The default button moves to Finish on the last page, so Enter finishes there and moves on
// elsewhere.
void TfrmExportAndPrintWizard::UpdateControls() {
    const int page = CurrentPage();
    FBack->setEnabled(!FHistory.isEmpty());
    FNext->setEnabled(page != epFinish);
    FFinish->setEnabled(page == epFinish);
    (page == epFinish ? FFinish : FNext)->setDefault(true);
    (page == epFinish ? FNext : FFinish)->setDefault(false);
}

void TfrmExportAndPrintWizard::UpdateSamples() {
    // A 24-point font is drawn at 11 points, but its description still says 24.
    const auto show = [](QLabel* sample, const THtmlFont& font, std::uint32_t background) {
        // The sample shows the family, style and colour; its size is told, not drawn, so a large
        // font does not outgrow the page.
        QFont shown = ToQFont(font);
        shown.setPointSize(std::min(font.Size, kSampleMaxSize));
        sample->setFont(shown);
        sample->setText(FontDescription(ToQFont(font)));
        sample->setStyleSheet(
            QStringLiteral("color: %1; background-color: %2;").arg(HtmlColor(font.Color), HtmlColor(background)));
    };
    show(FGroupSample, FHtmlStyle.Group, FHtmlStyle.Background);
    show(FFolderSample, FHtmlStyle.Folder, FHtmlStyle.Background);
    show(FRecordSample, FHtmlStyle.Record, FHtmlStyle.Background);
    show(FExpiredSample, FHtmlStyle.Expired, FHtmlStyle.Background);
    FBackgroundSample->setStyleSheet(QStringLiteral("background-color: %1;").arg(HtmlColor(FHtmlStyle.Background)));
    FPrintFontName->setText(FontDescription(FPrintSettings.Font));
}

// HTML leads to the style-sheet page or the font page. Each format's own page, the font page and
// the style-sheet page lead to the finish page.
int TfrmExportAndPrintWizard::NextPageOf(int page) const {
    switch (page) {
    case epWelcome:
        return epSelect;
    case epSelect:
        return epFormat;
    case epFormat:
        switch (ChosenFormat()) {
        case efHtml:
            return epHtml;
        case efText:
            return epText;
        case efCsv:
            return epCsv;
        case efPrint:
            return epPrint;
        }
        return epHtml;
    case epHtml:
        return FCssChoice->isChecked() ? epCss : epFonts;
    default:
        return epFinish;
    }
}

// A page enters the history only after its check passed, so Back never returns to a page that was
// refused.
bool TfrmExportAndPrintWizard::Next() {
    const int page = CurrentPage();
    if (page == epFinish || !CheckPage(page))
        return false;
    FHistory.append(page);
    ShowPage(NextPageOf(page));
    return true;
}

// ShowPage runs again for the page taken back, so the printer name and the finish text are
// refreshed.
void TfrmExportAndPrintWizard::Back() {
    if (!FHistory.isEmpty())
        ShowPage(FHistory.takeLast());
}

void TfrmExportAndPrintWizard::Refuse(const QString& key, QWidget* focus) {
    QXDialogs::Warning(ExportText(*Language(), key), this);
    if (focus)
        focus->setFocus();
}

bool TfrmExportAndPrintWizard::CheckPage(int page) {
    switch (page) {
    case epSelect:
        if (FSelection->TickedCount() == 0) {
            Refuse(QStringLiteral("msgNothingSelect"), FTree);
            return false;
        }
        return true;
    case epHtml:
        return CheckOutputFile(FHtmlFile);
    case epText:
        return CheckOutputFile(FTxtFile);
    case epCsv:
        return CheckOutputFile(FCsvFile);
    case epCss:
        if (!QFileInfo(FCssFile->text().trimmed()).isFile()) {
            Refuse(QStringLiteral("msgInvalidFile"), FCssFile);
            return false;
        }
        return true;
    case epPrint:
        // Margins are normalised even if the user never left their fields. The PDF chooser is
        // asked only without a printer; cancelling it keeps the wizard on the print page.
        for (QLineEdit* margin : {FTopMargin, FLeftMargin, FRightMargin, FBottomMargin})
            LeaveMargin(margin);
        // Without a printer the printout goes into a PDF file.
        return UsesPrinter() || ChoosePdfFile();
    default:
        return true;
    }
}

// Refuses a path IsValidExportPath rejects. An existing file needs the user's consent; declining
// keeps focus in the field.
bool TfrmExportAndPrintWizard::CheckOutputFile(QLineEdit* field) {
    const QString path = field->text().trimmed();
    if (!IsValidExportPath(path)) {
        Refuse(QStringLiteral("msgInvalidPath"), field);
        return false;
    }
    if (QFileInfo::exists(path) && !QXDialogs::Question(Text("msgFileExists"), this)) {
        field->setFocus();
        return false;
    }
    return true;
}

bool TfrmExportAndPrintWizard::ChoosePdfFile() {
    // On the first call the default export name plus ".pdf" is offered; later the earlier choice
    // is offered.
    const QString start =
        FPdfFile.isEmpty()
            ? DefaultExportFile(FContext.DocumentsFolder, FContext.AccountName, efPrint) + QStringLiteral(".pdf")
            : FPdfFile;
    const QString path = QXFileDialogs::SaveFile(this, Text("strPdfCaption"), start, Text("strPdfFilter"));
    if (path.isEmpty())
        return false;
    if (!IsValidExportPath(path)) {
        Refuse(QStringLiteral("msgInvalidPath"));
        return false;
    }
    // The file chooser itself asks before an existing file is replaced.
    FPdfFile = path;
    return true;
}

void TfrmExportAndPrintWizard::Browse(QLineEdit* field, TExportFormat format) {
    QString path;
    // efPrint marks the style-sheet field: it picks an existing file, starting in the folder of
    // the current text.
    if (format == efPrint) {
        path = QXFileDialogs::OpenFile(this, Text("strCssCaption"), QFileInfo(field->text()).absolutePath(),
                                       Text("strCssFilter"));
    } else {
        // Indexed by format, so these entries follow efHtml, efText, efCsv.
        static const char* const filters[] = {"strHtmlFilter", "strTxtFilter", "strCsvFilter"};
        path = QXFileDialogs::SaveFile(this, Text("strBrowseCaption"), field->text(), Text(filters[format]));
        // A name typed without a suffix gets the format's extension; a name with any suffix is
        // kept as it is.
        if (!path.isEmpty() && QFileInfo(path).suffix().isEmpty())
            path += ExportExtension(format);
    }
    if (!path.isEmpty())
        field->setText(path);
}

void TfrmExportAndPrintWizard::ChangeFont(THtmlFont& font) {
    bool ok = false;
    const QFont chosen = QFontDialog::getFont(&ok, ToQFont(font), this);
    if (!ok)
        return;
    FromQFont(chosen, font);
    UpdateSamples();
}

void TfrmExportAndPrintWizard::ChangeColor(std::uint32_t& color) {
    const QColor chosen = QColorDialog::getColor(QColor::fromRgb(color), this);
    if (!chosen.isValid())
        return;
    // The alpha byte is dropped, keeping 0xRRGGBB.
    color = chosen.rgb() & 0xFFFFFFu;
    UpdateSamples();
}

void TfrmExportAndPrintWizard::ChangePrintFont() {
    bool ok = false;
    QFont chosen = QFontDialog::getFont(&ok, FPrintSettings.Font, this);
    if (!ok)
        return;
    // The print font size is clamped to the print limits before it is stored.
    chosen.setPointSize(std::clamp(chosen.pointSize(), kPrintFontMinSize, kPrintFontMaxSize));
    FPrintSettings.Font = chosen;
    UpdateSamples();
}

void TfrmExportAndPrintWizard::SetupPrinter() {
    // No printer object exists until the print page has been shown with a printer installed.
    if (!FPrinter)
        return;
    QPrintDialog dialog(FPrinter.get(), this);
    if (dialog.exec() == QDialog::Accepted)
        FPrinterName->setText(FPrinter->printerName());
}

void TfrmExportAndPrintWizard::LeaveMargin(QLineEdit* field) {
    // The field is rewritten with the clamped number, so text and settings stay equal.
    const int value = ClampMargin(field->text());
    field->setText(QString::number(value));
    TPrintMargins& margins = FPrintSettings.Margins;
    if (field == FTopMargin)
        margins.Top = value;
    else if (field == FLeftMargin)
        margins.Left = value;
    else if (field == FRightMargin)
        margins.Right = value;
    else if (field == FBottomMargin)
        margins.Bottom = value;
}

bool TfrmExportAndPrintWizard::Finish() {
    if (CurrentPage() != epFinish)
        return false;
    const TExportFormat format = ChosenFormat();
    // The attachment store is opened once, and only when a CSV file carries attached files.
    std::unique_ptr<TAttachmentBatch> attachments;
    // The selection count decides whether a progress window appears; the callback below forwards
    // to it.
    TExportProgress progress(FSelection->TickedCount(), Text("msgFinishingWizardWork"),
                             GetText(QStringLiteral("Global"), QStringLiteral("strCancel")), this);
    TExportSource source{FContext.Tree,
                         *FSelection,
                         FContext.AccountName,
                         LoadExportTexts(*Language()),
                         FContext.Now,
                         QLocale(),
                         {},
                         [&progress](int done, int total) { return progress(done, total); }};
    // Captures the local batch by reference; it is created on the first attachment request and
    // reused for the rest of the export.
    source.AttachmentContent = [&](const QByteArray& fileName, const QByteArray& id, bool& found) {
        if (!attachments)
            attachments = std::make_unique<TAttachmentBatch>(FContext.Tree.Attachments(), FContext.StoreKey);
        return attachments->Find(fileName, id, found);
    };

    QString error;
    bool written = false;
    try {
        if (format != efPrint) {
            TExportFileJob job;
            job.Format = format;
            job.Path = OutputFile();
            job.Html = FHtmlStyle;
            // The style sheet is read at finish time. If it can no longer be opened, the wizard
            // refuses and stays open.
            if (format == efHtml && FCssChoice->isChecked()) {
                QFile css(FCssFile->text().trimmed());
                if (!css.open(QIODevice::ReadOnly)) {
                    Refuse(QStringLiteral("msgInvalidFile"));
                    return false;
                }
                job.Html.UseCss = true;
                job.Html.Css = css.readAll();
            }
            // Windows line ends and the semicolon delimiter apply when neither other button is
            // checked.
            job.LineEnd = FUnix->isChecked() ? leUnix : FMac->isChecked() ? leMac : leWindows;
            job.Delimiter = FComma->isChecked() ? ',' : FDot->isChecked() ? '.' : ';';
            const TExportResult result = WriteExportFile(source, job, &error);
            // A cancelled export returns quietly, without an error dialog.
            if (result == erCancelled)
                return false;
            written = result == erWritten;
        } else if (UsesPrinter()) {
            written = PrintExport(*FPrinter, source, FPrintSettings);
            // A failed printout returns without an error dialog.
            if (!written)
                return false;
        } else {
            written = PrintExportToPdf(FPdfFile, source, FPrintSettings, &error);
        }
    } catch (const std::exception& e) {
        // An exception's message becomes the error shown below.
        error = QString::fromUtf8(e.what());
    }
    if (!written) {
        QXDialogs::Error(error, this);
        return false;
    }
    const QString file = OutputFile();
    // Only a written file is opened, never a printout. A null platform counts as a failure and
    // shows the "can't open" message.
    if (!file.isEmpty() && FOpenFile->isChecked() && !(FContext.Platform && FContext.Platform->OpenPath(file)))
        QXDialogs::Error(Text("msgCantOpen") + QLatin1Char(' ') + file, this);
    accept();
    return true;
}

// The wizard lives on the stack for the duration of the modal loop.
void RunExportAndPrintWizard(TExportWizardContext& context, QWidget* parent) {
    TfrmExportAndPrintWizard wizard(context, parent);
    wizard.exec();
}

} // namespace kv
