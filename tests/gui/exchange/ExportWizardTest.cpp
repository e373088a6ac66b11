/*
 * Tests the export and print wizard over the main-window fixture's sample account: page order by
 * format, refusals for nothing selected, bad paths, kept files and missing CSS, opening from the
 * main window behind the master password, CSV and PDF output written with owner-only permissions,
 * and translated texts. SetUp opens the window and scripts QXDialogs, so ScriptAnswer answers
 * questions and TakeShown collects what was shown; ScriptPath answers file choosers. MakeWizard
 * builds the context the wizard reads: tree, account "Home", documents folder, store key, platform
 * and fixed time.
 */
#include "core/commands/MainCommands.h"
#include "core/session/AccountSession.h"
#include "gui/exchange/ExportAndPrintWizard.h"
#include "gui/exchange/ExportSelectionModel.h"
#include "gui/main/MainActions.h"
#include "gui/main/MainWindowFixture.h"

#include <QCheckBox>
#include <QDir>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTreeView>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

using namespace kv;
using kvtest::Child;

// Yields an empty array when the file cannot be opened, so a missing file compares as empty.
QByteArray ReadAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Does nothing if the file cannot be opened.
void WriteAll(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        file.write(bytes);
}

// The wizard over the sample account of the main window tests.
class ExportWizardTest : public kvtest::TMainWindowFixture {
protected:
    void SetUp() override {
        OpenWindow();
        // Questions must be scripted before any test can click through the wizard.
        kv::QXDialogs::SetScripted(true);
        kv::QXFileDialogs::ResetScript();
    }

    std::unique_ptr<TfrmExportAndPrintWizard> MakeWizard() {
        // The context sits in a fixture member so it lives at least as long as the wizard built
        // from it.
        FWizardContext = std::make_unique<TExportWizardContext>(
            TExportWizardContext{FWindow->Tree(), QStringLiteral("Home"), FFolders.Documents,
                                 FWindow->AccountSession().StoreKey(), &FPlatform, kNow, [] { return false; }});
        auto wizard = std::make_unique<TfrmExportAndPrintWizard>(*FWizardContext, FWindow.get());
        wizard->show();
        return wizard;
    }

    static void Choose(TfrmExportAndPrintWizard& wizard, const char* radio) {
        Child<QRadioButton>(wizard, radio)->setChecked(true);
    }

    // Returns only the permission bits, or 0 when stat fails; 0600 means the owner can read and
    // write and no one else can.
    static mode_t Mode(const QString& path) {
        struct stat info {};
        return stat(QFile::encodeName(path).constData(), &info) == 0 ? info.st_mode & 0777 : 0;
    }

    std::unique_ptr<TExportWizardContext> FWizardContext;
};

TEST_F(ExportWizardTest, PagesFollowTheFormatAndRefuseWhatCannotBeWritten) {
    auto wizard = MakeWizard();
    EXPECT_EQ(wizard->CurrentPage(), epWelcome);
    ASSERT_TRUE(wizard->Next());
    // The trash is not offered; every item starts ticked and expanded.
    TExportSelection& selection = wizard->Selection();
    // The trash record N.Gone is absent from the selection: IndexOf gives -1.
    EXPECT_EQ(selection.IndexOf(N.Gone), -1);
    EXPECT_EQ(selection.TickedCount(), selection.Count());
    QTreeView* tree = wizard->SelectionTree();
    auto* model = static_cast<TExportSelectionModel*>(tree->model());
    EXPECT_TRUE(tree->isExpanded(model->IndexOfItem(selection.IndexOf(N.Shops))));
    // Clearing a folder clears what lies in it.
    model->setData(model->IndexOfItem(selection.IndexOf(N.Shops)), Qt::Unchecked, Qt::CheckStateRole);
    EXPECT_EQ(model->data(model->IndexOfItem(selection.IndexOf(N.Shop)), Qt::CheckStateRole).toInt(), Qt::Unchecked);

    Child<QPushButton>(*wizard, "btnNone")->click();
    // With nothing ticked, Next refuses and shows exactly one message.
    EXPECT_FALSE(wizard->Next());
    const QList<QXDialogs::TShownDialog> shown = QXDialogs::TakeShown();
    ASSERT_EQ(shown.size(), 1);
    EXPECT_EQ(shown[0].Text, GetText(QStringLiteral("Global"), QStringLiteral("msgNothingSelect")));
    Child<QPushButton>(*wizard, "btnAll")->click();
    ASSERT_TRUE(wizard->Next());
    EXPECT_EQ(wizard->CurrentPage(), epFormat);
    EXPECT_TRUE(Child<QRadioButton>(*wizard, "rbHTML")->isChecked());

    // HTML: the proposed file, then the font page; with a style sheet the CSS page, whose file
    // must exist.
    ASSERT_TRUE(wizard->Next());
    EXPECT_EQ(wizard->CurrentPage(), epHtml);
    auto* html = Child<QLineEdit>(*wizard, "edtHtmlFile");
    // The proposed name is built from the documents folder and the account name.
    EXPECT_EQ(html->text(), FFolders.Documents + QStringLiteral("Korvane export (Home).html"));
    html->setText(QStringLiteral("not/absolute.html"));
    EXPECT_FALSE(wizard->Next());
    EXPECT_EQ(QXDialogs::TakeShown().value(0).Text,
              GetText(QStringLiteral("Global"), QStringLiteral("msgInvalidPath")));
    html->setText(FDir.filePath(QStringLiteral("page.html")));
    WriteAll(html->text(), "old");
    // The target already exists, so leaving the page asks whether to replace it; "no" keeps the
    // wizard on this page.
    QXDialogs::ScriptAnswer(false); // keep the existing file
    EXPECT_FALSE(wizard->Next());
    QXDialogs::ScriptAnswer(true);
    ASSERT_TRUE(wizard->Next());
    EXPECT_EQ(wizard->CurrentPage(), epFonts);
    wizard->Back();
    Choose(*wizard, "rbCssFile");
    // page.html still exists, so the replace question is asked again on the way to the CSS page.
    QXDialogs::ScriptAnswer(true); // the file exists: replace it
    ASSERT_TRUE(wizard->Next());
    EXPECT_EQ(wizard->CurrentPage(), epCss);
    Child<QLineEdit>(*wizard, "edtCssFile")->setText(FDir.filePath(QStringLiteral("missing.css")));
    EXPECT_FALSE(wizard->Next());
    // last() is used because the replace questions asked since the previous TakeShown come before
    // this message.
    EXPECT_EQ(QXDialogs::TakeShown().last().Text, GetText(QStringLiteral("Global"), QStringLiteral("msgInvalidFile")));

    // Back to the format: each format has its own page.
    while (wizard->CurrentPage() != epFormat)
        wizard->Back();
    const struct {
        const char* Radio;
        int Page;
    } formats[] = {{"rbTXT", epText}, {"rbCSV", epCsv}, {"rbPrint", epPrint}};
    for (const auto& f : formats) {
        Choose(*wizard, f.Radio);
        ASSERT_TRUE(wizard->Next());
        EXPECT_EQ(wizard->CurrentPage(), f.Page) << f.Radio;
        wizard->Back();
    }
}

// The ampShowEPW flag makes the main-window action ask for the master password before the wizard
// opens. The scripted answer gets past that prompt, and the WhileModal handler then goes welcome,
// selection, format, CSV file with comma, and finish.
TEST_F(ExportWizardTest, CsvFromTheMainWindowAfterTheMasterPassword) {
    TAmpFlags flags{};
    flags[ampShowEPW] = true;
    FWindow->Tree().SetAmpFlags(flags);
    const QString path = FDir.filePath(QStringLiteral("Home.csv"));
    bool finished = false;
    // poll must stay alive until the modal wizard has been handled.
    auto poll = kvtest::WhileModal<TfrmExportAndPrintWizard>([&](TfrmExportAndPrintWizard* wizard) {
        wizard->Next();
        wizard->Next();
        Child<QRadioButton>(*wizard, "rbCSV")->setChecked(true);
        wizard->Next();
        Child<QLineEdit>(*wizard, "edtCsvFile")->setText(path);
        Child<QRadioButton>(*wizard, "rbComma")->setChecked(true);
        wizard->Next();
        finished = wizard->Finish();
        return true;
    });
    QXDialogs::ScriptAnswer(true, QStringLiteral("master"));
    FWindow->Actions().Action(mcExportAndPrintWizard)->trigger();
    // Waits until Finish has run and no modal window is left open.
    ASSERT_TRUE(QTest::qWaitFor([&] { return finished && !QApplication::activeModalWidget(); }, 5000));
    const QList<QXDialogs::TShownDialog> shown = QXDialogs::TakeShown();
    ASSERT_FALSE(shown.isEmpty());
    // The first dialog shown was the password prompt.
    EXPECT_EQ(shown[0].Kind, QXDialogs::TDialogKind::dkPassword);

    const QByteArray csv = ReadAll(path);
    EXPECT_TRUE(csv.contains("Fields,\"joe\",\"p4ss word\",")) << csv.left(800).toStdString();
    // The attached file's content travels with it.
    EXPECT_TRUE(csv.contains(",\"" + QByteArray("PDF-CONTENT").toBase64() + "\"\r\n"));
    EXPECT_EQ(Mode(path), 0600u);
    // With the open-file option left at its default, the platform is asked to open exactly the
    // written CSV.
    EXPECT_EQ(FPlatform.OpenedPaths, QStringList{path});
}

// With a wrong master password, the wizard's handler must never run; the 300 ms wait gives a
// wrongly opened wizard time to show.
TEST_F(ExportWizardTest, WrongMasterPasswordKeepsTheWizardClosed) {
    TAmpFlags flags{};
    flags[ampShowEPW] = true;
    FWindow->Tree().SetAmpFlags(flags);
    bool opened = false;
    auto poll = kvtest::WhileModal<TfrmExportAndPrintWizard>([&](TfrmExportAndPrintWizard* wizard) {
        opened = true;
        wizard->reject();
        return true;
    });
    QXDialogs::ScriptAnswer(true, QStringLiteral("wrong"));
    FWindow->Actions().Action(mcExportAndPrintWizard)->trigger();
    QTest::qWait(300);
    EXPECT_FALSE(opened);
}

TEST_F(ExportWizardTest, PrintsIntoAPdfFileWithoutAPrinter) {
    auto wizard = MakeWizard();
    wizard->Next();
    wizard->Next();
    Choose(*wizard, "rbPrint");
    ASSERT_TRUE(wizard->Next());
    // Margins out of range go to their bounds when the page is left.
    Child<QLineEdit>(*wizard, "edtTopMargin")->setText(QStringLiteral("70"));
    Child<QLineEdit>(*wizard, "edtLeftMargin")->clear();
    const QString pdf = FDir.filePath(QStringLiteral("printout.pdf"));
    // Leaving the print page asks for the PDF path, which this scripted answer supplies.
    QXFileDialogs::ScriptPath(pdf);
    ASSERT_TRUE(wizard->Next());
    EXPECT_EQ(wizard->PrintSettings().Margins.Top, 50);
    EXPECT_EQ(wizard->PrintSettings().Margins.Left, 4);
    EXPECT_EQ(wizard->PdfFile(), pdf);
    Child<QCheckBox>(*wizard, "chkOpenFile")->setChecked(false);
    ASSERT_TRUE(wizard->Finish());
    EXPECT_TRUE(QXDialogs::TakeShown().isEmpty()) << "no printer is no refusal";
    EXPECT_EQ(Mode(pdf), 0600u);
    EXPECT_TRUE(FPlatform.OpenedPaths.isEmpty());

    // The printout is a real PDF: its text holds the records and a page renders.
    QProcess text;
    // pdftotext writes the text to standard output because of "-".
    text.start(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")});
    ASSERT_TRUE(text.waitForFinished(20000));
    const QString content = QString::fromUtf8(text.readAllStandardOutput());
    EXPECT_TRUE(content.contains(QStringLiteral("Account: Home"))) << content.toStdString();
    EXPECT_TRUE(content.contains(QStringLiteral("Password: p4ss word")));
    // The trash record must not be printed.
    EXPECT_FALSE(content.contains(QStringLiteral("Gone")));
    // KV_SCREENSHOT names a folder to keep the picture in; otherwise it goes into the test folder.
    const QString picture = qEnvironmentVariableIsSet("KV_SCREENSHOT")
                                ? qEnvironmentVariable("KV_SCREENSHOT") + QStringLiteral("/export-print")
                                : FDir.filePath(QStringLiteral("page"));
    QProcess render;
    // -singlefile makes pdftoppm write picture plus ".png"; a file over 1000 bytes shows that a
    // page really rendered.
    render.start(QStringLiteral("pdftoppm"), {QStringLiteral("-png"), QStringLiteral("-r"), QStringLiteral("60"),
                                              QStringLiteral("-singlefile"), pdf, picture});
    ASSERT_TRUE(render.waitForFinished(20000));
    EXPECT_EQ(render.exitCode(), 0);
    EXPECT_GT(QFileInfo(picture + QStringLiteral(".png")).size(), 1000);
}

TEST_F(ExportWizardTest, PagesInBothLanguages) {
    // Each language's wizard is compared against its own .lng file entries and photographed page
    // by page.
    for (const QString& file : {QStringLiteral("eng.lng"), QStringLiteral("deu.lng")}) {
        Language()->SetCurrentLanguage(file);
        auto wizard = MakeWizard();
        const QString language = file.left(3);
        EXPECT_EQ(wizard->windowTitle(), Language()->ReadFromFile(file, QStringLiteral("frmExportAndPrintWizard"),
                                                                  QStringLiteral("strFormCaption")));
        for (const char* name :
             {"btnAll", "rbFontsManual", "grpLineEnd", "grpDelimiter", "btnPrinterSetup", "chkOpenFile"})
            EXPECT_EQ(kvtest::ShownText(*wizard, QLatin1String(name)),
                      Language()->ReadFromFile(file, QStringLiteral("frmExportAndPrintWizard"), QLatin1String(name)))
                << name;
        const struct {
            const char* Radio;
            const char* Name;
        } routes[] = {{"rbHTML", "html"}, {"rbTXT", "txt"}, {"rbCSV", "csv"}, {"rbPrint", "print"}};
        kvtest::SaveScreenshot(wizard.get(), QStringLiteral("export-%1-welcome").arg(language));
        wizard->Next();
        kvtest::SaveScreenshot(wizard.get(), QStringLiteral("export-%1-select").arg(language));
        wizard->Next();
        kvtest::SaveScreenshot(wizard.get(), QStringLiteral("export-%1-format").arg(language));
        for (const auto& route : routes) {
            Choose(*wizard, route.Radio);
            // The print route asks for a PDF path when Next leaves its page, so a scripted path is
            // set before every route.
            QXFileDialogs::ScriptPath(FDir.filePath(QStringLiteral("p.pdf")));
            wizard->Next();
            kvtest::SaveScreenshot(wizard.get(),
                                   QStringLiteral("export-%1-%2").arg(language, QLatin1String(route.Name)));
            wizard->Back();
        }
        // Setting an HTML target lets Next pass through the HTML page and the fonts page to the
        // finish page.
        Choose(*wizard, "rbHTML");
        Child<QLineEdit>(*wizard, "edtHtmlFile")->setText(FDir.filePath(QStringLiteral("p.html")));
        wizard->Next();
        wizard->Next();
        kvtest::SaveScreenshot(wizard.get(), QStringLiteral("export-%1-fonts").arg(language));
        wizard->Next();
        EXPECT_EQ(wizard->CurrentPage(), epFinish);
        kvtest::SaveScreenshot(wizard.get(), QStringLiteral("export-%1-finish").arg(language));
    }
    // Puts the language back to English at the end.
    Language()->SetCurrentLanguage(QStringLiteral("eng.lng"));
}

} // namespace
