/*
 * Builds and manages one non-modal About box. The constructor lays out an icon, the product name,
 * the version, the edition, a licence note and a site link, then hands the form to TranslateForm.
 * ShowAboutBox creates the box or reuses the live one, and CloseAboutBox and OpenAboutBox reach it
 * through a shared guarded pointer that becomes null once the box deletes itself on close.
 */
#include "gui/main/AboutBox.h"

#include "core/settings/Language.h"
#include "core/util/ResourceFolder.h"
#include "gui/main/HelpCommands.h"
#include "gui/widgets/ProgramIcon.h"
#include "gui/widgets/TranslateForm.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace kv {

namespace {

const QString kSection = QStringLiteral("frmAbout");

// A function-local static QPointer clears itself when the box is deleted (WA_DeleteOnClose), which
// is how ShowAboutBox knows it must build a new one.
QPointer<TfrmAbout>& TheAboutBox() {
    static QPointer<TfrmAbout> box;
    return box;
}

// The object name is what ties each control to its entry in the "frmAbout" section of the language
// file.
QLabel* NewLabel(const QString& text, const char* name, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setObjectName(QLatin1String(name));
    return label;
}

// Falls back to the program icon from the resource folder when the application has no window icon;
// the result can still be null, which the constructor checks before drawing it.
QIcon AboutIcon() {
    const QIcon icon = QApplication::windowIcon();
    return icon.isNull() ? ProgramIcon(ResourceFolder()) : icon;
}

} // namespace

TfrmAbout::TfrmAbout(QWidget* parent) : QDialog(parent) {
    setObjectName(kSection);
    setWindowTitle(QStringLiteral("About Korvane"));
    // A fixed box: a title and a close button, nothing to maximise.
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);

    auto* picture = NewLabel(QString(), "imgIcon", this);
    const QIcon icon = AboutIcon();
    if (!icon.isNull())
        picture->setPixmap(icon.pixmap(64, 64));
    picture->setAlignment(Qt::AlignTop | Qt::AlignHCenter);

    auto* name = NewLabel(TLanguage::HostApp, "lblProductName", this);
    QFont nameFont = name->font();
    // Scales the default size, so a 9 pt default becomes 14.4 pt.
    nameFont.setPointSizeF(nameFont.pointSizeF() * 1.6);
    nameFont.setBold(true);
    name->setFont(nameFont);

    // Version and edition carry values, so they are formatted here rather than translated by name.
    auto* version =
        NewLabel(GetText(kSection, QStringLiteral("strVersion")).arg(ProgramVersion()), "lblVersionText", this);
    auto* edition = NewLabel(GetText(kSection, QStringLiteral("strEdition")), "lblEditionText", this);
    auto* licence = NewLabel(QStringLiteral("This program is free software under the GNU General Public License, "
                                            "version 3 or later (GPL-3.0-or-later). It comes with no warranty."),
                             "lblLicense", this);
    licence->setWordWrap(true);

    // The URL is trimmed and HTML-escaped before going into both the href and the visible text, so
    // an & or a quote cannot break the markup.
    const QString site = GetText(QStringLiteral("Global"), QStringLiteral("strSiteUrl")).trimmed();
    auto* siteLink = NewLabel(QStringLiteral("<a href=\"%1\">%1</a>").arg(site.toHtmlEscaped()), "lblSiteText", this);
    siteLink->setTextFormat(Qt::RichText);
    siteLink->setTextInteractionFlags(Qt::TextBrowserInteraction);
    siteLink->setOpenExternalLinks(true);

    auto* texts = new QVBoxLayout;
    texts->addWidget(name);
    texts->addWidget(version);
    texts->addWidget(edition);
    texts->addSpacing(8);
    texts->addWidget(licence);
    texts->addWidget(siteLink);
    texts->addStretch(1);

    auto* top = new QHBoxLayout;
    top->addWidget(picture);
    top->addSpacing(12);
    top->addLayout(texts, 1);

    auto* buttons = new QDialogButtonBox(this);
    auto* ok = buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole);
    ok->setObjectName(QStringLiteral("btnOK"));
    ok->setDefault(true);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(buttons);
    setMinimumWidth(420);

    // Runs last, once every named control exists.
    TranslateForm(this);
}

void ShowAboutBox(QWidget* parent) {
    QPointer<TfrmAbout>& box = TheAboutBox();
    // Only a missing or deleted box is built, so `parent` matters just then; later calls raise the
    // existing box.
    if (!box) {
        box = new TfrmAbout(parent);
        box->setAttribute(Qt::WA_DeleteOnClose);
    }
    box->show();
    box->raise();
    box->activateWindow();
}

void CloseAboutBox() {
    // Does nothing when no box is open.
    if (TfrmAbout* box = TheAboutBox())
        box->close();
}

TfrmAbout* OpenAboutBox() {
    return TheAboutBox();
}

} // namespace kv
