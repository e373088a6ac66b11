/*
 * Lays a QDialog out as a wizard, top to bottom: a white banner holding a bold title label, a
 * sunken line, a stacked widget for the pages, a second line and a right-aligned row of four push
 * buttons. BuildWizardFrame returns the created controls in a TWizardFrame for the caller to fill
 * and connect; the dialog owns them all.
 */
#include "gui/widgets/WizardFrame.h"

#include "gui/widgets/NamedWidgets.h"

#include <QDialog>
#include <QFrame>
#include <QLabel>
#include <QPalette>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace kv {
namespace {

// A horizontal sunken QFrame is the separator line between the banner, the pages and the buttons.
QFrame* Line(QWidget* parent) {
    auto* line = new QFrame(parent);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    return line;
}

} // namespace

TWizardFrame BuildWizardFrame(QDialog* dialog) {
    TWizardFrame frame;
    auto* layout = new QVBoxLayout(dialog);
    // The only margin is 10 pixels at the bottom, so the banner and the lines reach the dialog's
    // edges.
    layout->setContentsMargins(0, 0, 0, 10);
    layout->setSpacing(0);

    auto* banner = Named(new QFrame(dialog), "pnlBanner");
    banner->setAutoFillBackground(true);
    QPalette bannerPalette = banner->palette();
    bannerPalette.setColor(QPalette::Window, QColor(Qt::white));
    bannerPalette.setColor(QPalette::WindowText, QColor(Qt::black));
    banner->setPalette(bannerPalette);
    auto* bannerLayout = new QHBoxLayout(banner);
    bannerLayout->setContentsMargins(16, 12, 16, 12);
    frame.Title = Named(new QLabel(banner), "lblPageTitle");
    QFont titleFont = frame.Title->font();
    titleFont.setBold(true);
    // The title is 1.2 times the dialog font: 9 points become 10.8.
    titleFont.setPointSizeF(titleFont.pointSizeF() * 1.2);
    frame.Title->setFont(titleFont);
    bannerLayout->addWidget(frame.Title, 1);
    layout->addWidget(banner);
    layout->addWidget(Line(dialog));

    frame.Pages = Named(new QStackedWidget(dialog), "pgcPages");
    frame.Pages->setContentsMargins(16, 12, 16, 12);
    layout->addWidget(frame.Pages, 1);

    layout->addWidget(Line(dialog));
    layout->addSpacing(10);
    auto* buttons = new QHBoxLayout;
    buttons->setContentsMargins(16, 0, 16, 0);
    buttons->addStretch(1);
    frame.Back = Named(new QPushButton(QStringLiteral("< &Back"), dialog), "btnBack");
    frame.Next = Named(new QPushButton(QStringLiteral("&Next >"), dialog), "btnNext");
    frame.Finish = Named(new QPushButton(QStringLiteral("&Finish"), dialog), "btnFinish");
    frame.Cancel = Named(new QPushButton(QStringLiteral("Cancel"), dialog), "btnCancel");
    for (QPushButton* button : {frame.Back, frame.Next, frame.Finish, frame.Cancel}) {
        button->setMinimumWidth(88);
        // No button is auto-default; the caller chooses the default button itself.
        button->setAutoDefault(false);
        buttons->addWidget(button);
        // Eight pixels of space separate Cancel from the three navigation buttons.
        if (button == frame.Finish)
            buttons->addSpacing(8);
    }
    layout->addLayout(buttons);
    return frame;
}

} // namespace kv
