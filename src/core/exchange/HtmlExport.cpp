/*
 * Writes the account's selection as one UTF-8 HTML page. The page has a head with a style sheet
 * built from the chosen fonts or the user's own CSS, then a caption, then groups, folders and
 * records in ReadableOrder. Text pieces go through THtmlWriter, which converts each one to UTF-8,
 * passes it on and wipes the converted bytes. Record text is read into a TReadableRecord that
 * wipes itself. Progress is reported after each item and can stop the page unfinished.
 */
#include "core/exchange/HtmlExport.h"

#include "core/util/SecureMemory.h"

#include <QStringList>

namespace kv {
namespace {

const QString kCrLf = QStringLiteral("\r\n");

QString Escaped(const QString& text) {
    return text.toHtmlEscaped();
}

// Escaped, with every line break shown as "<br>".
QString EscapedLines(const QString& text) {
    // SplitLines accepts CR LF, a lone CR and a lone LF, so "a\r\nb" becomes "a<br>b". The escaped
    // pieces hold record values, so they are wiped once joined.
    QStringList lines = SplitLines(text);
    for (QString& line : lines)
        line = line.toHtmlEscaped();
    QString result = lines.join(QStringLiteral("<br>"));
    for (QString& line : lines)
        WipeText(line);
    return result;
}

// A font family inside the style sheet: nothing that could end the rule or the style element.
QString CssFamily(const QString& family) {
    QString result;
    for (const QChar c : family) {
        // Characters are dropped rather than escaped, e.g. "Ver;dana}" becomes "Verdana".
        if (c != u'<' && c != u'>' && c != u'{' && c != u'}' && c != u';' && c != u'"' && c != u'\\')
            result += c;
    }
    return result;
}

QString FontRule(const char* name, const THtmlFont& font, bool spaceBeforeBrace) {
    // The part after the colour is the single style from HtmlFontStyle, or empty, and only a
    // caller passing true gets a space before the closing brace.
    return QStringLiteral("%1{font-family:%2, sans-serif;font-size: %3px;color: %4; %5%6}")
        .arg(QLatin1String(name), CssFamily(font.Family), QString::number(font.Size), HtmlColor(font.Color),
             HtmlFontStyle(font), spaceBeforeBrace ? QStringLiteral(" ") : QString());
}

// Writes QString pieces as UTF-8, wiping each converted piece.
class THtmlWriter {
public:
    explicit THtmlWriter(TExportOutput& output) : FOutput(output) {}
    void operator()(const QString& text) {
        // A single member buffer holds each converted piece and is wiped right after Write, so no
        // UTF-8 copy of a secret outlives the call.
        FBytes = text.toUtf8();
        FOutput.Write(FBytes);
        WipeBytes(FBytes);
    }

private:
    TExportOutput& FOutput;
    QByteArray FBytes;
};

QString FieldValueHtml(const TReadableField& field) {
    const QString shown = EscapedLines(field.Value);
    // A URL becomes a link only with an accepted scheme. The href is the whole escaped value,
    // while the shown text keeps its line breaks as <br>. An email value always becomes a mailto
    // link.
    if (field.Type == ftURL && IsSafeLinkTarget(field.Value))
        return QStringLiteral("<a href=\"") + Escaped(field.Value) + QStringLiteral("\">") + shown +
               QStringLiteral("</a>");
    if (field.Type == ftEmail)
        return QStringLiteral("<a href=\"mailto:") + Escaped(field.Value) + QStringLiteral("\">") + shown +
               QStringLiteral("</a>");
    return shown;
}

void WriteRecord(const TExportSource& source, const TReadableItem& item, const QString& indent, THtmlWriter& write) {
    const TExportTexts& texts = source.Texts;
    TReadableRecord record;
    // ReadRecord gives the first ten filled fields, the comment and the already formatted dates,
    // and the record's destructor wipes them when WriteRecord returns.
    ReadRecord(source, item.Node, record);
    const QString name = Escaped(record.Name);
    if (item.UnderFolder)
        write(indent + QStringLiteral("<font class=\"RecordText\"><b>") + name + QStringLiteral("</b></font><br>") +
              kCrLf);
    else
        write(indent + QStringLiteral("<font class=\"RecordText\"><b>") + name + QStringLiteral("</font></b><br>") +
              kCrLf);
    for (const TReadableField& field : record.Fields) {
        QString line = indent + QStringLiteral("<font class=\"RecordText\">") + Escaped(field.Name) +
                       QStringLiteral(": ") + FieldValueHtml(field) + QStringLiteral("</font><br>") + kCrLf;
        write(line);
        // Each field line holds a value in the clear, so it is wiped as soon as it is written.
        WipeText(line);
    }
    if (!record.Comment.isEmpty())
        write(QStringLiteral("<table border=0 cellpadding=0 cellspacing=0 class=\"RecordText\"><tr><td valign=top>") +
              indent + QStringLiteral("<font class=\"RecordText\">") + Escaped(texts.Comment) +
              QStringLiteral(":&nbsp </td><td>") + EscapedLines(record.Comment) +
              QStringLiteral("</font></td></tr></table></b>") + kCrLf);
    if (!record.ExpireDate.isEmpty()) {
        const QString date = Escaped(texts.ExpireDate) + QStringLiteral(": ") + Escaped(record.ExpireDate);
        // A passed expiry date is shown in the ExpiredText class instead of RecordText.
        if (record.ExpireDatePassed)
            write(indent +
                  (item.UnderFolder ? QStringLiteral("<font class=\"ExpiredText\">")
                                    : QStringLiteral("</font><font class=\"ExpiredText\">")) +
                  date + QStringLiteral("</font><br>"));
        else
            write(indent + QStringLiteral("<font class=\"RecordText\">") + date + QStringLiteral("</font><br>") +
                  kCrLf);
    }
    if (!record.LastChanged.isEmpty())
        write(indent + QStringLiteral("<font class=\"RecordText\">") + Escaped(texts.LastChangeDate) +
              QStringLiteral(": ") + Escaped(record.LastChanged) + QStringLiteral("</font><br>") + kCrLf);
    write(item.UnderFolder ? QStringLiteral("<br>") + kCrLf : QStringLiteral("<br></font>") + kCrLf);
}

} // namespace

QString HtmlColor(std::uint32_t rgb) {
    // Only the low 24 bits are kept, padded to six upper-case hex digits: 0xFF0000 gives "#FF0000"
    // and 0x1ABC gives "#001ABC".
    return QLatin1Char('#') + QStringLiteral("%1").arg(rgb & 0xFFFFFFu, 6, 16, QLatin1Char('0')).toUpper();
}

QString HtmlFontStyle(const THtmlFont& font) {
    // Zero styles, or two or more, give no style text: bold plus italic gives empty, and so does
    // strike-out alone.
    const int styles = int(font.Bold) + int(font.Italic) + int(font.Underline) + int(font.StrikeOut);
    if (styles != 1)
        return QString();
    if (font.Bold)
        return QStringLiteral("font-weight: bold;");
    if (font.Italic)
        return QStringLiteral("font-style: italic;");
    if (font.Underline)
        return QStringLiteral("font-style: oblique;");
    return QString();
}

QByteArray HtmlStyleSheet(const THtmlStyle& style) {
    // The body rule is fixed apart from the background colour, and the four classes follow in the
    // order folder, record, expired, group.
    QString css = QStringLiteral("Body{Margin-top: 12px;Margin-right: 1px;Margin-left:12px;background-color: ") +
                  HtmlColor(style.Background) + QStringLiteral(";font-family:Verdana, sans-serif;font-size: 10px;}") +
                  kCrLf;
    css += FontRule(".FolderText", style.Folder, true) + kCrLf;
    css += FontRule(".RecordText", style.Record, false) + kCrLf;
    css += FontRule(".ExpiredText", style.Expired, false) + kCrLf;
    css += FontRule(".GroupText", style.Group, false) + kCrLf;
    return css.toUtf8();
}

bool IsSafeLinkTarget(const QString& value) {
    // Only the prefix is checked, ignoring case, so a value with leading spaces fails and is shown
    // as plain text.
    for (const char* scheme : {"http://", "https://", "ftp://", "mailto:"}) {
        if (value.startsWith(QLatin1String(scheme), Qt::CaseInsensitive))
            return true;
    }
    return false;
}

bool WriteHtmlExport(const TExportSource& source, const THtmlStyle& style, TExportOutput& output) {
    const TExportTexts& texts = source.Texts;
    THtmlWriter write(output);
    const QString account = Escaped(source.AccountName);
    write(QStringLiteral("<html><head><title>") + Escaped(texts.ExportTitle) + QStringLiteral(" - ") + account +
          QStringLiteral("</title><meta charset=\"utf-8\"><meta http-equiv=\"Content-Type\"") +
          QStringLiteral(" content=\"text/html; charset=utf-8\"><style>") + kCrLf + kCrLf);
    // The style sheet bytes go straight to the output rather than through THtmlWriter, and a
    // user's CSS is written exactly as loaded.
    output.Write(style.UseCss ? style.Css : HtmlStyleSheet(style));
    write(kCrLf + kCrLf + QStringLiteral("</style></head><body>") + kCrLf);
    write(kCrLf + QStringLiteral("<font class=\"GroupText\">") + Escaped(texts.ExportCaption) +
          QStringLiteral("<br> ") + Escaped(texts.Account) + QStringLiteral(": ") + account +
          QStringLiteral("</font><br><br>") + kCrLf);

    // total counts every item written, including the records pulled under their folders, so
    // Progress sees one step per group, folder or record.
    const std::vector<TReadableItem> order = ReadableOrder(source.Selection);
    const int total = int(order.size());
    int done = 0;
    for (const TReadableItem& item : order) {
        QString indent;
        // Eight "&nbsp;" go in per level. Group lines do not use the indent.
        for (int i = 0; i < item.Level * kIndentEntities; ++i)
            indent += QStringLiteral("&nbsp;");
        // Node names are held as UTF-8 bytes in the tree.
        const QString name = Escaped(QString::fromUtf8(source.Tree.Name(item.Node)));
        if (item.Kind == nkGroup)
            write(QStringLiteral("<br></font><font class=\"GroupText\">") + name + QStringLiteral("<br><br></font>") +
                  kCrLf);
        else if (item.Kind == nkFolder)
            write(indent + QStringLiteral("<font class=\"FolderText\">") + name + QStringLiteral("<br><br></font>") +
                  kCrLf);
        else
            WriteRecord(source, item, indent, write);
        // Stopping here leaves the page without its closing tags, and WriteExportFile then drops
        // the file.
        if (!source.Continue(++done, total))
            return false;
    }
    write(QStringLiteral("</body></html>"));
    return true;
}

} // namespace kv
