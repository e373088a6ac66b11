/*
 * Puts text on the system clipboard through a mime-data object that serves it as plain text and
 * marks it with a password-manager hint. The same file wraps a QTimer as the clipboard guard's
 * clear timer. The clipboard owns each mime-data object it is given and destroys it when the
 * object is replaced or cleared, and that is when the text copy is wiped.
 */
#include "gui/main/QtClipboard.h"

#include "core/util/SecureMemory.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QStringList>
#include <QVariant>

namespace kv {

const QString TQtClipboardPort::kHintMimeType = QStringLiteral("x-kde-passwordManagerHint");

namespace {

// The clipboard's copy of a secret: handed out on request and overwritten when the clipboard
// lets it go (cleared, or replaced by another copy), instead of lingering in freed memory.
class TSecretMimeData : public QMimeData {
public:
    // Detaching gives this object its own buffer, so wiping it leaves the caller's string alone.
    explicit TSecretMimeData(const QString& text) : FText(text) { FText.detach(); }
    ~TSecretMimeData() override { WipeText(FText); }
    QStringList formats() const override { return {QStringLiteral("text/plain"), TQtClipboardPort::kHintMimeType}; }

protected:
    QVariant retrieveData(const QString& mimeType, QMetaType type) const override {
        if (mimeType == TQtClipboardPort::kHintMimeType)
            return QByteArrayLiteral("secret");
        if (mimeType == QLatin1String("text/plain"))
            return type.id() == QMetaType::QByteArray ? QVariant(FText.toUtf8()) : QVariant(FText);
        return {};
    }

private:
    QString FText;
};

} // namespace

QString TQtClipboardPort::Text() const {
    return QGuiApplication::clipboard()->text(QClipboard::Clipboard);
}

void TQtClipboardPort::SetText(const QString& text) {
    QGuiApplication::clipboard()->setMimeData(new TSecretMimeData(text), QClipboard::Clipboard);
}

void TQtClipboardPort::Clear() {
    QGuiApplication::clipboard()->clear(QClipboard::Clipboard);
}

TQtClipboardTimer::TQtClipboardTimer(QObject* parent) : QObject(parent) {
    // Each timeout is forwarded only when OnTick is set; the timer repeats until Stop.
    connect(&FTimer, &QTimer::timeout, this, [this] {
        if (OnTick)
            OnTick();
    });
}

void TQtClipboardTimer::Start(int intervalMs) {
    FTimer.start(intervalMs);
}

void TQtClipboardTimer::Stop() {
    FTimer.stop();
}

} // namespace kv
