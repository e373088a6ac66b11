#pragma once

#include "core/exchange/ExportContent.h"
#include "core/exchange/ExportFile.h"

#include <QByteArray>
#include <QString>

#include <cstdint>

namespace kv {

// A font of the HTML export's font page (the core knows no font objects).
struct THtmlFont {
    QString Family = QStringLiteral("Verdana");
    int Size = 10; // points, written as pixels
    bool Bold = false;
    bool Italic = false;
    bool Underline = false;
    bool StrikeOut = false;
    std::uint32_t Color = 0x000000; // 0xRRGGBB

    bool operator==(const THtmlFont&) const = default;
};

// The look of the HTML export: the fonts of the font page, or a style sheet of the user's own.
struct THtmlStyle {
    std::uint32_t Background = 0xFFFFFF;
    THtmlFont Group{QStringLiteral("Verdana"), 16, true};
    THtmlFont Folder{QStringLiteral("Verdana"), 13, true};
    THtmlFont Record{QStringLiteral("Verdana"), 10};
    THtmlFont Expired{QStringLiteral("Verdana"), 10, false, false, false, false, 0xFF0000};
    // Used instead of the fonts when UseCss is set: the chosen CSS file's content.
    bool UseCss = false;
    QByteArray Css;
};

// Font sizes the font page accepts.
inline constexpr int kHtmlFontMinSize = 4;
inline constexpr int kHtmlFontMaxSize = 30;

// "#rrggbb".
QString HtmlColor(std::uint32_t rgb);
// The style part of a font rule: bold, italic or (for an underlined font) oblique when the
// font has exactly that one style, else empty.
QString HtmlFontStyle(const THtmlFont& font);
// The style sheet built from the fonts: the body rule and the four text classes, each rule
// followed by CR LF.
QByteArray HtmlStyleSheet(const THtmlStyle& style);

// True for a value the page may turn into a link: it starts with http://, https://, ftp:// or
// mailto: (without regard to case). Other values are shown as text.
bool IsSafeLinkTarget(const QString& value);

// The HTML page. Every text from the account or the language file is escaped; the page is
// UTF-8 and says so.
bool WriteHtmlExport(const TExportSource& source, const THtmlStyle& style, TExportOutput& output);

} // namespace kv
