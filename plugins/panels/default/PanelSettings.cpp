/*
 * Keeps the panel's settings in an INI-style text file and parses it line by line, so the rest of
 * the file is left alone. ReadPanelSettings looks up keys in the "DefaultKVPanel" section through
 * Value and IntValue, then clamps or checks each one. WritePanelSettings builds that section again
 * from a TPanelSettings and splices it in where the old section stood. Both start from ReadText,
 * so a missing or unreadable file reads as empty text: reading then gives the defaults, and
 * writing creates the file.
 */
#include "PanelSettings.h"

#include <QFile>
#include <QSaveFile>
#include <QStringList>

namespace kvpanel {
namespace {

const QString kSection = QStringLiteral("DefaultKVPanel");

// Only the trimmed line's first and last characters decide. "[ DefaultKVPanel ]" gives the name
// "DefaultKVPanel", while "[a]b" is not a section.
bool IsSectionLine(const QString& line, QString* name = nullptr) {
    const QString trimmed = line.trimmed();
    if (!trimmed.startsWith(QLatin1Char('[')) || !trimmed.endsWith(QLatin1Char(']')))
        return false;
    if (name)
        *name = trimmed.mid(1, trimmed.size() - 2).trimmed();
    return true;
}

QString ReadText(const QString& file) {
    QFile in(file);
    return in.open(QIODevice::ReadOnly) ? QString::fromUtf8(in.readAll()) : QString();
}

// The value of `key` in `section` (names without regard to case); `fallback` when absent.
QString Value(const QStringList& lines, const QString& section, const QString& key, const QString& fallback) {
    bool inSection = false;
    for (const QString& line : lines) {
        QString name;
        if (IsSectionLine(line, &name)) {
            inSection = name.compare(section, Qt::CaseInsensitive) == 0;
            continue;
        }
        // Lines before the first header belong to no section. The first matching key wins, so a
        // later duplicate is ignored. equals > 0 skips lines that start with '='. trimmed() also
        // strips the '\r' left by splitting CRLF text at '\n'.
        const qsizetype equals = line.indexOf(QLatin1Char('='));
        if (inSection && equals > 0 && line.left(equals).trimmed().compare(key, Qt::CaseInsensitive) == 0)
            return line.mid(equals + 1).trimmed();
    }
    return fallback;
}

int IntValue(const QStringList& lines, const QString& key, int fallback) {
    bool ok = false;
    // toInt fails on an empty or non-numeric value, so a missing key or "Opacity=abc" gives the
    // fallback, 100.
    const int value = Value(lines, kSection, key, QString()).toInt(&ok);
    return ok ? value : fallback;
}

} // namespace

TPanelSettings ReadPanelSettings(const QString& file) {
    const QStringList lines = ReadText(file).split(QLatin1Char('\n'));
    TPanelSettings settings;
    // Out-of-range values are clamped: Opacity=10 becomes 30, and Opacity=250 becomes 100.
    settings.Opacity = qBound(30, IntValue(lines, QStringLiteral("Opacity"), 100), 100);
    settings.RememberPosition = IntValue(lines, QStringLiteral("RememberPosition"), 1) != 0;
    const int width = IntValue(lines, QStringLiteral("Width"), 0);
    const int height = IntValue(lines, QStringLiteral("Height"), 0);
    // Bounds are set only when both sizes are positive; Left and Top default to 0.
    if (width > 0 && height > 0)
        settings.Bounds =
            QRect(IntValue(lines, QStringLiteral("Left"), 0), IntValue(lines, QStringLiteral("Top"), 0), width, height);
    // The language comes from the program's "Common" section. Any value starting with "deu", in
    // any case, selects German.
    settings.German = Value(lines, QStringLiteral("Common"), QStringLiteral("Language"), QString())
                          .startsWith(QLatin1String("deu"), Qt::CaseInsensitive);
    return settings;
}

bool WritePanelSettings(const QString& file, const TPanelSettings& settings) {
    const QString text = ReadText(file);
    // A new or empty file, or one that already holds any CRLF, gets CRLF; otherwise LF. Only the
    // panel's own lines use eol.
    const QString eol =
        text.contains(QLatin1String("\r\n")) || text.isEmpty() ? QStringLiteral("\r\n") : QStringLiteral("\n");
    QStringList section = {QLatin1Char('[') + kSection + QLatin1Char(']'),
                           QStringLiteral("Opacity=%1").arg(settings.Opacity),
                           QStringLiteral("RememberPosition=%1").arg(settings.RememberPosition ? 1 : 0)};
    // Empty bounds write no position keys, and ReadPanelSettings reads their absence back as empty
    // Bounds.
    if (!settings.Bounds.isEmpty())
        section << QStringLiteral("Left=%1").arg(settings.Bounds.left())
                << QStringLiteral("Top=%1").arg(settings.Bounds.top())
                << QStringLiteral("Width=%1").arg(settings.Bounds.width())
                << QStringLiteral("Height=%1").arg(settings.Bounds.height());

    // Lines keep their own endings; the panel's section is dropped and written again at its place
    // (at the end when it was not there).
    QStringList lines = text.split(QLatin1Char('\n'));
    QStringList kept;
    qsizetype at = -1;
    bool inSection = false;
    // Each line from a matching header up to the next header is dropped, and so is every repeat of
    // the section. at remembers where the first one stood in kept.
    for (qsizetype i = 0; i < lines.size(); ++i) {
        QString name;
        if (IsSectionLine(lines[i], &name)) {
            inSection = name.compare(kSection, Qt::CaseInsensitive) == 0;
            if (inSection && at < 0)
                at = kept.size();
        }
        if (!inSection)
            kept << lines[i];
    }
    QString sectionText;
    for (const QString& line : section)
        sectionText += line + eol;
    QString result;
    if (at < 0) {
        result = text;
        // Adds a line end when the file lacks a final newline, so that the header starts on a line
        // of its own.
        if (!result.isEmpty() && !result.endsWith(QLatin1Char('\n')))
            result += eol;
        result += sectionText;
    } else {
        // Joining with '\n' alone restores the original endings, because each kept line still
        // carries its '\r'. For example, kept ["[A]\r","x=1\r","[B]\r"] with at 2 gives
        // "[A]\r\nx=1\r\n", then the section, then "[B]\r".
        QStringList before = kept.mid(0, at);
        QStringList after = kept.mid(at);
        result = before.join(QLatin1Char('\n'));
        if (!before.isEmpty())
            result += QLatin1Char('\n');
        result += sectionText + after.join(QLatin1Char('\n'));
    }
    QSaveFile out(file);
    // If the file cannot be opened for writing, the function returns false and the file on disk is
    // untouched.
    if (!out.open(QIODevice::WriteOnly))
        return false;
    // The settings file stays as private as it was.
    if (QFile::exists(file))
        out.setPermissions(QFile::permissions(file));
    else
        out.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    out.write(result.toUtf8());
    // Nothing reaches the target file until commit, and its result is the function's result.
    return out.commit();
}

} // namespace kvpanel
