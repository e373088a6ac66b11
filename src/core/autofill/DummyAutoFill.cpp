/*
 * Derives the icon-bar entries of a tree and the request an icon-bar item sends.
 * DummyAutoFillEntries walks the tree in pre-order, skips non-records and nodes in the trash, and
 * lists every readable aftDummy item. Its caption is the script's label, or the target when the
 * label is empty. DummyAutoFillRequest splits the item's script into bracketed parts and the
 * remaining text. The page is the target, LF CR, then each non-label part with its field macros
 * filled in.
 */
#include "core/autofill/DummyAutoFill.h"

namespace kv {
namespace {

// The field macros of a script filled in, exactly as the run fills them (case-sensitive).
QString FillFieldMacros(QString text, const TScriptRecord& record) {
    // Every occurrence is replaced, with exact case, the record name first and then the fields in
    // order.
    text.replace(QStringLiteral("%Record Name%"), record.Name);
    for (size_t i = 0; i < record.FieldNames.size(); ++i)
        text.replace(QLatin1Char('%') + record.FieldNames[i] + QLatin1Char('%'), record.FieldValues[i]);
    return text;
}

// The parts of a script in square brackets, in order, and the script without them.
struct TBracketParts {
    QStringList Parts;
    QString Rest;
};

// Brackets do not nest. A "[" with no later "]" keeps it and the rest in Rest.
// "[Login]{Tab}[%User%]x" gives parts "Login" and "%User%", and the rest "{Tab}x".
TBracketParts SplitBrackets(const QString& script) {
    TBracketParts split;
    qsizetype pos = 0;
    while (pos < script.size()) {
        const qsizetype open = script.indexOf(QLatin1Char('['), pos);
        const qsizetype close = open < 0 ? -1 : script.indexOf(QLatin1Char(']'), open + 1);
        if (open < 0 || close < 0) {
            split.Rest += script.mid(pos);
            break;
        }
        split.Rest += script.mid(pos, open - pos);
        split.Parts.append(script.mid(open + 1, close - open - 1));
        pos = close + 1;
    }
    return split;
}

} // namespace

QString DummyAutoFillLabel(const QString& script) {
    const qsizetype open = script.indexOf(QLatin1Char('['));
    const qsizetype close = script.indexOf(QLatin1Char(']'));
    // The first "[" and the first "]" are found independently, so "]a[b]" has no label.
    if (open < 0 || close < open)
        return {};
    return script.mid(open + 1, close - open - 1);
}

std::vector<TDummyAutoFillEntry> DummyAutoFillEntries(const TKVTree& tree) {
    std::vector<TDummyAutoFillEntry> entries;
    for (TNodeId node = tree.NextPreOrder(kNoNode); node != kNoNode; node = tree.NextPreOrder(node)) {
        if (tree.Kind(node) != nkRecord || tree.IsInTrash(node))
            continue;
        const TAutoFillOptions& options = tree.AutoFill(node);
        const QList<TAutoFillItem> items = UnpackAutoFillItems(options);
        for (qsizetype i = 0; i < items.size(); ++i) {
            const TAutoFillItem& item = items[i];
            if (item.Unreadable || item.AutoFillType != aftDummy)
                continue;
            QString caption = DummyAutoFillLabel(QString::fromUtf8(item.Script));
            if (caption.isEmpty())
                caption = QString::fromUtf8(item.Target);
            // i counts skipped items too, so Item stays the item's position in the unpacked list.
            entries.push_back({node, int(i), caption});
        }
    }
    return entries;
}

TDummyAutoFillRequest DummyAutoFillRequest(const TAutoFillItem& item, const TScriptRecord& record) {
    const QString script = QString::fromUtf8(item.Script);
    TDummyAutoFillRequest request;
    request.Label = DummyAutoFillLabel(script);
    const TBracketParts split = SplitBrackets(script);
    request.Page = QString::fromUtf8(item.Target) + QStringLiteral("\n\r");
    // The label is the first bracketed part when the script begins with one.
    const qsizetype first = !split.Parts.isEmpty() && split.Parts.front() == request.Label ? 1 : 0;
    for (qsizetype i = first; i < split.Parts.size(); ++i)
        request.Page += FillFieldMacros(split.Parts[i], record) + QLatin1Char('\n');
    request.RunScript = split.Rest;
    return request;
}

} // namespace kv
