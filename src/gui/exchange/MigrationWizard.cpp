/*
 * Runs a four-page import wizard: source, preview, progress and report. Next reads the chosen
 * export file, parses it into FSource, plans the import into FPlan and shows the plan with its
 * losses. Import applies that plan to the context's tree, updating the progress bar from a
 * callback, and then shows the result. FSource is dropped after every import attempt, so Import
 * needs a fresh Next. The page indices follow the order the pages are added to FPages.
 */
#include "gui/exchange/MigrationWizard.h"

#include "core/exchange/MigrationTexts.h"
#include "core/settings/Language.h"
#include "core/util/SecureMemory.h"
#include "gui/widgets/QXDialogs.h"
#include "gui/widgets/QXFileDialogs.h"
#include "gui/widgets/TranslateForm.h"

#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QFont>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace kv {
namespace {

// The formats in the order the list offers them, with their language keys.
constexpr const char* kFormatKeys[kMigrationFormatCount] = {
    "strFormatKeePassCsv",    "strFormatKeePassXml", "strFormatBitwardenCsv",
    "strFormatBitwardenJson", "strFormatFirefoxCsv", "strFormatChromiumCsv",
};

QLabel* WrappedLabel(const QString& name, QWidget* parent) {
    auto* label = new QLabel(parent);
    label->setObjectName(name);
    label->setWordWrap(true);
    return label;
}

} // namespace

TfrmMigrationWizard::TfrmMigrationWizard(TMigrationWizardContext& context, QWidget* parent)
    : QDialog(parent), FContext(context), FNames(MigrationNames()) {
    setObjectName(QLatin1String(kMigrationSection));
    FTitle = new QLabel(this);
    QFont bold = FTitle->font();
    bold.setBold(true);
    // The title is bold and 1.2 times the normal size.
    bold.setPointSizeF(bold.pointSizeF() * 1.2);
    FTitle->setFont(bold);
    FPages = new QStackedWidget(this);

    auto* source = new QWidget(FPages);
    auto* lblFormat = new QLabel(source);
    lblFormat->setObjectName(QStringLiteral("lblFormat"));
    cbbFormat = new QComboBox(source);
    cbbFormat->setObjectName(QStringLiteral("cbbFormat"));
    for (const char* key : kFormatKeys)
        cbbFormat->addItem(Text(key));
    lblFormat->setBuddy(cbbFormat);
    auto* lblFile = new QLabel(source);
    lblFile->setObjectName(QStringLiteral("lblFile"));
    edtFile = new QLineEdit(source);
    edtFile->setObjectName(QStringLiteral("edtFile"));
    lblFile->setBuddy(edtFile);
    auto* btnBrowse = new QPushButton(source);
    btnBrowse->setObjectName(QStringLiteral("btnBrowse"));
    auto* fileRow = new QHBoxLayout;
    fileRow->addWidget(edtFile, 1);
    fileRow->addWidget(btnBrowse);
    auto* sourceLayout = new QVBoxLayout(source);
    sourceLayout->addWidget(WrappedLabel(QStringLiteral("lblSource"), source));
    sourceLayout->addSpacing(8);
    sourceLayout->addWidget(lblFormat);
    sourceLayout->addWidget(cbbFormat);
    sourceLayout->addWidget(lblFile);
    sourceLayout->addLayout(fileRow);
    sourceLayout->addStretch(1);
    // Source is the first page added, at index 0. Preview, progress and report follow, in the
    // order the mw page constants and kTitles use.
    FPages->addWidget(source);

    auto* preview = new QWidget(FPages);
    lblPreview = WrappedLabel(QStringLiteral("lblPreview"), preview);
    lvwLosses = new QListWidget(preview);
    lvwLosses->setObjectName(QStringLiteral("lvwLosses"));
    auto* previewLayout = new QVBoxLayout(preview);
    previewLayout->addWidget(lblPreview);
    previewLayout->addWidget(lvwLosses, 1);
    FPages->addWidget(preview);

    auto* progress = new QWidget(FPages);
    auto* lblProgress = WrappedLabel(QStringLiteral("lblProgress"), progress);
    lblProgress->setText(Text("strProgress"));
    pbProgress = new QProgressBar(progress);
    pbProgress->setObjectName(QStringLiteral("pbProgress"));
    auto* progressLayout = new QVBoxLayout(progress);
    progressLayout->addWidget(lblProgress);
    progressLayout->addWidget(pbProgress);
    progressLayout->addStretch(1);
    FPages->addWidget(progress);

    auto* report = new QWidget(FPages);
    lblReport = WrappedLabel(QStringLiteral("lblReport"), report);
    lvwReport = new QListWidget(report);
    lvwReport->setObjectName(QStringLiteral("lvwReport"));
    auto* reportLayout = new QVBoxLayout(report);
    reportLayout->addWidget(lblReport);
    reportLayout->addWidget(lvwReport, 1);
    FPages->addWidget(report);

    // Creates each button into the member given by reference and sets its object name. The texts
    // are filled in by TranslateForm.
    const auto button = [this](QPushButton*& target, const char* name) {
        target = new QPushButton(this);
        target->setObjectName(QLatin1String(name));
    };
    button(btnBack, "btnBack");
    button(btnNext, "btnNext");
    button(btnImport, "btnImport");
    button(btnCancel, "btnCancel");
    button(btnClose, "btnClose");
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    for (QPushButton* b : {btnBack, btnNext, btnImport, btnCancel, btnClose})
        buttons->addWidget(b);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(FTitle);
    layout->addWidget(FPages, 1);
    layout->addLayout(buttons);

    connect(btnBrowse, &QPushButton::clicked, this, &TfrmMigrationWizard::Browse);
    connect(btnNext, &QPushButton::clicked, this, [this] { Next(); });
    connect(btnBack, &QPushButton::clicked, this, &TfrmMigrationWizard::Back);
    connect(btnImport, &QPushButton::clicked, this, [this] { Import(); });
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(btnClose, &QPushButton::clicked, this, &QDialog::accept);
    TranslateForm(this);
    resize(640, 440);
    // The wizard always opens on the source page.
    ShowPage(mwSource);
}

TfrmMigrationWizard::~TfrmMigrationWizard() = default;

QString TfrmMigrationWizard::Text(const char* key) const {
    return GetText(QLatin1String(kMigrationSection), QLatin1String(key));
}

int TfrmMigrationWizard::CurrentPage() const {
    return FPages->currentIndex();
}

void TfrmMigrationWizard::ShowPage(int page) {
    // The titles are indexed by page, so this array follows the page order.
    static const char* const kTitles[] = {"strSourceTitle", "strPreviewTitle", "strProgressTitle", "strReportTitle"};
    FPages->setCurrentIndex(page);
    FTitle->setText(Text(kTitles[page]));
    // Back shows only on the preview page, Next only on source, Import only on preview and Close
    // only on report. Cancel shows everywhere except the report page and is disabled while the
    // import runs.
    btnBack->setVisible(page == mwPreview);
    btnNext->setVisible(page == mwSource);
    btnImport->setVisible(page == mwPreview);
    btnCancel->setVisible(page != mwReport);
    btnCancel->setEnabled(page != mwProgress);
    btnClose->setVisible(page == mwReport);
    (page == mwSource ? btnNext : page == mwPreview ? btnImport : btnClose)->setDefault(true);
}

void TfrmMigrationWizard::SetSource(TMigrationFormat format, const QString& file) {
    // The format is used as the combo index, the same mapping that Next casts back.
    cbbFormat->setCurrentIndex(format);
    edtFile->setText(file);
}

void TfrmMigrationWizard::Browse() {
    const QString file =
        QXFileDialogs::OpenFile(this, Text("strOpenCaption"), FContext.DocumentsFolder, Text("strOpenFilter"));
    if (!file.isEmpty())
        edtFile->setText(file);
}

bool TfrmMigrationWizard::Next() {
    if (CurrentPage() != mwSource)
        return false;
    // The path is trimmed, so an entry of only blanks counts as empty.
    const QString path = edtFile->text().trimmed();
    if (path.isEmpty()) {
        QXDialogs::Warning(Text("strNoFile"), this);
        return false;
    }
    QFile in(path);
    if (!in.open(QIODevice::ReadOnly)) {
        QXDialogs::Error(QStringLiteral("Can't open file ") + path, this);
        return false;
    }
    try {
        // The reported size is checked before reading. The read itself is also capped one byte
        // past the limit.
        if (in.size() > kMaxMigrationFileSize)
            throw TMigrationError("msgMigrationFileTooLarge");
        // The export holds the passwords in the clear: its bytes are wiped once read.
        QByteArray data = in.read(kMaxMigrationFileSize + 1);
        // The wipe guard clears the buffer when the try block ends, including when parsing throws.
        const TWipeOnExit wipe(data);
        FSource.emplace(ReadMigrationSource(TMigrationFormat(cbbFormat->currentIndex()), data));
    } catch (const TMigrationError& error) {
        // After a failed read, no stale source is left for Import to use.
        FSource.reset();
        QXDialogs::Error(MigrationErrorText(error), this);
        return false;
    }
    FPlan = PlanMigration(FContext.Tree, *FSource, FNames);
    QStringList fields;
    // The planned group's field names are joined with commas for the preview.
    for (int i = 0; i < FPlan.Group.FieldCount(); ++i)
        fields << QString::fromUtf8(FPlan.Group.Fields[std::size_t(i)]);
    QStringList lines = {
        Text("strPreviewGroup").arg(QString::fromUtf8(FPlan.Group.Name)),
        Text("strPreviewFields").arg(fields.join(QStringLiteral(", "))),
        Text("strPreviewFolders").arg(FPlan.Folders),
        Text("strPreviewRecords").arg(FPlan.Records),
        Text("strPreviewAutoFill").arg(FPlan.AutoFillItems),
        QString(),
        Text(FPlan.Losses.isEmpty() ? "strPreviewNoLosses" : "strPreviewLosses"),
    };
    lblPreview->setText(lines.join(QLatin1Char('\n')));
    lvwLosses->clear();
    lvwLosses->addItems(MigrationLossLines(FPlan.Losses));
    lvwLosses->setVisible(!FPlan.Losses.isEmpty());
    ShowPage(mwPreview);
    return true;
}

void TfrmMigrationWizard::Back() {
    if (CurrentPage() == mwPreview)
        ShowPage(mwSource);
}

bool TfrmMigrationWizard::Import() {
    if (CurrentPage() != mwPreview || !FSource)
        return false;
    ShowPage(mwProgress);
    // The bar runs from 0 to the planned record count. It is kept at least 1, because a 0 to 0
    // range turns a QProgressBar into a busy indicator.
    pbProgress->setRange(0, std::max(1, FPlan.Records));
    pbProgress->setValue(0);
    bool imported = false;
    QString reason;
    TMigrationResult result;
    try {
        result = ApplyMigration(FContext.Tree, *FSource, FPlan, FNames, [this](int done, int) {
            pbProgress->setValue(done);
            // Events are processed so the bar repaints during the import, with user input kept out
            // of the loop.
            QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        });
        imported = true;
    } catch (const std::exception& failure) {
        reason = QString::fromUtf8(failure.what());
    }
    // The parsed source is released whether the import worked or not.
    FSource.reset();
    // The caller is told only after a successful import.
    if (imported && FContext.Imported)
        FContext.Imported();
    // The bar is filled to the end even when the import failed partway.
    pbProgress->setValue(pbProgress->maximum());
    QString report =
        imported
            ? Text("strReportDone").arg(QString::fromUtf8(FPlan.Group.Name)).arg(result.Folders).arg(result.Records)
            : Text("strReportFailed").arg(reason);
    if (imported && !FPlan.Losses.isEmpty())
        report += QStringLiteral("\n\n") + Text("strPreviewLosses");
    lblReport->setText(report);
    lvwReport->clear();
    // Losses are listed only for a successful import, and the list is hidden when it is empty.
    if (imported)
        lvwReport->addItems(MigrationLossLines(FPlan.Losses));
    lvwReport->setVisible(lvwReport->count() > 0);
    ShowPage(mwReport);
    return imported;
}

QString TfrmMigrationWizard::PreviewText() const {
    return lblPreview->text();
}

QString TfrmMigrationWizard::ReportText() const {
    return lblReport->text();
}

QStringList TfrmMigrationWizard::LossLines() const {
    // The lines come from the report page's list, so they are empty until an import succeeds with
    // losses.
    QStringList lines;
    for (int i = 0; i < lvwReport->count(); ++i)
        lines << lvwReport->item(i)->text();
    return lines;
}

void RunMigrationWizard(TMigrationWizardContext& context, QWidget* parent) {
    // The wizard runs modally on the stack and is destroyed when it closes.
    TfrmMigrationWizard wizard(context, parent);
    wizard.exec();
}

} // namespace kv
