// The files shipped in resources/: the generator's dictionary, the on-screen keyboard layouts,
// the group templates and the log-on banner must have the shape their readers expect.

#include "core/settings/IniFile.h"

#include "unit/TestSupport.h"

#include <QDir>
#include <QRegularExpression>
#include <QSet>
#include <QStringDecoder>

#include <gtest/gtest.h>

#include <string>

namespace kv {
namespace {

// Resources sit in a resources folder two levels above the fixtures directory; cleanPath folds the
// ".." steps, so these paths compare equal to the ones FilesIn builds.
QString ResourcePath(const QString& relative) {
    return QDir::cleanPath(QStringLiteral(KORVANE_FIXTURES_DIR "/../../resources/") + relative);
}

// Returns the full paths of the plain files in a resources subfolder that match a wildcard, sorted
// by name; a folder that does not exist gives an empty list.
QStringList FilesIn(const QString& folder, const QString& pattern) {
    const QDir dir(ResourcePath(folder));
    QStringList paths;
    for (const QString& name : dir.entryList({pattern}, QDir::Files, QDir::Name))
        paths << dir.filePath(name);
    return paths;
}

// Decodes the whole buffer and reports whether the decoder met any byte sequence that is not valid
// UTF-8; an empty buffer counts as valid.
bool IsUtf8(const QByteArray& bytes) {
    QStringDecoder decoder(QStringDecoder::Utf8);
    (void)decoder.decode(bytes);
    return !decoder.hasError();
}

TEST(ShippedResourcesTest, DictionaryHoldsEnoughPlainWordsInShuffledOrder) {
    const QByteArray bytes = kvtest::ReadAll(ResourcePath(QStringLiteral("Dictionaries/dic.dic")));
    ASSERT_FALSE(bytes.isEmpty());
    EXPECT_FALSE(bytes.contains('\r')) << "one word per line, LF only";

    // The generator splits lines at blanks and counts words of 2 to 20 characters; the shipped list
    // keeps to plain lower-case words so that every letter-case option gives a readable result.
    static const QRegularExpression plainWord(QStringLiteral("^[a-z]{3,12}$"));
    // Splitting at LF yields one extra, empty element after a final line feed; the assertion below
    // requires it and the loop then stops before it.
    const QList<QByteArray> lines = bytes.split('\n');
    ASSERT_TRUE(lines.last().isEmpty()) << "the last line ends with a line feed";
    QStringList words;
    QSet<QString> seen;
    for (qsizetype i = 0; i + 1 < lines.size(); ++i) {
        // Latin-1 maps each byte to exactly one character, so any byte outside a to z becomes a
        // character that the pattern rejects.
        const QString word = QString::fromLatin1(lines[i]);
        ASSERT_TRUE(plainWord.match(word).hasMatch()) << "line " << i + 1 << ": '" << lines[i].constData() << "'";
        ASSERT_FALSE(seen.contains(word)) << "repeated word " << word.toStdString();
        seen.insert(word);
        words << word;
    }
    EXPECT_GE(words.size(), 50000);

    // Only the first N words are read (N is the word count set per dictionary, 2000 by default), so an
    // alphabetical list would offer nothing but words beginning with "a".
    QSet<QChar> initials;
    // With the default of 2000, the generator reads only the start of the file; requiring 20
    // distinct first letters out of 26 rules out a sorted list.
    for (qsizetype i = 0; i < 500; ++i)
        initials.insert(words[i].front());
    EXPECT_GE(initials.size(), 20) << "the first 500 words should start with most letters of the alphabet";
}

TEST(ShippedResourcesTest, KeyboardLayoutsHaveEveryKey) {
    const QStringList layouts = FilesIn(QStringLiteral("Layouts"), QStringLiteral("*.ini"));
    const QStringList names = [&] {
        QStringList result;
        for (const QString& path : layouts)
            result << QFileInfo(path).fileName();
        return result;
    }();
    ASSERT_TRUE(names.contains(QStringLiteral("English.ini"))) << "the default layout and fallback";
    ASSERT_TRUE(names.contains(QStringLiteral("German.ini")));

    const QString common = QStringLiteral("Common");
    const QString buttons = QStringLiteral("Buttons");
    for (const QString& path : layouts) {
        SCOPED_TRACE(path.toStdString());
        const QByteArray bytes = kvtest::ReadAll(path);
        ASSERT_TRUE(IsUtf8(bytes));
        const TIniFile ini = TIniFile::FromBytes(bytes);
        // The menu entry is "Language (KeyboartLayout)", and the file is found by the language name.
        EXPECT_EQ((ini.ReadString(common, QStringLiteral("Language")) + QStringLiteral(".ini")).toStdString(),
                  QFileInfo(path).fileName().toStdString());
        EXPECT_FALSE(ini.ReadString(common, QStringLiteral("KeyboartLayout")).isEmpty());

        QSet<uint> normals;
        // Keys are numbered 1 to 47 with no gaps, and the rows of 13, 13, 11 and 10 keys cover
        // 1-13, 14-26, 27-37 and 38-47.
        for (int key = 1; key <= 47; ++key) {
            const QString value = ini.ReadString(buttons, QString::number(key));
            // toUcs4 counts a character outside the basic plane as one code point, so each value
            // holds one or two characters with the normal one first: "qQ" gives q, then Q.
            const QList<uint> chars = value.toUcs4();
            ASSERT_TRUE(chars.size() == 1 || chars.size() == 2) << "key " << key << ": '" << value.toStdString() << "'";
            for (uint c : chars)
                EXPECT_FALSE(QChar::isSpace(c) || QChar::isNonCharacter(c) || c < 32) << "key " << key;
            // Only the first character of each key must be unique across the layout; second
            // characters may repeat.
            EXPECT_FALSE(normals.contains(chars.front())) << "key " << key << " repeats a normal character";
            normals.insert(chars.front());
        }
        // The count is exact, so a 48th key fails just as a missing one does.
        EXPECT_FALSE(ini.ValueExists(buttons, QStringLiteral("48")));
        for (const char* key : {"btnBackSpace", "btnTab", "btnEnter", "btnCapsLock", "btnLShift", "btnRShift"})
            EXPECT_FALSE(ini.ReadString(buttons, QLatin1String(key)).isEmpty()) << key;
    }

    // Spot checks of where characters sit: keys run row by row, 13, 13, 11 and 10 keys.
    struct Case {
        const char* file;
        int key;
        const char* value;
    };
    const Case cases[] = {
        {"English.ini", 1, "`~"},  {"English.ini", 13, "=+"},  {"English.ini", 14, "qQ"}, {"English.ini", 26, "\\|"},
        {"English.ini", 27, "aA"}, {"English.ini", 37, "'\""}, {"English.ini", 38, "zZ"}, {"English.ini", 47, "/?"},
        {"German.ini", 1, "^°"},   {"German.ini", 3, "2\""},   {"German.ini", 11, "0="},  {"German.ini", 12, "ß?"},
        {"German.ini", 19, "zZ"},  {"German.ini", 24, "üÜ"},   {"German.ini", 36, "öÖ"},  {"German.ini", 38, "yY"},
        {"German.ini", 47, "-_"},
    };
    // Each spot check loads its file anew through Load instead of parsing bytes.
    for (const Case& c : cases) {
        TIniFile ini;
        ASSERT_TRUE(ini.Load(ResourcePath(QStringLiteral("Layouts/") + QLatin1String(c.file))));
        EXPECT_EQ(ini.ReadString(buttons, QString::number(c.key)).toStdString(), std::string(c.value))
            << c.file << " key " << c.key;
    }
}

TEST(ShippedResourcesTest, GroupTemplatesAreValid) {
    // The five templates named below must exist; they are compared by full path, so the check
    // depends on ResourcePath and FilesIn cleaning paths in the same way.
    const QStringList templates = FilesIn(QStringLiteral("Templates"), QStringLiteral("*.gtm"));
    for (const char* name : {"Web site", "E-mail account", "Bank card", "Wi-Fi network", "Server"})
        EXPECT_TRUE(templates.contains(ResourcePath(QStringLiteral("Templates/%1.gtm").arg(QLatin1String(name)))))
            << name;

    static const QRegularExpression badTemplateName(QStringLiteral("[/\\\\<>\"|*?:]"));
    // Captures the text between a pair of percent signs, because [^%]* stops at the next percent
    // sign; "%Login%" captures Login.
    static const QRegularExpression fieldMacro(QStringLiteral("%([^%]*)%"));
    const QString fieldsSection = QStringLiteral("Fields");
    const QString autoFill = QStringLiteral("AutoFill Options");
    const QString expire = QStringLiteral("Expire Settings");
    for (const QString& path : templates) {
        SCOPED_TRACE(path.toStdString());
        EXPECT_FALSE(badTemplateName.match(QFileInfo(path).completeBaseName()).hasMatch());
        const QByteArray bytes = kvtest::ReadAll(path);
        ASSERT_TRUE(IsUtf8(bytes));
        const TIniFile ini = TIniFile::FromBytes(bytes);

        // Fields in order, "=" in a name written as "%61"; a valid template has a first field and at
        // most one Login (0) and one Password (1) field.
        const QList<QPair<QString, QString>> fields = ini.SectionValues(fieldsSection);
        // SectionValues keeps file order, and a template may hold between 1 and 20 fields.
        ASSERT_GE(fields.size(), 1);
        ASSERT_LE(fields.size(), 20);
        QSet<QString> names;
        int logins = 0;
        int passwords = 0;
        for (const auto& [key, value] : fields) {
            // A key written as "User%61Id" names the field "User=Id"; the checks below and the
            // script lookup use this decoded name.
            const QString name = QString(key).replace(QStringLiteral("%61"), QStringLiteral("="));
            EXPECT_FALSE(name.isEmpty());
            EXPECT_LE(name.size(), 50) << name.toStdString();
            EXPECT_FALSE(name.contains(QLatin1Char('\\'))) << name.toStdString();
            // Names are compared in lower case, so "Login" and "login" count as the same field.
            EXPECT_FALSE(names.contains(name.toLower())) << "repeated field " << name.toStdString();
            names.insert(name.toLower());
            bool ok = false;
            const int type = value.toInt(&ok);
            EXPECT_TRUE(ok && type >= 0 && type <= 8) << name.toStdString() << "=" << value.toStdString();
            // Each comparison adds 1 or 0, which counts the fields of type 0 and of type 1.
            logins += type == 0;
            passwords += type == 1;
        }
        EXPECT_LE(logins, 1);
        EXPECT_LE(passwords, 1);

        for (const QString& key : ini.Keys(QStringLiteral("Default Values")))
            EXPECT_TRUE(names.contains(key.toLower())) << "default value of an unknown field " << key.toStdString();

        // The fallback of -1 lies outside 0 to 2, so a missing AutoFillType fails just like a
        // wrong one.
        const int autoFillType = ini.ReadInteger(autoFill, QStringLiteral("AutoFillType"), -1);
        EXPECT_TRUE(autoFillType >= 0 && autoFillType <= 2) << autoFillType;
        const QString wildcards = ini.ReadString(autoFill, QStringLiteral("UseWildCards"));
        // The value is compared as text, so only the exact strings "0" and "1" pass.
        EXPECT_TRUE(wildcards == QStringLiteral("0") || wildcards == QStringLiteral("1"));
        EXPECT_TRUE(ini.ValueExists(autoFill, QStringLiteral("MatchesString")));
        // This is an assertion because the script is read next; a template without it stops here
        // before the macro scan.
        ASSERT_TRUE(ini.ValueExists(autoFill, QStringLiteral("Sequency")));
        // Every field macro of the auto-fill script names a field of the template.
        const QString script = ini.ReadString(autoFill, QStringLiteral("Sequency"));
        // globalMatch walks each non-overlapping macro in order, and each captured name is decoded
        // from %61 like the field keys before the lookup.
        for (auto it = fieldMacro.globalMatch(script); it.hasNext();) {
            const QString name = it.next().captured(1).replace(QStringLiteral("%61"), QStringLiteral("="));
            EXPECT_TRUE(names.contains(name.toLower())) << "script names an unknown field " << name.toStdString();
        }

        // Here -1 again stands for a missing Period, which the lower bound of 0 rejects.
        EXPECT_GE(ini.ReadInteger(expire, QStringLiteral("Period"), -1), 0);
        bool dateOk = false;
        // Date passes when its text parses as a floating-point number; the value itself is not
        // checked.
        ini.ReadString(expire, QStringLiteral("Date")).toDouble(&dateOk);
        EXPECT_TRUE(dateOk);
    }
}

// Width and height from the JPEG's start-of-frame segment; {0, 0} when none is found.
QPair<int, int> JpegSize(const QByteArray& jpeg) {
    // Scanning starts past the two-byte start-of-image marker, where the first segment's FF byte
    // should sit.
    qsizetype at = 2;
    // The loop reads up to byte at+8, so it needs at+9 to lie inside the data; it also stops at
    // the first position that does not begin with FF, which leaves {0, 0}.
    while (at + 9 < jpeg.size() && static_cast<uchar>(jpeg[at]) == 0xFF) {
        const uchar marker = static_cast<uchar>(jpeg[at + 1]);
        // The segment length is big-endian and counts its own two bytes but not the two marker
        // bytes, hence the step of 2 + length below.
        const int length = (static_cast<uchar>(jpeg[at + 2]) << 8) | static_cast<uchar>(jpeg[at + 3]);
        // SOF0..SOF15 except DHT (C4), JPG (C8) and DAC (CC): height, then width, after the precision byte.
        if (marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC) {
            const auto byte = [&](qsizetype i) { return static_cast<int>(static_cast<uchar>(jpeg[at + i])); };
            // The width comes first: bytes 7 and 8 give the width and bytes 5 and 6 the height; a
            // width of 340 is stored as 0x01 then 0x54, giving (1 << 8) | 84.
            return {(byte(7) << 8) | byte(8), (byte(5) << 8) | byte(6)};
        }
        at += 2 + length;
    }
    return {0, 0};
}

TEST(ShippedResourcesTest, LogoIsAJpegBanner) {
    const QByteArray logo = kvtest::ReadAll(ResourcePath(QStringLiteral("Images/Logo.jpg")));
    ASSERT_GE(logo.size(), 4);
    EXPECT_TRUE(logo.startsWith("\xFF\xD8\xFF")) << "JPEG start-of-image marker";
    EXPECT_TRUE(logo.endsWith("\xFF\xD9")) << "JPEG end-of-image marker";
    // The banner must be exactly 340 by 90 pixels, width first, as JpegSize returns.
    EXPECT_EQ(JpegSize(logo), qMakePair(340, 90));
}

} // namespace
} // namespace kv
