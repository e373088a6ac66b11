/*
 * Holds an INI file as an ordered list of sections, each an ordered list of key/value pairs. Each
 * level also has a hash from the lower-cased name to its position in that list. Load parses the
 * bytes through FromBytes and Save writes ToBytes atomically. Appends only add the new last
 * position to a hash. Removals shift the positions after them, so EraseSection and DeleteKey
 * rebuild both levels of hashes with Reindex. Reads never change the object.
 */
#include "core/settings/IniFile.h"

#include "core/util/AtomicFile.h"
#include "core/util/Utf8.h"

#include <QFile>

namespace kv {
namespace {

// Settings and language files are small; a larger file is not one of ours.
constexpr qint64 kMaxIniFileSize = 64ll << 20;

// Every hash key goes through this, which is what makes section and key lookups ignore case.
QString Lower(const QString& text) {
    return text.toLower();
}

} // namespace

bool TIniFile::Load(const QString& path) {
    // Cleared first, so a missing, unreadable or oversized file leaves an empty object, not the
    // previous contents.
    Clear();
    QFile file(path);
    // A file over 64 MiB counts as unreadable.
    if (!file.open(QIODevice::ReadOnly) || file.size() > kMaxIniFileSize)
        return false;
    *this = FromBytes(file.readAll());
    return true;
}

bool TIniFile::Save(const QString& path, QString* error) const {
    return WriteFileAtomically(path, ToBytes(), error);
}

TIniFile TIniFile::FromBytes(const QByteArray& bytes) {
    TIniFile ini;
    QByteArray data = bytes;
    // The UTF-8 byte-order mark is dropped before decoding, so a first line "[Common]" still
    // starts with '['.
    if (data.startsWith("\xEF\xBB\xBF"))
        data.remove(0, 3);
    const QString text = DecodeLegacyText(data);
    TSection* current = nullptr;
    qsizetype start = 0;
    // The loop uses `<=` so that a last line without a line break is still read: for "a=1" (size
    // 3) one pass takes end = 3, sets start to 4, and the loop stops.
    while (start <= text.size()) {
        qsizetype end = start;
        while (end < text.size() && text[end] != QLatin1Char('\n') && text[end] != QLatin1Char('\r'))
            ++end;
        // A byte-order mark inside the text (files joined together) counts as a blank, so keys
        // never carry one: it would not survive being written back.
        QString line = text.mid(start, end - start);
        line.remove(QChar(0xFEFF));
        line = line.trimmed();
        start = end + 1;
        // CR LF counts as one line break; a lone CR or a lone LF also ends a line.
        if (end < text.size() && text[end] == QLatin1Char('\r') && end + 1 < text.size() &&
            text[end + 1] == QLatin1Char('\n'))
            ++start;
        if (line.isEmpty() || line.startsWith(QLatin1Char(';')))
            continue;
        if (line.startsWith(QLatin1Char('[')) && line.endsWith(QLatin1Char(']'))) {
            // A repeated header returns the section that already exists, so its keys are merged
            // into the first one.
            current = &ini.FindOrAdd(line.mid(1, line.size() - 2).trimmed());
            continue;
        }
        const qsizetype equals = line.indexOf(QLatin1Char('='));
        // Key lines before any header, lines without '=' and lines starting with '=' are dropped.
        if (!current || equals <= 0)
            continue;
        const QString key = line.left(equals).trimmed();
        // The check is made on the lower-cased key: "Key=1" followed by "key=2" keeps 1.
        if (key.isEmpty() || current->Index.contains(Lower(key)))
            continue; // a repeated key keeps its first value
        // The position is recorded before the append, so it points at the entry about to be added.
        current->Index.insert(Lower(key), current->Entries.size());
        current->Entries.append({key, line.mid(equals + 1).trimmed()});
    }
    return ini;
}

QByteArray TIniFile::ToBytes() const {
    QString text;
    // Sections are separated by a blank line. An empty section is still written as its header.
    // Keys keep the spelling they were first stored with. The output is UTF-8 with no byte-order
    // mark.
    for (const TSection& section : FSections) {
        if (!text.isEmpty())
            text += QLatin1Char('\n');
        text += QLatin1Char('[') + section.Name + QStringLiteral("]\n");
        for (const auto& [key, value] : section.Entries)
            text += key + QLatin1Char('=') + value + QLatin1Char('\n');
    }
    return text.toUtf8();
}

const TIniFile::TSection* TIniFile::Find(const QString& section) const {
    const auto it = FIndex.constFind(Lower(section));
    return it == FIndex.constEnd() ? nullptr : &FSections[*it];
}

TIniFile::TSection& TIniFile::FindOrAdd(const QString& section) {
    const auto it = FIndex.constFind(Lower(section));
    if (it != FIndex.constEnd())
        return FSections[*it];
    // The position is taken before the append, so it indexes the new section. The returned
    // reference stays valid only until FSections next changes.
    FIndex.insert(Lower(section), FSections.size());
    FSections.append(TSection{section, {}, {}});
    return FSections.last();
}

// Rebuilds both levels of hashes from the lists. It is needed after any removal, because every
// later position has moved down by one.
void TIniFile::Reindex() {
    FIndex.clear();
    for (qsizetype i = 0; i < FSections.size(); ++i) {
        FIndex.insert(Lower(FSections[i].Name), i);
        TSection& section = FSections[i];
        section.Index.clear();
        for (qsizetype j = 0; j < section.Entries.size(); ++j)
            section.Index.insert(Lower(section.Entries[j].first), j);
    }
}

bool TIniFile::SectionExists(const QString& section) const {
    return Find(section) != nullptr;
}

bool TIniFile::ValueExists(const QString& section, const QString& key) const {
    const TSection* found = Find(section);
    return found && found->Index.contains(Lower(key));
}

QStringList TIniFile::Sections() const {
    QStringList names;
    for (const TSection& section : FSections)
        names << section.Name;
    return names;
}

QStringList TIniFile::Keys(const QString& section) const {
    QStringList keys;
    if (const TSection* found = Find(section))
        for (const auto& entry : found->Entries)
            keys << entry.first;
    return keys;
}

QList<QPair<QString, QString>> TIniFile::SectionValues(const QString& section) const {
    const TSection* found = Find(section);
    return found ? found->Entries : QList<QPair<QString, QString>>();
}

QString TIniFile::ReadString(const QString& section, const QString& key, const QString& defaultValue) const {
    const TSection* found = Find(section);
    if (!found)
        return defaultValue;
    const auto it = found->Index.constFind(Lower(key));
    return it == found->Index.constEnd() ? defaultValue : found->Entries[*it].second;
}

int TIniFile::ReadInteger(const QString& section, const QString& key, int defaultValue) const {
    bool ok = false;
    // A missing key reads as an empty string, which fails toInt, so the default is returned;
    // "12abc" also gives the default.
    const int value = ReadString(section, key).toInt(&ok);
    return ok ? value : defaultValue;
}

bool TIniFile::ReadBool(const QString& section, const QString& key, bool defaultValue) const {
    // "2" reads as true, "0" as false, and "abc" or a missing key as `defaultValue`.
    return ReadInteger(section, key, defaultValue ? 1 : 0) != 0;
}

void TIniFile::WriteString(const QString& section, const QString& key, const QString& value) {
    QString clean = value;
    // Each CR and each LF becomes its own blank, so "a\r\nb" is stored as "a  b".
    clean.replace(QLatin1Char('\r'), QLatin1Char(' ')).replace(QLatin1Char('\n'), QLatin1Char(' '));
    TSection& target = FindOrAdd(section);
    const auto it = target.Index.constFind(Lower(key));
    // An existing key keeps its place in the file and its first spelling; only the value changes.
    if (it != target.Index.constEnd()) {
        target.Entries[*it].second = clean;
        return;
    }
    target.Index.insert(Lower(key), target.Entries.size());
    target.Entries.append({key, clean});
}

void TIniFile::WriteInteger(const QString& section, const QString& key, int value) {
    WriteString(section, key, QString::number(value));
}

void TIniFile::WriteBool(const QString& section, const QString& key, bool value) {
    WriteString(section, key, value ? QStringLiteral("1") : QStringLiteral("0"));
}

void TIniFile::EraseSection(const QString& section) {
    const auto it = FIndex.constFind(Lower(section));
    if (it == FIndex.constEnd())
        return;
    FSections.removeAt(*it);
    Reindex();
}

void TIniFile::DeleteKey(const QString& section, const QString& key) {
    const auto it = FIndex.constFind(Lower(section));
    if (it == FIndex.constEnd())
        return;
    TSection& target = FSections[*it];
    const auto entry = target.Index.constFind(Lower(key));
    if (entry == target.Index.constEnd())
        return;
    target.Entries.removeAt(*entry);
    Reindex();
}

void TIniFile::Clear() {
    FSections.clear();
    FIndex.clear();
}

} // namespace kv
