/*
 * Reads on-screen keyboard layouts from INI files and assembles the layout the keyboard uses.
 * ReadKeyboardLayout checks the file and its size and reads a capped number of bytes.
 * ParseKeyboardLayout then checks every name, key and caption in turn and stops at the first
 * breach, giving a status and an English detail but never a partial layout. WithFallback fills a
 * layout's gaps from another, and LoadLayoutInUse stacks the stored file over the default file
 * over the built-in US layout. ListKeyboardLayouts reads each candidate file to label the language
 * menu.
 */
#include "core/secureinput/KeyboardLayout.h"

#include "core/settings/IniFile.h"
#include "core/util/ResourceFolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>

namespace kv {
namespace {

const QString kCommon = QStringLiteral("Common");
const QString kButtons = QStringLiteral("Buttons");
// What a lookup of an absent key gave in the first layouts' reader; such a value is missing.
const QString kErrorMarker = QStringLiteral("*#Error#*");

// Splits a text into its characters (code points), each kept as its UTF-16 units.
QList<QString> Characters(const QString& text) {
    // A high surrogate followed by a low one forms one character; a lone surrogate becomes a
    // one-unit entry of its own, which IsPrintable later refuses. "a" followed by an emoji gives
    // two entries.
    QList<QString> result;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            result.append(text.mid(i, 2));
            ++i;
        } else {
            result.append(QString(text[i]));
        }
    }
    return result;
}

// Control characters cannot be typed and would break a caption; a lone surrogate is no character.
bool IsPrintable(const QString& character) {
    const char32_t code =
        character.size() == 2 ? QChar::surrogateToUcs4(character[0], character[1]) : char32_t(character[0].unicode());
    // C0 controls (below 0x20) and DEL with the C1 controls (0x7F to 0x9F) are refused; a tab,
    // code 9, fails here.
    if (code < 0x20 || (code >= 0x7F && code <= 0x9F))
        return false;
    return !(character.size() == 1 && character[0].isSurrogate());
}

bool AllPrintable(const QString& text) {
    const QList<QString> characters = Characters(text);
    // An empty text passes, since all_of over nothing is true, so empty names and captions are not
    // refused by this check.
    return std::all_of(characters.begin(), characters.end(), IsPrintable);
}

QString ValueOf(const TIniFile& ini, const QString& section, const QString& key) {
    const QString value = ini.ReadString(section, key);
    return value == kErrorMarker ? QString() : value;
}

TLayoutReadResult Refuse(TLayoutStatus status, const QString& detail) {
    TLayoutReadResult result;
    result.Status = status;
    result.Detail = detail;
    return result;
}

bool IsBareIniName(const QString& name) {
    // A leading dot, either slash or a NUL refuses the name, so it can only name a non-hidden file
    // directly in the folder: "Deutsch.INI" passes, "../x.ini" does not.
    return !name.isEmpty() && !name.startsWith(QLatin1Char('.')) && !name.contains(QLatin1Char('/')) &&
           !name.contains(QLatin1Char('\\')) && !name.contains(QChar(0)) &&
           name.endsWith(QLatin1String(".ini"), Qt::CaseInsensitive);
}

} // namespace

bool IsCaseLetterPair(const TLayoutKey& key) {
    // "a"/"A" gives true; "5"/"5" fails the first test and "1"/"!" the second.
    return key.Normal != key.Shifted && key.Normal.toUpper() == key.Shifted.toUpper();
}

QString ShownCharacter(const TLayoutKey& key, bool shift, bool caps) {
    // With Caps on a letter pair, Shift's meaning is swapped: key a/A shows "A" with Caps alone
    // and "a" with Caps and Shift.
    if (caps && IsCaseLetterPair(key))
        return shift ? key.Normal : key.Shifted;
    return shift ? key.Shifted : key.Normal;
}

QString EscapeMnemonic(const QString& caption) {
    QString result = caption;
    // "R&D" becomes "R&&D", so the button shows the ampersand instead of underlining the next
    // letter.
    return result.replace(QLatin1Char('&'), QStringLiteral("&&"));
}

QString TKeyboardLayout::MenuCaption() const {
    // "English (US QWERTY)"; an empty layout name still gives the brackets, "English ()".
    return Language + QStringLiteral(" (") + LayoutName + QLatin1Char(')');
}

TLayoutReadResult ParseKeyboardLayout(const QByteArray& bytes) {
    // The size cap is checked before any parsing, so bytes passed here directly are capped as
    // well.
    if (bytes.size() > kMaxLayoutFileSize)
        return Refuse(TLayoutStatus::lsTooLarge, QStringLiteral("the file is larger than 64 KiB"));
    const TIniFile ini = TIniFile::FromBytes(bytes);
    if (!ini.SectionExists(kButtons))
        return Refuse(TLayoutStatus::lsNotLayout, QStringLiteral("no [Buttons] section"));

    TLayoutReadResult result;
    TKeyboardLayout& layout = result.Layout;
    layout.Language = ValueOf(ini, kCommon, QStringLiteral("Language"));
    layout.LayoutName = ValueOf(ini, kCommon, QStringLiteral("KeyboartLayout"));
    // A language is required while the layout name may be empty; both then go through the name
    // checks below.
    if (layout.Language.isEmpty())
        return Refuse(TLayoutStatus::lsNotLayout, QStringLiteral("no language name"));
    for (const QString* name : {&layout.Language, &layout.LayoutName}) {
        // Length counts code points, so 64 characters outside the basic plane pass although they
        // take 128 UTF-16 units; the detail quotes at most 80 units.
        if (Characters(*name).size() > kMaxLayoutNameLength || !AllPrintable(*name))
            return Refuse(TLayoutStatus::lsBadName, QStringLiteral("the name \"%1\" is refused").arg(name->left(80)));
    }

    for (int i = 0; i < kLayoutKeyCount; ++i) {
        const QString value = ValueOf(ini, kButtons, QString::number(i + 1));
        const QList<QString> characters = Characters(value);
        // Two characters give normal and shifted, and one serves for both since first and last
        // coincide. None leaves the key empty for WithFallback. "aA" gives a/A, "5" gives 5/5, and
        // "abc" is refused.
        if (characters.size() > 2)
            return Refuse(TLayoutStatus::lsBadKey, QStringLiteral("key %1 holds more than two characters").arg(i + 1));
        if (!std::all_of(characters.begin(), characters.end(), IsPrintable))
            return Refuse(TLayoutStatus::lsBadKey, QStringLiteral("key %1 holds a control character").arg(i + 1));
        if (!characters.isEmpty()) {
            layout.Keys[i].Normal = characters.first();
            layout.Keys[i].Shifted = characters.last();
        }
    }

    for (int i = 0; i < lfkCount; ++i) {
        const QString value = ValueOf(ini, kButtons, QLatin1String(kLayoutFunctionKeyNames[i]));
        // An empty caption passes and stays empty here, to be filled later from the fallback.
        if (Characters(value).size() > kMaxLayoutCaptionLength || !AllPrintable(value))
            return Refuse(
                TLayoutStatus::lsBadCaption,
                QStringLiteral("the caption of %1 is refused").arg(QLatin1String(kLayoutFunctionKeyNames[i])));
        layout.Captions[i] = value;
    }
    return result;
}

TLayoutReadResult ReadKeyboardLayout(const QString& path) {
    const QFileInfo info(path);
    // Existence and type are checked first, so a folder or a missing path reports lsMissing rather
    // than a read error.
    if (!info.exists() || !info.isFile())
        return Refuse(TLayoutStatus::lsMissing, QStringLiteral("no such file"));
    if (info.size() > kMaxLayoutFileSize)
        return Refuse(TLayoutStatus::lsTooLarge, QStringLiteral("the file is larger than 64 KiB"));
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return Refuse(TLayoutStatus::lsUnreadable, file.errorString());
    // Read one byte past the cap, so a file that grew since the size check is still refused.
    const QByteArray bytes = file.read(kMaxLayoutFileSize + 1);
    if (file.error() != QFileDevice::NoError)
        return Refuse(TLayoutStatus::lsUnreadable, file.errorString());
    return ParseKeyboardLayout(bytes);
}

TKeyboardLayout WithFallback(const TKeyboardLayout& layout, const TKeyboardLayout& fallback) {
    TKeyboardLayout result = layout;
    // A key counts as empty only by its normal character, and then both parts are taken from the
    // fallback.
    for (int i = 0; i < kLayoutKeyCount; ++i) {
        if (result.Keys[i].IsEmpty())
            result.Keys[i] = fallback.Keys[i];
    }
    for (int i = 0; i < lfkCount; ++i) {
        if (result.Captions[i].isEmpty())
            result.Captions[i] = fallback.Captions[i];
    }
    return result;
}

const TKeyboardLayout& BuiltInEnglishLayout() {
    // Built once on first use. The two strings run in parallel over the 47 keys row by row, so
    // index i is key i+1: normal[0] is '`' and shifted[0] is '~'.
    static const TKeyboardLayout layout = [] {
        const QString normal = QStringLiteral("`1234567890-=qwertyuiop[]\\asdfghjkl;'zxcvbnm,./");
        const QString shifted = QStringLiteral("~!@#$%^&*()_+QWERTYUIOP{}|ASDFGHJKL:\"ZXCVBNM<>?");
        TKeyboardLayout built;
        built.Language = QStringLiteral("English");
        built.LayoutName = QStringLiteral("US QWERTY");
        for (int i = 0; i < kLayoutKeyCount; ++i)
            built.Keys[i] = {QString(normal[i]), QString(shifted[i])};
        built.Captions = {QStringLiteral("Backspace"), QStringLiteral("Tab"),   QStringLiteral("Enter"),
                          QStringLiteral("Caps Lock"), QStringLiteral("Shift"), QStringLiteral("Shift")};
        return built;
    }();
    return layout;
}

QList<TLayoutFile> ListKeyboardLayouts(const QString& folder) {
    QList<TLayoutFile> result;
    // An empty folder returns nothing; QDir would otherwise list the current directory.
    if (folder.isEmpty())
        return result;
    QFileInfoList infos = QDir(folder).entryInfoList(QDir::Files | QDir::Hidden, QDir::Unsorted);
    std::sort(infos.begin(), infos.end(), [](const QFileInfo& a, const QFileInfo& b) {
        // Names that differ only in case are ordered case-sensitively, so the order is fixed.
        const int order = a.fileName().compare(b.fileName(), Qt::CaseInsensitive);
        return order != 0 ? order < 0 : a.fileName() < b.fileName();
    });
    for (const QFileInfo& info : infos) {
        // The cap counts listed entries, refused ones included, but not files skipped for their
        // name or type.
        if (result.size() >= kMaxLayoutFiles)
            break;
        if (!IsBareIniName(info.fileName()) || !info.isFile())
            continue;
        TLayoutFile entry;
        entry.FileName = info.fileName();
        entry.Path = info.filePath();
        const TLayoutReadResult read = ReadKeyboardLayout(entry.Path);
        entry.Status = read.Status;
        if (read.Ok()) {
            entry.Language = read.Layout.Language;
            entry.LayoutName = read.Layout.LayoutName;
            entry.MenuCaption = read.Layout.MenuCaption();
        } else {
            // A refused file is listed under its file name, since it has no usable language.
            entry.MenuCaption = entry.FileName;
        }
        result.append(entry);
    }
    return result;
}

bool IsStoredLayout(const QString& language, const QString& storedFileName) {
    // "Deutsch" matches "deutsch.INI"; the empty-language guard stops "" from matching a stored
    // ".ini".
    return !language.isEmpty() && (language + QStringLiteral(".ini")).compare(storedFileName, Qt::CaseInsensitive) == 0;
}

TLayoutInUse LoadLayoutInUse(const QString& folder, const QString& storedFileName) {
    TLayoutInUse result;
    const QString defaultPath = FindPathNoCase(folder, kDefaultLayoutFile);
    const TLayoutReadResult defaults = ReadKeyboardLayout(defaultPath);
    // When the default file reads, its own gaps are filled from the built-in layout; otherwise the
    // built-in layout is the whole fallback.
    const TKeyboardLayout fallback =
        defaults.Ok() ? WithFallback(defaults.Layout, BuiltInEnglishLayout()) : BuiltInEnglishLayout();

    TLayoutReadResult chosen;
    QString chosenPath;
    if (IsBareIniName(storedFileName)) {
        chosenPath = FindPathNoCase(folder, storedFileName);
        chosen = ReadKeyboardLayout(chosenPath);
    } else {
        // A stored name that is not a bare .ini name is treated as missing without touching the
        // disk.
        chosen = Refuse(TLayoutStatus::lsMissing, QStringLiteral("not a layout file name"));
    }
    // Status reports how the stored file read even when the default layout is used instead.
    result.Status = chosen.Status;
    if (chosen.Ok()) {
        result.FileName = QFileInfo(chosenPath).fileName();
        result.Layout = WithFallback(chosen.Layout, fallback);
    } else {
        // After a fallback, FileName is the default file's name from the case-insensitive lookup.
        result.FileName = QFileInfo(defaultPath).fileName();
        result.Layout = fallback;
    }
    return result;
}

} // namespace kv
