#pragma once

#include "core/settings/IniFile.h"

#include <QHash>
#include <QList>
#include <QMutex>
#include <QString>
#include <QStringList>

#include <memory>

namespace kv {

// One installed language: its display name and its file name ("eng.lng").
struct TLanguageEntry {
    QString Name;
    QString FileName;

    bool operator==(const TLanguageEntry&) const = default;
};

// The user-visible texts of the program, looked up by section and key in the language files
// (INI files named "*.lng" in the language folder). Section "Common" describes a file
// ("HostApp" = the product, "Language" = the display name), "Global" holds shared texts and
// every form has a section named like the form.
//
// Texts that carry values are formatted by the caller with QString::arg ("%1", "%2"), never
// with printf-style formatting, because the texts come from files the user may replace.
//
// Language file names are outside input (options files): only a bare name ending in ".lng"
// is opened, and only inside the language folder; any other name reads as an empty file.
//
// All methods may be called from any thread.
class TLanguage {
public:
    // The value a lookup gives for a key that is missing everywhere; callers show it unchanged.
    static const QString ErrorMarker;
    // The last fallback, which must exist.
    static const QString EnglishFile;
    // The product name that "Common"/"HostApp" must hold (compared without regard to case).
    static const QString HostApp;

    explicit TLanguage(const QString& languageFolder);

    QString Folder() const;

    // The current language file (the account option); when it is empty it becomes the default
    // language before any lookup, so this never returns empty while a default is set.
    QString CurrentLanguage() const;
    void SetCurrentLanguage(const QString& fileName);
    // The default language file (the global option).
    QString DefaultLanguage() const;
    void SetDefaultLanguage(const QString& fileName);

    // The text under (section, key): from the current language, else from the default
    // language, else from "eng.lng"; "%13" and "%20" decoded. The error marker when it is
    // missing in all three.
    QString GetText(const QString& section, const QString& key) const;

    // The decoded value under (section, key) of one language file only, or the error marker.
    QString ReadFromFile(const QString& fileName, const QString& section, const QString& key) const;

    // True when `fileName` is an acceptable language file name and the file exists.
    bool FileExists(const QString& fileName) const;

    // File names of the language files ("*.lng", regular files only), sorted.
    QStringList LanguageFiles() const;
    // The languages for this product, in the order of LanguageFiles(); a file without a
    // display name is listed as "ERROR".
    QList<TLanguageEntry> Languages() const;

    // Drops every parsed file so the next lookup reads the files again.
    void Reload();

    // Replaces every "%13" by a carriage return and every "%20" by a blank.
    static QString DecodeValue(const QString& value);
    // A bare file name ending in ".lng": no folder part, no leading dot, no NUL.
    static bool IsValidFileName(const QString& fileName);

private:
    QString CurrentLocked() const;
    std::shared_ptr<const TIniFile> FileLocked(const QString& fileName) const;
    QString PathOf(const QString& fileName) const;

    QString FFolder;
    QString FCurrent;
    QString FDefault;
    mutable QMutex FMutex;
    // Parsed files by lower-case file name; a file is parsed once until the language changes.
    mutable QHash<QString, std::shared_ptr<const TIniFile>> FCache;
};

// The process-wide language lookup that every part of the program reads. Until one is
// installed, a lookup on the language folder of the running program is created on first use.
std::shared_ptr<TLanguage> Language();
// Installs `language` as the process-wide lookup (nullptr: back to the lazily created one).
void SetLanguage(std::shared_ptr<TLanguage> language);
// GetText of the process-wide lookup.
QString GetText(const QString& section, const QString& key);

} // namespace kv
