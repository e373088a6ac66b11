/*
 * Checks a card's save path as typed and turns it into an absolute path ending in the card's
 * extension, or into a refusal key. CheckPassCardSavePath splits the text at its last slash into
 * folder and name. It refuses bad forms first, then a folder whose nearest existing ancestor
 * cannot be entered, then swaps the extension and looks at any file already at that path. The
 * other two functions create the folder and recognise card file names.
 */
#include "core/exchange/PassCardSavePath.h"

#include "core/exchange/PassCardFormat.h"

#include <QDir>
#include <QFileInfo>

namespace kv {
namespace {

const QString kSavePathError = QStringLiteral("MsgWarningPasscardSavePathError");
// Measured in UTF-8 bytes, so 85 three-byte characters already reach the limit.
constexpr int kMaxFileNameBytes = 255;

// The nearest folder of `folder` that exists, walking up.
QString NearestExisting(QString folder) {
    // The walk stops at "/", so a folder whose parts are all missing still ends; callers pass only
    // absolute folders.
    while (!QFileInfo::exists(folder) && folder != QLatin1String("/"))
        folder = QFileInfo(folder).absolutePath();
    return folder;
}

} // namespace

TPassCardSavePath CheckPassCardSavePath(const QString& typed) {
    TPassCardSavePath result;
    // With no slash, slash is -1, so the name is the whole text and the folder is empty;
    // "/home/u/card.txt" gives folder "/home/u" and name "card.txt".
    const qsizetype slash = typed.lastIndexOf(QLatin1Char('/'));
    QString name = typed.mid(slash + 1);
    const QString folder = slash < 0 ? QString() : typed.left(slash);
    if (name.toUtf8().size() > kMaxFileNameBytes) {
        result.Refusal = QStringLiteral("msgPathLengthError");
        return result;
    }
    // The search starts at index 1, so a leading "//" alone is let through.
    const bool doubleSlash = typed.indexOf(QLatin1String("//"), 1) >= 0;
    const bool blankName = name.trimmed().isEmpty();
    const bool badName = name.contains(QChar(0)) || name == QLatin1String(".") || name == QLatin1String("..");
    const bool badFolder = !typed.startsWith(QLatin1Char('/')) || folder.contains(QChar(0));
    if (doubleSlash || blankName || badName || badFolder) {
        result.Refusal = kSavePathError;
        return result;
    }
    // The folder is empty only for "/name", which lies in the root.
    const QFileInfo ancestor(NearestExisting(folder.isEmpty() ? QStringLiteral("/") : folder));
    if (!ancestor.isDir() || !ancestor.isExecutable()) {
        result.Refusal = kSavePathError;
        return result;
    }
    // Any other extension gives way to the card's own.
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    // dot > 0 keeps a name such as ".hidden" whole; "card.txt" becomes "card" before the extension
    // is added.
    if (dot > 0)
        name.truncate(dot);
    name += QLatin1String(kPassCardExtension);
    // Checked again because the added extension can push a name that passed the first check over
    // the limit.
    if (name.toUtf8().size() > kMaxFileNameBytes) {
        result.Refusal = QStringLiteral("msgPathLengthError");
        return result;
    }
    result.Path = QDir::cleanPath(folder.isEmpty() ? QStringLiteral("/") + name : folder + QLatin1Char('/') + name);
    const QFileInfo existing(result.Path);
    if (existing.exists()) {
        // A folder of that name gets the general refusal, and an unwritable file gets the
        // read-only key.
        if (existing.isDir() || !existing.isWritable()) {
            result.Refusal = existing.isDir() ? kSavePathError : QStringLiteral("msgPasscartFileIsReadOnly");
            return result;
        }
        result.Exists = true;
    }
    return result;
}

bool MakePassCardFolder(const QString& path) {
    return QDir().mkpath(QFileInfo(path).absolutePath());
}

bool IsPassCardFileName(const QString& fileName) {
    // Also requires something before the extension, so the bare extension is not a card name;
    // sizeof counts the terminating NUL, hence the -1.
    return fileName.endsWith(QLatin1String(kPassCardExtension), Qt::CaseSensitive) &&
           fileName.size() > qsizetype(sizeof(kPassCardExtension) - 1);
}

} // namespace kv
