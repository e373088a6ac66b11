/*
 * Helpers shared by the export readers: a name test that flags secret-looking custom fields,
 * splitting and registering folder paths, reading ISO dates as day numbers, and a length check on
 * values. The folder and length helpers throw TMigrationError when a cap is exceeded, and leave
 * the source unchanged when they do.
 */
#include "core/exchange/MigrationReaders.h"

#include "core/tree/RecordModel.h"

#include <QDateTime>

namespace kv {

bool LooksSecret(const QByteArray& name) {
    // The match is by substring, not by whole word, so "Keyboard" or "spinner" also counts as
    // secret.
    static const char* const kWords[] = {"pass", "pwd", "pin", "secret", "token", "key", "otp", "cvv"};
    const QByteArray lower = name.toLower();
    for (const char* word : kWords)
        if (lower.contains(word))
            return true;
    return false;
}

QList<QByteArray> SplitFolderPath(const QByteArray& path) {
    QList<QByteArray> parts;
    // Parts are trimmed and empty ones dropped, so " /A//B /" gives [A, B].
    for (const QByteArray& part : path.split('/'))
        if (!part.trimmed().isEmpty())
            parts.append(part.trimmed());
    return parts;
}

void AddFolderPath(TMigrationSource& source, const QList<QByteArray>& path) {
    // The depth is checked before anything is added, so a refused path adds no folders.
    if (path.size() > kMaxMigrationFolderDepth)
        throw TMigrationError("msgMigrationTooDeep");
    // Every prefix is registered, outermost first: [A, B, C] adds [A], [A, B] and [A, B, C],
    // except those FolderKeys already holds.
    for (qsizetype n = 1; n <= path.size(); ++n) {
        const QList<QByteArray> upper = path.first(n);
        // Joining by NUL keeps the single name "A/B" apart from the path [A, B] ("A\0B").
        const QByteArray key = upper.join('\0');
        if (!source.FolderKeys.contains(key)) {
            source.FolderKeys.insert(key);
            source.Folders.append(upper);
        }
    }
}

double IsoDayNumber(const QByteArray& text) {
    const QDateTime when = QDateTime::fromString(QString::fromLatin1(text.trimmed()), Qt::ISODateWithMs);
    // The time is read, turned into local time and then into a day number; text that does not
    // parse gives 0, which LastChanged treats as unknown.
    return when.isValid() ? ToDayNumber(when.toLocalTime()) : 0;
}

void CheckValueLength(const QByteArray& value) {
    if (value.size() > kMaxMigrationValueLength)
        throw TMigrationError("msgMigrationValueTooLong");
}

} // namespace kv
