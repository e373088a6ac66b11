/*
 * Turns an export selection into plain text lines and writes them as bytes with a chosen line end.
 * ForEachTextLine walks the items in ReadableOrder: it emits a head, then each group's name or
 * each record's name, fields, comment and dates, indented by level. After each item it asks
 * source.Continue, so a caller can stop it. WriteTextExport feeds those lines, UTF-8 encoded and
 * ended, to the output and wipes each buffer after writing it.
 */
#include "core/exchange/TextExport.h"

#include "core/util/SecureMemory.h"

#include <QStringList>

namespace kv {
namespace {

// "label: value", a value of several lines continued under the column after ": ".
void LabelledLines(const QString& indent, const QString& label, const QString& value,
                   const std::function<void(const QString&)>& line) {
    QStringList parts = SplitLines(value);
    QString text = indent + label + QStringLiteral(": ") + parts.first();
    line(text);
    // Each line is wiped right after the callback returns, so a callback must copy any text it
    // wants to keep.
    WipeText(text);
    // Continuations pad to the value column: indent 4 and label "User" (4) give 4 + 4 + 2 = 10
    // spaces, so the second line starts under the first value character.
    const QString continuation(indent.size() + label.size() + 2, QLatin1Char(' '));
    for (qsizetype i = 1; i < parts.size(); ++i) {
        text = continuation + parts[i];
        line(text);
        WipeText(text);
    }
    for (QString& part : parts)
        WipeText(part);
}

} // namespace

QByteArray LineEndBytes(TLineEnd lineEnd) {
    switch (lineEnd) {
    case leUnix:
        return QByteArrayLiteral("\n");
    case leMac:
        return QByteArrayLiteral("\r");
    case leWindows:
        break;
    }
    // leWindows, and any value outside the enum, fall through to CR LF.
    return QByteArrayLiteral("\r\n");
}

bool ForEachTextLine(const TExportSource& source, const std::function<void(const QString& line)>& line) {
    const TExportTexts& texts = source.Texts;
    line(texts.ExportCaption);
    line(texts.Account + QStringLiteral(": ") + source.AccountName);
    line(QString());
    const std::vector<TReadableItem> order = ReadableOrder(source.Selection);
    const int total = int(order.size());
    int done = 0;
    for (const TReadableItem& item : order) {
        // The indent width is the item's nesting level times kIndentSpaces.
        const QString indent(item.Level * kIndentSpaces, QLatin1Char(' '));
        if (item.Kind != nkRecord) {
            line(indent + QString::fromUtf8(source.Tree.Name(item.Node)));
            line(QString());
        } else {
            TReadableRecord record;
            ReadRecord(source, item.Node, record);
            line(indent + record.Name);
            for (const TReadableField& field : record.Fields)
                LabelledLines(indent, field.Name, field.Value, line);
            if (!record.Comment.isEmpty())
                LabelledLines(indent, texts.Comment, record.Comment, line);
            if (!record.ExpireDate.isEmpty())
                line(indent + texts.ExpireDate + QStringLiteral(": ") + record.ExpireDate);
            if (!record.LastChanged.isEmpty())
                line(indent + texts.LastChangeDate + QStringLiteral(": ") + record.LastChanged);
            line(QString());
        }
        // Progress counts finished items. When Continue returns false, the walk stops at once and
        // returns false, so the output can end part-way through the list.
        if (!source.Continue(++done, total))
            return false;
    }
    return true;
}

bool WriteTextExport(const TExportSource& source, TLineEnd lineEnd, TExportOutput& output) {
    const QByteArray end = LineEndBytes(lineEnd);
    QByteArray bytes;
    // One buffer is reused for every line and wiped after each write; the result is
    // ForEachTextLine's, false when stopped.
    return ForEachTextLine(source, [&](const QString& line) {
        bytes = line.toUtf8();
        bytes += end;
        output.Write(bytes);
        WipeBytes(bytes);
    });
}

} // namespace kv
