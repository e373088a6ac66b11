/*
 * Finds account files from the global settings: AccountFolders builds the folder list,
 * AdditionalAccounts reads extra paths from their own section, and AllAccounts merges the "*.pwd"
 * files of each folder with those extras into one sorted list. AccountExists, ResolveAccountPath
 * and NewAccountName work from these lists, and each call reads the settings and the disk again.
 * WriteAdditionalAccounts is the inverse of AdditionalAccounts and escapes "=" the way it is
 * unescaped.
 */
#include "core/settings/AccountRegistry.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>

namespace kv {
namespace {

const QString kAdditionalSection = QStringLiteral("AdditionalAccounts");
// Stands in for "=" inside stored paths: WriteAdditionalAccounts puts it in and AdditionalAccounts
// turns it back.
const QString kEqualEscape = QStringLiteral("%equal%");

// One character is always kept, so "a/b//" becomes "a/b" while "/" stays "/".
QString WithoutSlash(QString folder) {
    while (folder.size() > 1 && folder.endsWith(QLatin1Char('/')))
        folder.chop(1);
    return folder;
}

bool ContainsNoCase(const QStringList& list, const QString& text) {
    return std::any_of(list.begin(), list.end(),
                       [&](const QString& item) { return item.compare(text, Qt::CaseInsensitive) == 0; });
}

QString WithDefaultExtension(const QString& name) {
    // Only an empty suffix counts as none: "work" becomes "work.pwd", while "work.txt" and
    // "my.notes" are kept as they are.
    return QFileInfo(name).suffix().isEmpty() ? name + QStringLiteral(".pwd") : name;
}

bool HasFolder(const QString& name) {
    return name.contains(QLatin1Char('/'));
}

} // namespace

QStringList AccountFolders(const TFolders& folders, const TIniFile& settings) {
    const QString programAccounts = folders.Program + QStringLiteral("Accounts");
    // Portable mode ignores SearchDirectories and every other folder.
    if (folders.Portable)
        return {programAccounts};
    QStringList list = {folders.Documents + QStringLiteral("Korvane"), folders.Data + QStringLiteral("Accounts")};
    // Compared without case, so the program folder is not listed again when it equals one of the
    // first two.
    if (!ContainsNoCase(list, programAccounts))
        list << programAccounts;
    // Empty values are skipped, but a search directory that repeats an earlier folder is still
    // added.
    for (const auto& entry : settings.SectionValues(QStringLiteral("SearchDirectories")))
        if (!entry.second.isEmpty())
            list << WithoutSlash(entry.second);
    return list;
}

QStringList AdditionalAccounts(const TFolders& folders, const TIniFile& settings) {
    if (folders.Portable)
        return {};
    QStringList accounts;
    for (const auto& entry : settings.SectionValues(kAdditionalSection)) {
        QString path = entry.second;
        path.replace(kEqualEscape, QStringLiteral("="));
        // Missing files are only dropped from the result; their entries stay in the settings until
        // the next WriteAdditionalAccounts.
        if (!path.isEmpty() && QFileInfo(path).isFile())
            accounts << path;
    }
    return accounts;
}

void WriteAdditionalAccounts(TIniFile& settings, const QStringList& accounts) {
    // Erasing first drops stale keys, e.g. Account2 when the list shrank from three entries to
    // two.
    settings.EraseSection(kAdditionalSection);
    for (int i = 0; i < accounts.size(); ++i) {
        QString value = accounts[i];
        value.replace(QStringLiteral("="), kEqualEscape);
        settings.WriteString(kAdditionalSection, QStringLiteral("Account%1").arg(i), value);
    }
}

QStringList AllAccounts(const TFolders& folders, const TIniFile& settings) {
    QStringList accounts;
    for (const QString& folder : AccountFolders(folders, settings)) {
        const QDir dir(folder);
        for (const QString& file : dir.entryList({QStringLiteral("*.pwd")}, QDir::Files | QDir::Hidden))
            accounts << dir.absoluteFilePath(file);
    }
    for (const QString& extra : AdditionalAccounts(folders, settings))
        if (!ContainsNoCase(accounts, extra))
            accounts << extra;
    const auto sortKey = [](const QString& path) {
        const QFileInfo info(path);
        // The control character 7 sorts below printable characters, so names compare first and
        // folders only break ties (case-sensitively): "a.pwd" sorts before "a.pwd2", and "a.pwd"
        // in "/x" before "a.pwd" in "/y".
        return info.fileName() + QChar(7) + info.absolutePath();
    };
    std::sort(accounts.begin(), accounts.end(),
              [&](const QString& a, const QString& b) { return sortKey(a) < sortKey(b); });
    return accounts;
}

bool AccountExists(const QString& name, const TFolders& folders, const TIniFile& settings) {
    const QString file = WithDefaultExtension(name);
    // A path with a folder is checked as given; a relative one resolves against the working
    // directory.
    if (HasFolder(file))
        return QFileInfo(file).isFile();
    for (const QString& folder : AccountFolders(folders, settings))
        if (QFileInfo(QDir(folder).filePath(file)).isFile())
            return true;
    // The folder of each additional account is searched too, so a bare name beside one counts as
    // existing.
    for (const QString& extra : AdditionalAccounts(folders, settings))
        if (QFileInfo(QFileInfo(extra).absoluteDir().filePath(file)).isFile())
            return true;
    return false;
}

QString ResolveAccountPath(const QString& name, const TFolders& folders, const TIniFile& settings) {
    // Unlike AccountExists, the file is not checked for existence here.
    if (HasFolder(name))
        return WithDefaultExtension(name);
    for (const QString& path : AllAccounts(folders, settings))
        if (QFileInfo(path).completeBaseName().compare(name, Qt::CaseInsensitive) == 0)
            return path;
    return QString();
}

QString NewAccountName(const TFolders& folders, const TIniFile& settings, const QString& name,
                       const QString& portableName) {
    QStringList taken;
    for (const QString& path : AllAccounts(folders, settings))
        taken << QFileInfo(path).completeBaseName();
    QString candidate = folders.Portable ? portableName : name;
    // Numbers always build on `name`, never on `portableName`: with "New" and "New (2)" taken the
    // result is "New (3)". This check is case-sensitive, unlike the other lookups.
    for (int number = 2; taken.contains(candidate); ++number)
        candidate = QStringLiteral("%1 (%2)").arg(name).arg(number);
    return candidate;
}

} // namespace kv
