#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

namespace kv {

// An INI file held whole in memory: "[Section]" lines, then "key=value" lines. Sections and
// keys keep the order of the file and are found without regard to case. Keys and values are
// trimmed; lines starting with ";" and lines without "=" are ignored. A repeated section adds
// its keys to the first one, and a repeated key keeps its first value. Booleans are written
// 1/0 and read as true for any non-zero integer; numbers that do not parse read as the
// default. The text is UTF-8; a file that is not valid UTF-8 is read as Latin-1.
class TIniFile {
public:
    TIniFile() = default;

    // Reads the file; a missing or unreadable file reads as empty. True when it was read.
    bool Load(const QString& path);
    // Writes the whole file atomically (a crash leaves the old or the new file). False with
    // `error` set when it could not be written; the old file is then untouched.
    bool Save(const QString& path, QString* error = nullptr) const;

    static TIniFile FromBytes(const QByteArray& bytes);
    QByteArray ToBytes() const;

    bool SectionExists(const QString& section) const;
    bool ValueExists(const QString& section, const QString& key) const;
    QStringList Sections() const;
    QStringList Keys(const QString& section) const;
    // The section's entries (key, value) in file order.
    QList<QPair<QString, QString>> SectionValues(const QString& section) const;

    QString ReadString(const QString& section, const QString& key, const QString& defaultValue = QString()) const;
    int ReadInteger(const QString& section, const QString& key, int defaultValue) const;
    bool ReadBool(const QString& section, const QString& key, bool defaultValue) const;

    // Line breaks in a value cannot be stored and become blanks.
    void WriteString(const QString& section, const QString& key, const QString& value);
    void WriteInteger(const QString& section, const QString& key, int value);
    void WriteBool(const QString& section, const QString& key, bool value);

    void EraseSection(const QString& section);
    void DeleteKey(const QString& section, const QString& key);
    void Clear();

private:
    struct TSection {
        QString Name;
        QList<QPair<QString, QString>> Entries;
        QHash<QString, qsizetype> Index; // lower-case key -> entry
    };

    const TSection* Find(const QString& section) const;
    TSection& FindOrAdd(const QString& section);
    void Reindex();

    QList<TSection> FSections;
    QHash<QString, qsizetype> FIndex; // lower-case section name -> section
};

} // namespace kv
