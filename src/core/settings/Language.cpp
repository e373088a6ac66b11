/*
 * Looks up texts in the current language, then in the default language, then in the English file.
 * Each file is parsed once into a cached TIniFile, and the cache is guarded by FMutex.
 * SetCurrentLanguage with a new name, and Reload, empty the cache. FileLocked refills it lazily,
 * also caching an empty file for names that are missing or not allowed, so those are not probed
 * again until the next clear. The process-wide instance is created and replaced under a separate
 * mutex.
 */
#include "core/settings/Language.h"

#include "core/settings/Folders.h"
#include "core/util/ResourceFolder.h"

#include <QDir>
#include <QFileInfo>
#include <QMutexLocker>

#include <algorithm>
#include <utility>

namespace kv {

const QString TLanguage::ErrorMarker = QStringLiteral("#__ERROR__#");
const QString TLanguage::EnglishFile = QStringLiteral("eng.lng");
const QString TLanguage::HostApp = QStringLiteral("Korvane");

TLanguage::TLanguage(const QString& languageFolder) : FFolder(languageFolder) {
    // The trailing slash lets the folder be joined directly with a file name.
    if (!FFolder.isEmpty() && !FFolder.endsWith(QLatin1Char('/')))
        FFolder += QLatin1Char('/');
}

QString TLanguage::Folder() const {
    return FFolder;
}

QString TLanguage::CurrentLanguage() const {
    QMutexLocker lock(&FMutex);
    return CurrentLocked();
}

void TLanguage::SetCurrentLanguage(const QString& fileName) {
    QMutexLocker lock(&FMutex);
    // Setting the same name again keeps the parsed files.
    if (FCurrent == fileName)
        return;
    FCurrent = fileName;
    // A language change re-reads the files, so an edited or replaced file takes effect.
    FCache.clear();
}

QString TLanguage::DefaultLanguage() const {
    QMutexLocker lock(&FMutex);
    return FDefault;
}

void TLanguage::SetDefaultLanguage(const QString& fileName) {
    QMutexLocker lock(&FMutex);
    FDefault = fileName;
}

QString TLanguage::CurrentLocked() const {
    // The empty account option stands for the default language; it is resolved at each
    // lookup so a later default still applies.
    return FCurrent.isEmpty() ? FDefault : FCurrent;
}

QString TLanguage::GetText(const QString& section, const QString& key) const {
    QMutexLocker lock(&FMutex);
    // An empty default name, or a name repeated in this list, costs only a cache hit: an invalid
    // name reads as an empty file.
    for (const QString& fileName : {CurrentLocked(), FDefault, EnglishFile}) {
        // The error marker as default tells a missing key apart from an empty value, so "key="
        // returns "" without falling back.
        const QString value = FileLocked(fileName)->ReadString(section, key, ErrorMarker);
        if (value != ErrorMarker)
            return DecodeValue(value);
    }
    return ErrorMarker;
}

QString TLanguage::ReadFromFile(const QString& fileName, const QString& section, const QString& key) const {
    QMutexLocker lock(&FMutex);
    const QString value = FileLocked(fileName)->ReadString(section, key, ErrorMarker);
    return value == ErrorMarker ? value : DecodeValue(value);
}

bool TLanguage::FileExists(const QString& fileName) const {
    if (!IsValidFileName(fileName))
        return false;
    const QFileInfo info(PathOf(fileName));
    return info.isFile();
}

QStringList TLanguage::LanguageFiles() const {
    QDir dir(FFolder);
    // The first listing matches "*.lng" with case; the second pass adds names such as "DEU.LNG".
    QStringList files = dir.entryList({QStringLiteral("*.lng")}, QDir::Files | QDir::NoDotAndDotDot, QDir::Name);
    // The name filter is case-sensitive on Linux; the extension is not meant to be.
    const QStringList all = dir.entryList(QDir::Files | QDir::NoDotAndDotDot, QDir::Name);
    for (const QString& name : all) {
        if (name.endsWith(QStringLiteral(".lng"), Qt::CaseInsensitive) && !files.contains(name))
            files.append(name);
    }
    // Drops names that IsValidFileName rejects, such as ".lng".
    files.removeIf([](const QString& name) { return !IsValidFileName(name); });
    // Sorting ignores case, so "deu.lng" comes before "Eng.lng".
    std::sort(files.begin(), files.end(),
              [](const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
    return files;
}

QList<TLanguageEntry> TLanguage::Languages() const {
    QList<TLanguageEntry> entries;
    // Called before locking; LanguageFiles reads only FFolder and the folder listing.
    const QStringList files = LanguageFiles();
    QMutexLocker lock(&FMutex);
    for (const QString& fileName : files) {
        const std::shared_ptr<const TIniFile> ini = FileLocked(fileName);
        // Files whose HostApp names another product are left out of the list.
        if (ini->ReadString(QStringLiteral("Common"), QStringLiteral("HostApp"))
                .compare(HostApp, Qt::CaseInsensitive) != 0)
            continue;
        entries.append(
            {ini->ReadString(QStringLiteral("Common"), QStringLiteral("Language"), QStringLiteral("ERROR")), fileName});
    }
    return entries;
}

void TLanguage::Reload() {
    QMutexLocker lock(&FMutex);
    FCache.clear();
}

QString TLanguage::DecodeValue(const QString& value) {
    QString decoded = value;
    // "a%20b%13" becomes "a b\r".
    decoded.replace(QStringLiteral("%13"), QStringLiteral("\r"));
    decoded.replace(QStringLiteral("%20"), QStringLiteral(" "));
    return decoded;
}

bool TLanguage::IsValidFileName(const QString& fileName) {
    // ".lng" alone is 4 characters, so a name needs at least one more; "x.lng" passes, while
    // "../x.lng" and "a/x.lng" fail.
    return fileName.size() > 4 && fileName.endsWith(QStringLiteral(".lng"), Qt::CaseInsensitive) &&
           !fileName.startsWith(QLatin1Char('.')) && !fileName.contains(QLatin1Char('/')) &&
           !fileName.contains(QLatin1Char('\\')) && !fileName.contains(QChar(0));
}

QString TLanguage::PathOf(const QString& fileName) const {
    return FindPathNoCase(FFolder, fileName);
}

std::shared_ptr<const TIniFile> TLanguage::FileLocked(const QString& fileName) const {
    // Lower-casing makes "ENG.lng" and "eng.lng" share one cache entry.
    const QString cacheKey = fileName.toLower();
    if (const auto found = FCache.constFind(cacheKey); found != FCache.constEnd())
        return found.value();
    auto ini = std::make_shared<TIniFile>();
    // A missing file, or a name that is not a language file name, reads as empty.
    if (IsValidFileName(fileName) && QFileInfo(PathOf(fileName)).isFile())
        ini->Load(PathOf(fileName));
    // A missing file is cached as an empty TIniFile, so later lookups do not touch the disk until
    // the cache is cleared.
    FCache.insert(cacheKey, ini);
    return ini;
}

namespace {

QMutex GlobalMutex;
std::shared_ptr<TLanguage> GlobalLanguage;

} // namespace

std::shared_ptr<TLanguage> Language() {
    QMutexLocker lock(&GlobalMutex);
    // Created on first use under GlobalMutex; after SetLanguage(nullptr) the next call creates a
    // fresh lookup.
    if (!GlobalLanguage)
        GlobalLanguage = std::make_shared<TLanguage>(TFolders::Detect().LanguageFolder());
    return GlobalLanguage;
}

void SetLanguage(std::shared_ptr<TLanguage> language) {
    QMutexLocker lock(&GlobalMutex);
    GlobalLanguage = std::move(language);
}

QString GetText(const QString& section, const QString& key) {
    // The returned shared_ptr keeps the lookup alive for this call even if SetLanguage replaces it
    // meanwhile.
    return Language()->GetText(section, key);
}

} // namespace kv
