/*
 * Builds a record's macro view from the tree and derives from it what the field list shows, what
 * copies and opens use, mailto addresses, split command lines and attachment save names.
 * MacroRecordOf copies the name and each field's name, type and value. ShownFieldValue and
 * UsedFieldValue then choose by field type: masked, attached file, macro-expanded (URL, command
 * line, e-mail) or raw. SplitCommandLine is a three-state quote scanner, and CommandLineOf splits
 * before it expands macros.
 */
#include "core/autofill/ClipboardValues.h"

#include "core/tree/RecordModel.h"

#include <QRandomGenerator>

namespace kv {

namespace {

bool IsExpandedType(std::uint8_t type) {
    return type == ftURL || type == ftCommandLine || type == ftEmail;
}

} // namespace

// Returns an empty record for an invalid id or a node that is not a record. Only the first
// fields.Count() fields are filled.
TMacroRecord MacroRecordOf(const TKVTree& tree, TNodeId record) {
    TMacroRecord result;
    if (!tree.IsValid(record) || tree.Kind(record) != nkRecord)
        return result;
    const TGroupFields& fields = tree.GroupFields(record);
    result.Name = tree.Name(record);
    const int count = fields.Count();
    for (int i = 0; i < count; ++i) {
        result.Fields[i].Name = fields.Names[i];
        result.Fields[i].Type = fields.Types[i];
        result.Fields[i].Value = tree.FieldValue(record, i);
    }
    return result;
}

QString ShownFieldValue(const TMacroRecord& record, int index, const TMaskingOptions& masking) {
    const TMacroRecord::TField& field = record.Fields[index];
    // With passwords shown, the clear value is returned. Otherwise there is one asterisk per
    // UTF-16 unit ("secret" gives six), or, with random counts, RandomCount or bounded(5, 25),
    // which yields 5 to 24 and so hides the length.
    if (IsMaskedFieldType(field.Type)) {
        if (!masking.HidePasswords)
            return QString::fromUtf8(field.Value);
        int count = int(QString::fromUtf8(field.Value).size());
        if (masking.RandomAsterisksCount)
            count = masking.RandomCount ? masking.RandomCount() : QRandomGenerator::global()->bounded(5, 25);
        return QString(count, QLatin1Char('*'));
    }
    if (field.Type == ftFile)
        return QString::fromUtf8(MacroValue(field, false));
    // HidePasswords is passed on, so passwords substituted into a URL, command line or e-mail
    // follow the same hiding setting.
    if (IsExpandedType(field.Type))
        return QString::fromUtf8(ExpandMacros(field.Value, record, masking.HidePasswords));
    return QString::fromUtf8(field.Value);
}

// Never masks: a password field falls through to its raw value, and expansion always runs in the
// clear.
QString UsedFieldValue(const TMacroRecord& record, int index) {
    const TMacroRecord::TField& field = record.Fields[index];
    if (field.Type == ftFile)
        return QString::fromUtf8(MacroValue(field, false));
    if (IsExpandedType(field.Type))
        return QString::fromUtf8(ExpandMacros(field.Value, record, false));
    return QString::fromUtf8(field.Value);
}

QString MailtoUrl(const QString& address) {
    // Unreserved characters, "@", and the sub-delimiters an address list may hold literally;
    // "?", "&", "=", "#", "%" and everything else are encoded.
    static const QByteArray kLiteral = QByteArrayLiteral("@!$'()*+,;:-._~");
    QString result = QStringLiteral("mailto:");
    const QByteArray bytes = address.toUtf8();
    // Works per UTF-8 byte, so every non-ASCII character is encoded: "ä" gives "%C3%A4", a blank
    // gives "%20" and "?" gives "%3F". toUpper only affects the hex digits, since the prefix is
    // "%".
    for (const char c : bytes) {
        const auto b = static_cast<unsigned char>(c);
        if ((b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z') || (b >= '0' && b <= '9') || kLiteral.contains(c)) {
            result += QLatin1Char(c);
        } else {
            result += QStringLiteral("%%1").arg(b, 2, 16, QLatin1Char('0')).toUpper();
        }
    }
    return result;
}

std::optional<QStringList> SplitCommandLine(const QString& commandLine) {
    QStringList words;
    QString word;
    bool inWord = false;
    enum { sPlain, sSingle, sDouble } state = sPlain;
    for (qsizetype i = 0; i < commandLine.size(); ++i) {
        const QChar c = commandLine[i];
        switch (state) {
        case sPlain:
            if (c == QLatin1Char(' ') || c == QLatin1Char('\t') || c == QLatin1Char('\n')) {
                if (inWord)
                    words << word;
                word.clear();
                inWord = false;
            } else if (c == QLatin1Char('\'')) {
                state = sSingle;
                inWord = true;
            } else if (c == QLatin1Char('"')) {
                state = sDouble;
                inWord = true;
            } else if (c == QLatin1Char('\\')) {
                inWord = true;
                if (i + 1 < commandLine.size())
                    word += commandLine[++i];
            } else {
                word += c;
                inWord = true;
            }
            break;
        case sSingle:
            if (c == QLatin1Char('\''))
                state = sPlain;
            else
                word += c;
            break;
        // Inside double quotes a backslash before any other character is kept: "a\n" stays as a,
        // backslash, n.
        case sDouble:
            if (c == QLatin1Char('"')) {
                state = sPlain;
            } else if (c == QLatin1Char('\\') && i + 1 < commandLine.size() &&
                       QStringLiteral("\"\\$`").contains(commandLine[i + 1])) {
                word += commandLine[++i];
            } else {
                word += c;
            }
            break;
        }
    }
    // Ending inside quotes means the line has no defined split, so nothing is returned.
    if (state != sPlain)
        return std::nullopt;
    if (inWord)
        words << word;
    return words;
}

// Expanding each word after the split keeps a substituted value with blanks or quotes as one
// argument. A blank line, or a program word that expands to empty, gives nullopt.
std::optional<TCommandLine> CommandLineOf(const TMacroRecord& record, int index) {
    const std::optional<QStringList> words = SplitCommandLine(QString::fromUtf8(record.Fields[index].Value));
    if (!words || words->isEmpty())
        return std::nullopt;
    TCommandLine result;
    for (qsizetype i = 0; i < words->size(); ++i) {
        const QString expanded = QString::fromUtf8(ExpandMacros(words->at(i).toUtf8(), record, false));
        if (i == 0)
            result.Program = expanded;
        else
            result.Arguments << expanded;
    }
    if (result.Program.isEmpty())
        return std::nullopt;
    return result;
}

QString AttachmentSaveName(const QByteArray& storedFileName) {
    QByteArray name;
    // Empty whenever SafeAttachmentFileName refuses the stored name.
    if (!SafeAttachmentFileName(storedFileName, name))
        return QString();
    return QString::fromUtf8(name);
}

} // namespace kv
