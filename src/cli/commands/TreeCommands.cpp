/*
 * Implements ls and show, the read-only views of an account's tree; both open the account for
 * reading. ls walks the tree in pre-order and prints one indented, tagged line per node. show
 * resolves one path and prints its entry: the group's field definitions or the record's values,
 * the comment, dates, expiry, bookmark, auto-fill items and trash origin. Every name and value
 * passes through TerminalText so that control characters are escaped. Masked field types print as
 * asterisks unless --reveal is given.
 */
#include "commands/TreeCommands.h"

#include "commands/CliCommands.h"
#include "commands/CliCommon.h"
#include "commands/CliSession.h"
#include "core/settings/Language.h"
#include "core/storage/AccountChecks.h"
#include "core/storage/OpenAccount.h"
#include "core/storage/PluginHost.h"
#include "core/tree/Payload.h"
#include "core/tree/RecordModel.h"
#include "core/tree/Tree.h"
#include "core/util/SecureMemory.h"

#include <QFileInfo>

namespace kv::cli {

namespace {

// The English text of a language key, with its arguments; the key itself when it has none.
QString EnglishText(const QString& section, const QString& key, const QStringList& arguments = {}) {
    // A separate TLanguage with English as both the default and the current language, so the type
    // names shown do not depend on the user's language choice.
    TLanguage english(Language()->Folder());
    english.SetDefaultLanguage(TLanguage::EnglishFile);
    english.SetCurrentLanguage(TLanguage::EnglishFile);
    QString text = english.GetText(section, key);
    // A key that is missing yields text starting with this marker; the key itself is printed
    // instead.
    if (text.startsWith(QLatin1String("#__ERROR__#")))
        return key;
    // Placeholders run %1, %2 and so on. For example, arguments {"a","b"} put a in place of %1 and
    // b in place of %2.
    for (int i = 0; i < arguments.size(); ++i)
        text.replace(QStringLiteral("%%1").arg(i + 1), arguments[i]);
    return text;
}

QString Global(const char* key) {
    return EnglishText(QStringLiteral("Global"), QString::fromLatin1(key));
}

// Names and values are shown with their control characters escaped.
QString Text(const QByteArray& utf8) {
    return TerminalText(utf8);
}

// Day numbers are converted with FromDayNumber and printed to the second.
QString DateText(double days) {
    return FromDayNumber(days).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

// Attached files show their name; control characters of outside values are not echoed raw.
QString ValueText(const QByteArray& value, std::uint8_t type) {
    // A File field holds a packed attachment value, of which only the file name is printed. A
    // value that does not split validly is printed whole, escaped.
    if (type == ftFile) {
        const TAttachmentRef ref = SplitAttachmentValue(value);
        if (ref.Valid)
            return Text(ref.FileName);
    }
    return Text(value);
}

} // namespace

int TListCommand::Run(const QStringList& arguments) {
    const TArguments args(arguments, {}, {});
    if (args.Positional().size() != 1)
        Fail(esUsage, CommandUsage(QStringLiteral("ls")));
    TYesQuestions questions;
    TCliSession session(args.Positional().first(), TAccountUse::Reading(), questions);
    const TKVTree& tree = session.Tree();
    const double now = NowDayNumber();
    // Indexed by the node's kind, so Kind must give 0 to 3 in the order group, folder, record,
    // trash; kKinds in show relies on the same order.
    static const char* const kTags[] = {"[G]", "[F]", "[R]", "[T]"};
    // The indent is two spaces per level, so a node at level 2 is indented four spaces.
    tree.ForEachPreOrder([&](TNodeId id, int level) {
        QString line = QString(level * 2, QLatin1Char(' ')) + QLatin1String(kTags[tree.Kind(id)]) + QLatin1Char(' ') +
                       ValueText(tree.Name(id), ftText);
        if (tree.Kind(id) == nkRecord && tree.IsExpired(id, now))
            line += QStringLiteral(" (expired)");
        // On records a nonzero Flag is the bookmark; on groups the same flag is the automatic-sort
        // setting that show prints.
        if (tree.Kind(id) == nkRecord && tree.Flag(id) != 0)
            line += QStringLiteral(" (bookmarked)");
        PrintLine(line);
    });
    return esSuccess;
}

int TShowCommand::Run(const QStringList& arguments) {
    const TArguments args(arguments, {}, {QStringLiteral("--reveal")});
    if (args.Positional().size() != 2)
        Fail(esUsage, CommandUsage(QStringLiteral("show")));
    TYesQuestions questions;
    TCliSession session(args.Positional().first(), TAccountUse::Reading(), questions);
    const TKVTree& tree = session.Tree();
    // FindPath resolves the "/"-joined name path; if nothing is there, the command ends with the
    // not-found status.
    const TNodeId id = tree.FindPath(args.Positional().at(1).toUtf8());
    if (id == kNoNode)
        Fail(esNotFound, QStringLiteral("no item at \"%1\"").arg(args.Positional().at(1)));
    const bool reveal = args.Flag(QStringLiteral("--reveal"));
    const TUnmaskedEntry entry = tree.Entry(id);
    static const char* const kKinds[] = {"group", "folder", "record", "trash"};
    PrintLine(QStringLiteral("Name: %1").arg(ValueText(entry->Name, ftText)));
    PrintLine(QStringLiteral("Kind: %1").arg(QLatin1String(kKinds[entry->Kind])));
    // For a record these are its group's field definitions; they name the record's values by
    // index.
    const TGroupFields& fields = tree.GroupFields(id);
    if (entry->Kind == nkGroup) {
        // Indexed by field type. A type above kMaxFieldType prints as its number instead of a
        // name.
        static const char* const kTypeKeys[] = {"strLogin",    "strPassword", "strURL",  "strCommandLine",
                                                "strEmail",    "strFile",     "strText", "strAdditionalPassword",
                                                "strIPAddress"};
        for (int i = 0; i < fields.Count(); ++i) {
            const std::uint8_t type = fields.Types[size_t(i)];
            QString line = QStringLiteral("Field: %1 (%2)")
                               .arg(Text(fields.Names[size_t(i)]),
                                    type <= kMaxFieldType ? Global(kTypeKeys[type]) : QString::number(type));
            // An empty default prints no value. The default of a masked type prints as eight
            // asterisks unless --reveal is given.
            if (!fields.Defaults[size_t(i)].isEmpty())
                line += QStringLiteral(" = ") + (IsMaskedFieldType(type) && !reveal
                                                     ? QStringLiteral("********")
                                                     : ValueText(fields.Defaults[size_t(i)], type));
            PrintLine(line);
        }
        if (entry->Flag != 0)
            PrintLine(QStringLiteral("Sort records automatically: yes"));
    }
    if (entry->Kind == nkRecord) {
        // Every one of the kMaxFields slots is checked and empty values are skipped. A slot beyond
        // the group's field count is named by its index.
        for (int i = 0; i < kMaxFields; ++i) {
            const QByteArray& value = entry->Fields[size_t(i)];
            if (value.isEmpty())
                continue;
            const std::uint8_t type = entry->FieldTypes[size_t(i)];
            const QString name = i < fields.Count() ? Text(fields.Names[size_t(i)]) : QString::number(i);
            PrintLine(QStringLiteral("%1: %2").arg(name, IsMaskedFieldType(type) && !reveal ? QStringLiteral("********")
                                                                                            : ValueText(value, type)));
        }
    }
    if (!entry->Comment.isEmpty())
        PrintLine(QStringLiteral("Comment: %1").arg(ValueText(entry->Comment, ftText)));
    if (entry->Kind == nkRecord || entry->Kind == nkGroup) {
        PrintLine(QStringLiteral("Last changed: %1").arg(DateText(entry->LastChanged)));
        if (entry->ExpirePeriod != 0)
            PrintLine(QStringLiteral("Expires after: %1 days").arg(entry->ExpirePeriod));
        if (entry->ExpireDate != 0)
            PrintLine(
                QStringLiteral("Expires on: %1").arg(FromDayNumber(entry->ExpireDate).date().toString(Qt::ISODate)));
        if (entry->Kind == nkRecord && tree.IsExpired(id, NowDayNumber()))
            PrintLine(QStringLiteral("Expired: yes"));
        if (entry->Kind == nkRecord && entry->Flag != 0)
            PrintLine(QStringLiteral("Bookmarked: yes"));
        const TAutoFillOptions& fill = entry->AutoFill;
        // With auto-fill disabled, a non-empty mask holds several items joined by
        // AutoFillItemMark. For example, a mask "a<M>b" with the mark shown as <M> prints the
        // items a and b; empty pieces between adjacent marks are skipped.
        if (fill.AutoFillType == aftAutoFillDisabled && !fill.Mask.isEmpty()) {
            // Several items packed in the mask, one per marker-separated piece.
            const QByteArray mark = AutoFillItemMark();
            qsizetype start = 0;
            // The loop uses <= so that it reaches the last piece. After that piece, start moves
            // past the size and the loop ends, also when the mask ends with a mark.
            while (start <= fill.Mask.size()) {
                qsizetype end = fill.Mask.indexOf(mark, start);
                if (end < 0)
                    end = fill.Mask.size();
                if (end > start)
                    PrintLine(
                        QStringLiteral("Auto-fill item: %1").arg(ValueText(fill.Mask.mid(start, end - start), ftText)));
                start = end + mark.size();
            }
        } else if (fill.AutoFillType != aftAutoFillDisabled) {
            // A single enabled item prints its type as the raw number, with its mask, a wildcard
            // note and its script.
            PrintLine(QStringLiteral("Auto-fill: type %1, mask \"%2\"%3, script \"%4\"")
                          .arg(int(fill.AutoFillType))
                          .arg(ValueText(fill.Mask, ftText),
                               fill.UseWildcards ? QStringLiteral(" (wildcards)") : QString(),
                               ValueText(fill.Script, ftText)));
        }
    }
    if (!entry->TrashPath.isEmpty()) {
        QStringList origin;
        // The stored trash path is split into names, and each name is escaped before they are
        // joined with "/".
        for (const QByteArray& name : SplitTrashPath(entry->TrashPath))
            origin << Text(name);
        PrintLine(QStringLiteral("Deleted from: %1").arg(origin.join(QLatin1Char('/'))));
    }
    return esSuccess;
}

} // namespace kv::cli
