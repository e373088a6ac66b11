#include "gui/autofill/WindowCatcher.h"

#include "core/desktop/DesktopPorts.h"
#include "core/settings/Language.h"
#include "gui/widgets/TranslateForm.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include <vector>

namespace kv {
namespace {

// Where a window waits while it must not be in the way (below every screen).
constexpr int kAsideTop = 10000;

// Moves windows out of the way and back. They are not hidden: a hidden modal dialog would end.
class TStepAside {
public:
    explicit TStepAside(const QList<QWidget*>& windows) {
        for (QWidget* window : windows)
            if (window && window->isVisible()) {
                FPlaces.push_back({window, window->pos()});
                window->move(window->x(), kAsideTop);
            }
    }
    ~TStepAside() {
        for (const auto& [window, place] : FPlaces)
            if (window)
                window->move(place);
    }
    TStepAside(const TStepAside&) = delete;
    TStepAside& operator=(const TStepAside&) = delete;

private:
    std::vector<std::pair<QPointer<QWidget>, QPoint>> FPlaces;
};

} // namespace

TfrmActiveWindowCatcher::TfrmActiveWindowCatcher(TWindowPort* windows, QWidget* parent)
    : QDialog(parent), FWindows(windows), FTimer(new QTimer(this)) {
    setObjectName(QStringLiteral("frmActiveWindowCatcher"));
    setWindowTitle(QStringLiteral("Window catcher"));
    setWindowFlag(Qt::WindowStaysOnTopHint);

    auto* label = new QLabel(QStringLiteral("&Window title:"), this);
    label->setObjectName(QStringLiteral("lblCaption"));
    edtCaption = new QLineEdit(this);
    edtCaption->setObjectName(QStringLiteral("edtCaption"));
    edtCaption->setMaxLength(kMaxCaptionLength);
    edtCaption->setMinimumWidth(360);
    label->setBuddy(edtCaption);

    auto* ok = new QPushButton(QStringLiteral("OK"), this);
    ok->setObjectName(QStringLiteral("btnOK"));
    ok->setDefault(true);
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), this);
    cancel->setObjectName(QStringLiteral("btnCancel"));
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(label);
    layout->addWidget(edtCaption);
    layout->addLayout(buttons);
    TranslateForm(this);
    // Until a window is caught the box says what to do.
    QString hint = GetText(objectName(), QStringLiteral("strMakeWindowActive"));
    edtCaption->setText(hint.isEmpty() ? QStringLiteral("Please make active required window") : hint);
    // What the user types is limited; a caught caption may be longer.
    connect(edtCaption, &QLineEdit::textEdited, this, [this](const QString& text) {
        if (text.size() > kMaxTypedLength)
            edtCaption->setText(text.left(kMaxTypedLength));
    });
    FTimer->setInterval(kPollMs);
    connect(FTimer, &QTimer::timeout, this, &TfrmActiveWindowCatcher::Poll);
    FTimer->start();
    adjustSize();
}

void TfrmActiveWindowCatcher::Poll() {
    if (!FWindows)
        return;
    const QString caption = FWindows->Foreground().Caption.left(kMaxCaptionLength);
    // The catcher itself in front says nothing about the window the user wants.
    if (caption.isEmpty() || caption == windowTitle() || caption == edtCaption->text())
        return;
    edtCaption->setText(caption);
}

QString TfrmActiveWindowCatcher::Caption() const {
    return edtCaption->text();
}

bool TfrmActiveWindowCatcher::Catch(TWindowPort* windows, const QList<QWidget*>& aside, QWidget* parent,
                                    QString& caption) {
    const TStepAside stepAside(aside);
    TfrmActiveWindowCatcher catcher(windows, parent);
    if (catcher.exec() != QDialog::Accepted)
        return false;
    caption = catcher.Caption();
    return true;
}

} // namespace kv
