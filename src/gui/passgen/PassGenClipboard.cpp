/*
 * Copies generator text to the clipboard marked as a secret and remembers the last copy in a
 * function-local static. The first call hooks aboutToQuit so that the clipboard is emptied on
 * exit, but only while it still holds exactly that text.
 */
#include "gui/passgen/PassGenClipboard.h"

#include <QClipboard>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QMimeData>

namespace kv {

namespace {

QString& LastCopy() {
    static QString text;
    return text;
}

void ClearWhenStillOurs() {
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (!LastCopy().isEmpty() && clipboard->text() == LastCopy())
        clipboard->clear();
    // Overwrites the remembered characters before dropping them.
    LastCopy().fill(QChar());
    LastCopy().clear();
}

} // namespace

void CopySecretToClipboard(const QString& text) {
    // Runs its lambda once, on the first copy, so the quit handler is connected a single time.
    static const bool hooked = [] {
        QObject::connect(qApp, &QCoreApplication::aboutToQuit, [] { ClearWhenStillOurs(); });
        return true;
    }();
    (void)hooked;
    auto* data = new QMimeData;
    data->setText(text);
    data->setData(QStringLiteral("x-kde-passwordManagerHint"), QByteArrayLiteral("secret"));
    QGuiApplication::clipboard()->setMimeData(data);
    LastCopy() = text;
}

} // namespace kv
