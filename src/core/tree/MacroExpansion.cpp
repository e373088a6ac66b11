#include "core/tree/MacroExpansion.h"

#include "core/tree/RecordModel.h"

#include <QString>

#include <algorithm>
#include <vector>

namespace kv {

namespace {

struct TMacro {
    QString Name; // between the two "%"
    qsizetype MaxBytes = 0;
    QByteArray Replacement;
};

// Upper bound of the bytes a name can take in another letter case: no code point grows by
// more than three times its UTF-8 length when its case changes (a one-byte "k" against the
// three-byte Kelvin sign is the widest).
qsizetype MaxCaseVariantBytes(const QByteArray& name) {
    return 3 * name.size();
}

} // namespace

QByteArray MacroValue(const TMacroRecord::TField& field, bool maskPasswords) {
    if (maskPasswords && IsMaskedFieldType(field.Type))
        return QByteArray(QString::fromUtf8(field.Value).toUcs4().size(), '*');
    if (field.Type == ftFile) {
        const qsizetype mark = field.Value.indexOf(Mark());
        return mark < 0 ? field.Value : field.Value.left(mark);
    }
    return field.Value;
}

QByteArray ExpandMacros(const QByteArray& text, const TMacroRecord& record, bool maskPasswords) {
    if (!text.contains('%'))
        return text;
    std::vector<TMacro> macros;
    const QByteArray recordNameMacro = QByteArrayLiteral("Record name");
    macros.push_back({QString::fromUtf8(recordNameMacro), MaxCaseVariantBytes(recordNameMacro), record.Name});
    for (const auto& field : record.Fields) {
        // An empty name would turn every "%%" into a value.
        if (field.Name.isEmpty() || field.Value.isEmpty())
            continue;
        macros.push_back(
            {QString::fromUtf8(field.Name), MaxCaseVariantBytes(field.Name), MacroValue(field, maskPasswords)});
    }
    qsizetype longest = 0;
    for (const auto& macro : macros)
        longest = std::max(longest, macro.MaxBytes);

    QByteArray result;
    result.reserve(text.size());
    std::vector<std::pair<qsizetype, QString>> candidates; // closing "%" position, name between
    qsizetype pos = 0;
    while (pos < text.size()) {
        const qsizetype open = text.indexOf('%', pos);
        if (open < 0) {
            result.append(text.constData() + pos, text.size() - pos);
            break;
        }
        result.append(text.constData() + pos, open - pos);
        candidates.clear();
        for (qsizetype close = text.indexOf('%', open + 1); close >= 0 && close - open - 1 <= longest;
             close = text.indexOf('%', close + 1))
            candidates.emplace_back(close, QString::fromUtf8(text.constData() + open + 1, close - open - 1));
        const TMacro* found = nullptr;
        qsizetype foundClose = -1;
        for (const auto& macro : macros) {
            for (const auto& [close, name] : candidates) {
                if (close - open - 1 <= macro.MaxBytes && name.compare(macro.Name, Qt::CaseInsensitive) == 0) {
                    found = &macro;
                    foundClose = close;
                    break;
                }
            }
            if (found)
                break;
        }
        if (found) {
            result.append(found->Replacement);
            pos = foundClose + 1;
        } else {
            // The "%" may still close nothing and open the next macro.
            result.append('%');
            pos = open + 1;
        }
    }
    return result;
}

} // namespace kv
