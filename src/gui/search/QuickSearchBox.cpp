/*
 * Drives the quick-search box. Each text change goes to the TQuickSearch in FSearch, and every
 * item it returns passes through Focus, which reports only real changes through OnFocusItem. Keys
 * typed into the edit are caught by eventFilter: Enter, Escape, Up and Down are consumed, and any
 * other key notifies FSearch and then reaches the edit. Finish runs once, whether reached by a key
 * or by deactivation, and the frame deletes itself when it closes.
 */
#include "gui/search/QuickSearchBox.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>

namespace kv {

TfrmQuickSearch::TfrmQuickSearch(const TKVTree& tree, TNodeId focused, const QString& prompt,
                                 const QString& initialText, QWidget* parent)
    : QFrame(parent, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint), FSearch(tree, focused),
      FCurrent(focused) {
    setObjectName(QStringLiteral("frmQuickSearch"));
    setAttribute(Qt::WA_DeleteOnClose);
    setFrameShape(QFrame::Box);
    lblPrompt = new QLabel(prompt, this);
    lblPrompt->setObjectName(QStringLiteral("lblPrompt"));
    edtText = new QLineEdit(this);
    edtText->setObjectName(QStringLiteral("edtText"));
    edtText->setMaxLength(kMaxQuickSearchLength);
    edtText->installEventFilter(this);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(4, 2, 4, 2);
    layout->addWidget(lblPrompt);
    layout->addWidget(edtText, 1);
    setFixedHeight(kQuickSearchHeight);
    // Connected before setText below, so the initial text already searches; OnFocusItem is still
    // unset then, which is why ShowUnder reports FCurrent.
    connect(edtText, &QLineEdit::textChanged, this,
            [this](const QString& text) { Focus(FSearch.TextChanged(text.toUtf8())); });
    edtText->setText(initialText);
    edtText->setCursorPosition(int(edtText->text().size()));
}

void TfrmQuickSearch::ShowUnder(QWidget* tree) {
    // A tree narrower than 80 pixels still gets an 80-pixel box; otherwise the box is 3 pixels
    // narrower than the tree, e.g. 300 gives 297.
    const int width = tree->width() < 80 ? 80 : tree->width() - 3;
    setFixedWidth(width);
    move(tree->mapToGlobal(QPoint(0, tree->height())));
    show();
    activateWindow();
    edtText->setFocus();
    // The initial text has already searched, before anyone listened.
    if (OnFocusItem)
        OnFocusItem(FCurrent);
}

void TfrmQuickSearch::Focus(TNodeId id) {
    // kNoNode (no match) and the item already focused are ignored, so typing that keeps the same
    // match fires no callback.
    if (id == kNoNode || id == FCurrent)
        return;
    FCurrent = id;
    if (OnFocusItem)
        OnFocusItem(id);
}

void TfrmQuickSearch::Finish() {
    // close() can deactivate the window and come back here; the flag keeps OnClosed to a single
    // call.
    if (FClosing)
        return;
    FClosing = true;
    if (OnClosed)
        OnClosed();
    close();
}

bool TfrmQuickSearch::eventFilter(QObject* watched, QEvent* event) {
    if (watched == edtText && event->type() == QEvent::KeyPress) {
        switch (static_cast<QKeyEvent*>(event)->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
            Finish();
            return true;
        case Qt::Key_Escape:
            // Escape focuses what FSearch.Opened returns and then closes.
            Focus(FSearch.Opened());
            Finish();
            return true;
        case Qt::Key_Down:
            Focus(FSearch.Down(FCurrent));
            return true;
        case Qt::Key_Up:
            Focus(FSearch.Up(FCurrent));
            return true;
        default:
            FSearch.OtherKey();
            break;
        }
    }
    return QFrame::eventFilter(watched, event);
}

bool TfrmQuickSearch::event(QEvent* event) {
    // Only a visible box closes on deactivation, so one not yet shown is left alone.
    if (event->type() == QEvent::WindowDeactivate && isVisible())
        Finish();
    return QFrame::event(event);
}

} // namespace kv
