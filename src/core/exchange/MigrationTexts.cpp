/*
 * Turns refused files and migration losses into text from the wizard's language section, and
 * collects the localized names the new group uses for its first fields and its trash. Each loss
 * kind maps to a language key. The text behind that key may hold %1 for the entry's title and %2
 * for the detail.
 */
#include "core/exchange/MigrationTexts.h"

#include "core/settings/Language.h"
#include "core/tree/Payload.h"

namespace kv {
namespace {

QString Text(const char* key) {
    return GetText(QLatin1String(kMigrationSection), QLatin1String(key));
}

const char* LossKey(TMigrationLossKind kind) {
    switch (kind) {
    case mlAttachment:
        return "strLossAttachment";
    case mlHistory:
        return "strLossHistory";
    case mlItemType:
        return "strLossItemType";
    case mlFieldToNotes:
        return "strLossFieldToNotes";
    case mlFavourite:
        return "strLossFavourite";
    case mlEmptyEntry:
        return "strLossEmptyEntry";
    }
    // This line is reached only for a value outside the enum, which falls back to the empty-entry
    // text.
    return "strLossEmptyEntry";
}

} // namespace

QString MigrationErrorText(const TMigrationError& error) {
    const QString text = GetText(QLatin1String(kMigrationSection), error.Key);
    // The detail, such as a line number, follows the message after a single space.
    return error.Detail.isEmpty() ? text : text + QLatin1Char(' ') + error.Detail;
}

QStringList MigrationLossLines(const QList<TMigrationLoss>& losses) {
    QStringList lines;
    for (const TMigrationLoss& loss : losses) {
        // One pass over both places, so that a name holding "%2" stays as it is.
        const QString text = Text(LossKey(loss.Kind));
        const QString entry = QString::fromUtf8(loss.Entry);
        // A text holding %2 gets both the title and the detail, a text with only %1 gets the
        // title, and any other text is used as it is.
        lines << (text.contains(QLatin1String("%2"))   ? text.arg(entry, QString::fromUtf8(loss.Detail))
                  : text.contains(QLatin1String("%1")) ? text.arg(entry)
                                                       : text);
    }
    return lines;
}

TMigrationNames MigrationNames() {
    TMigrationNames names;
    names.Login = GetText(QStringLiteral("Global"), QStringLiteral("strLogin")).toUtf8();
    names.Password = GetText(QStringLiteral("Global"), QStringLiteral("strPassword")).toUtf8();
    names.Url = GetText(QStringLiteral("Global"), QStringLiteral("strURL")).toUtf8();
    // The trash takes the same caption the tree uses for a group's trash.
    names.Trash = TrashCaption();
    return names;
}

} // namespace kv
