/*
 * Shows a modal dialog for choosing a record template file. The user picks the file with Browse,
 * and the path field is read-only. A link label opens the download address through a callback the
 * caller supplies. Run builds the dialog on the stack and returns the path only when the dialog is
 * accepted. OK refuses to close while the field is empty. Texts come from the "Global" language
 * section.
 */
#include "gui/exchange/LoadTemplateDialog.h"

#include "core/settings/Language.h"
#include "gui/widgets/QXDialogs.h"
#include "gui/widgets/QXFileDialogs.h"
#include "gui/widgets/TranslateForm.h"

#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QUrl>
#include <QVBoxLayout>

namespace kv {
namespace {

QString GlobalText(const char* key) {
    // Looks up key in the "Global" language section.
    return GetText(QStringLiteral("Global"), QLatin1String(key));
}

} // namespace

TfrmLoadTemplate::TfrmLoadTemplate(std::function<void(const QUrl&)> openUrl, QWidget* parent)
    : QDialog(parent), FOpenUrl(std::move(openUrl)) {
    setObjectName(QStringLiteral("frmLoadTemplate"));
    setWindowTitle(QStringLiteral("Add record from template"));
    edtFileName = new QLineEdit(this);
    edtFileName->setObjectName(QStringLiteral("edtFileName"));
    edtFileName->setReadOnly(true);
    edtFileName->setMinimumWidth(360);
    auto* label = new QLabel(QStringLiteral("&Template file name:"), this);
    label->setObjectName(QStringLiteral("lblFileName"));
    label->setBuddy(edtFileName);
    btnBrowse = new QPushButton(QStringLiteral("&Browse..."), this);
    btnBrowse->setObjectName(QStringLiteral("btnBrowse"));
    lblDownloadTemplate = new QLabel(QStringLiteral("<a href=\"#\">Download templates</a>"), this);
    lblDownloadTemplate->setObjectName(QStringLiteral("lblDownloadTemplate"));
    // The label shows rich text, so the anchor appears as a clickable link.
    lblDownloadTemplate->setTextFormat(Qt::RichText);
    btnOK = new QPushButton(QStringLiteral("OK"), this);
    btnOK->setObjectName(QStringLiteral("btnOK"));
    btnOK->setDefault(true);
    btnCancel = new QPushButton(QStringLiteral("Cancel"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));

    auto* fileRow = new QHBoxLayout;
    fileRow->addWidget(edtFileName, 1);
    fileRow->addWidget(btnBrowse);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(lblDownloadTemplate);
    buttons->addStretch(1);
    buttons->addWidget(btnOK);
    buttons->addWidget(btnCancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(label);
    layout->addLayout(fileRow);
    layout->addStretch(1);
    layout->addLayout(buttons);
    // The form is translated once all its widgets have been created and named.
    TranslateForm(this);

    connect(btnBrowse, &QPushButton::clicked, this, &TfrmLoadTemplate::BrowseClicked);
    connect(btnOK, &QPushButton::clicked, this, &TfrmLoadTemplate::OkClicked);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    // The href of the link is only a placeholder. The real address is read from the language text
    // each time the link is clicked, and nothing happens without an opener.
    connect(lblDownloadTemplate, &QLabel::linkActivated, this, [this] {
        if (FOpenUrl)
            FOpenUrl(QUrl(GlobalText("strDownloadTemplateUrl")));
    });
}

QString TfrmLoadTemplate::FileName() const {
    return edtFileName->text();
}

QString TfrmLoadTemplate::Run(const std::function<void(const QUrl&)>& openUrl, QWidget* parent) {
    TfrmLoadTemplate dialog(openUrl, parent);
    // A cancelled dialog gives an empty string, so callers can test isEmpty.
    return dialog.exec() == QDialog::Accepted ? dialog.FileName() : QString();
}

void TfrmLoadTemplate::BrowseClicked() {
    // The filter is built as the description followed by the pattern in parentheses.
    const QString pattern = GlobalText("strOpenDlgFilter2");
    const QString file =
        QXFileDialogs::OpenFile(this, GlobalText("strOpenDlgCaption"), QFileInfo(edtFileName->text()).absolutePath(),
                                GlobalText("strOpenDlgFilter1") + QLatin1Char('(') + pattern + QLatin1Char(')'));
    // A cancelled dialog or a path that is not a regular file leaves the field unchanged.
    if (!file.isEmpty() && QFileInfo(file).isFile())
        edtFileName->setText(file);
}

void TfrmLoadTemplate::OkClicked() {
    // With no file chosen, a warning is shown and the dialog stays open.
    if (edtFileName->text().isEmpty()) {
        QXDialogs::Warning(GlobalText("msgPathNotEnter"), this);
        return;
    }
    accept();
}

} // namespace kv
