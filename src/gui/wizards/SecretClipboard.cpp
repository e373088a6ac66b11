/*
 * Puts a master password on the clipboard with a hint that clipboard managers should not keep it,
 * and remembers only its SHA-256 hash. Later checks compare both the hint and the hash with what
 * the clipboard holds. Clearing happens only while that same copy is still there, at the latest
 * when the application is about to quit.
 */
#include "gui/wizards/SecretClipboard.h"

#include <QClipboard>
#include <QCoreApplication>
#include <QCryptographicHash>
#include <QGuiApplication>
#include <QMimeData>

namespace kv {
namespace {

// The copy is known by its hash, so no second plain copy of the secret stays in memory.
QByteArray& CopiedHash() {
    static QByteArray hash;
    return hash;
}

QByteArray HashOf(const QString& text) {
    return QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Sha256);
}

} // namespace

void CopyMasterPasswordToClipboard(const QString& secret) {
    auto* data = new QMimeData;
    data->setText(secret);
    data->setData(QStringLiteral("x-kde-passwordManagerHint"), QByteArrayLiteral("secret"));
    QGuiApplication::clipboard()->setMimeData(data, QClipboard::Clipboard);
    // The hash of any text, even an empty one, is 32 bytes long, so the quit handler is connected
    // only on the first copy.
    const bool first = CopiedHash().isEmpty();
    CopiedHash() = HashOf(secret);
    if (first)
        QObject::connect(qApp, &QCoreApplication::aboutToQuit, qApp, &ClearCopiedMasterPassword);
}

bool ClipboardHoldsCopiedMasterPassword() {
    if (CopiedHash().isEmpty())
        return false;
    const QMimeData* data = QGuiApplication::clipboard()->mimeData(QClipboard::Clipboard);
    // Text from another program, or a copy without the hint, fails the test and is never cleared.
    return data && data->data(QStringLiteral("x-kde-passwordManagerHint")) == "secret" &&
           HashOf(data->text()) == CopiedHash();
}

void ClearCopiedMasterPassword() {
    if (ClipboardHoldsCopiedMasterPassword())
        QGuiApplication::clipboard()->clear(QClipboard::Clipboard);
}

} // namespace kv
