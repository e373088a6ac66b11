#include "gui/main/QtClipboard.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

namespace kv {

const QString TQtClipboardPort::kHintMimeType = QStringLiteral("x-kde-passwordManagerHint");

QString TQtClipboardPort::Text() const {
    return QGuiApplication::clipboard()->text(QClipboard::Clipboard);
}

void TQtClipboardPort::SetText(const QString& text) {
    auto* data = new QMimeData;
    data->setText(text);
    data->setData(kHintMimeType, QByteArrayLiteral("secret"));
    QGuiApplication::clipboard()->setMimeData(data, QClipboard::Clipboard);
}

void TQtClipboardPort::Clear() {
    QGuiApplication::clipboard()->clear(QClipboard::Clipboard);
}

TQtClipboardTimer::TQtClipboardTimer(QObject* parent) : QObject(parent) {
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
