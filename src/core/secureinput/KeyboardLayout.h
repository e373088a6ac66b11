#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <array>

namespace kv {

// On-screen keyboard layouts: INI files in the resource folder "Layouts".
//
//   [Common]   Language=<the layout's language; the file is named after it, "<Language>.ini">
//              KeyboartLayout=<a layout name shown beside the language>
//   [Buttons]  1..47=<normal character><shifted character> (one character serves for both)
//              btnBackSpace, btnTab, btnEnter, btnCapsLock, btnLShift, btnRShift = captions
//
// The keys 1..47 run row by row, 13, 13, 11 and 10 keys. Layout files are outside input (a
// user may drop any file into the folder), so they are read with caps on their size and on
// every value, and a file that breaks a rule is refused as a whole with a reason.

inline constexpr int kLayoutKeyCount = 47;
inline constexpr std::array<int, 4> kLayoutRowSizes = {13, 13, 11, 10};
// A layout file is a few hundred bytes; anything past this is not one.
inline constexpr qint64 kMaxLayoutFileSize = 64 * 1024;
// Captions of the function keys and the two names, in characters.
inline constexpr int kMaxLayoutCaptionLength = 24;
inline constexpr int kMaxLayoutNameLength = 64;
// The language menu lists at most this many files.
inline constexpr int kMaxLayoutFiles = 100;

// The default layout; it also supplies every value another layout lacks.
inline const QString kDefaultLayoutFile = QStringLiteral("English.ini");

// The six function keys, in the order of kLayoutFunctionKeyNames.
enum TLayoutFunctionKey { lfkBackSpace, lfkTab, lfkEnter, lfkCapsLock, lfkLShift, lfkRShift, lfkCount };
inline constexpr std::array<const char*, lfkCount> kLayoutFunctionKeyNames = {"btnBackSpace", "btnTab",    "btnEnter",
                                                                              "btnCapsLock",  "btnLShift", "btnRShift"};

// One character key. Each part is one character (one code point, so maybe two UTF-16 units);
// both are empty when the layout does not give the key.
struct TLayoutKey {
    QString Normal;
    QString Shifted;

    bool IsEmpty() const { return Normal.isEmpty(); }
    bool operator==(const TLayoutKey&) const = default;
};

// True when the key's two characters are one letter in two cases ("a"/"A", "ü"/"Ü"): their
// upper-case forms are equal but the characters differ. Caps Lock acts only on such keys.
bool IsCaseLetterPair(const TLayoutKey& key);

// The character a key shows and types in a Shift and Caps Lock state: neither gives the
// normal character; Shift gives the shifted one; Caps gives the shifted one for a letter pair,
// else the normal one; Shift and Caps together give the normal one for a letter pair, else the
// shifted one.
QString ShownCharacter(const TLayoutKey& key, bool shift, bool caps);

// A caption for a button, where "&" marks a mnemonic: every "&" doubled.
QString EscapeMnemonic(const QString& caption);

struct TKeyboardLayout {
    QString Language;
    QString LayoutName;
    std::array<TLayoutKey, kLayoutKeyCount> Keys;
    std::array<QString, lfkCount> Captions; // empty when not given

    // "Language (LayoutName)", the entry of the language menu.
    QString MenuCaption() const;
    bool operator==(const TKeyboardLayout&) const = default;
};

enum class TLayoutStatus {
    lsOk,
    lsMissing,    // no such file, or not a regular file
    lsUnreadable, // the file exists but cannot be read
    lsTooLarge,   // larger than kMaxLayoutFileSize
    lsNotLayout,  // no "Buttons" section or no language name
    lsBadName,    // a language or layout name too long or holding control characters
    lsBadKey,     // a character key with more than two characters or a control character
    lsBadCaption, // a function-key caption too long or holding control characters
};

struct TLayoutReadResult {
    TLayoutStatus Status = TLayoutStatus::lsOk;
    // Which value broke which rule, in English, for the log and for tests.
    QString Detail;
    // Filled only when Status is lsOk.
    TKeyboardLayout Layout;

    bool Ok() const { return Status == TLayoutStatus::lsOk; }
};

// Reads and checks a layout file. Missing values stay empty; the "*#Error#*" marker counts as
// missing.
TLayoutReadResult ReadKeyboardLayout(const QString& path);
TLayoutReadResult ParseKeyboardLayout(const QByteArray& bytes);

// `layout` with every empty key and caption taken from `fallback`; the names stay.
TKeyboardLayout WithFallback(const TKeyboardLayout& layout, const TKeyboardLayout& fallback);

// The US layout built into the program, the last resort when English.ini itself is missing.
const TKeyboardLayout& BuiltInEnglishLayout();

// One file of the layouts folder, for the language menu.
struct TLayoutFile {
    QString FileName; // as on disk
    QString Path;
    TLayoutStatus Status = TLayoutStatus::lsOk;
    QString Language;   // empty unless Status is lsOk
    QString LayoutName; // empty unless Status is lsOk
    QString MenuCaption;
};

// The "*.ini" files (any case, regular files only) of `folder`, sorted by name without regard
// to case, at most kMaxLayoutFiles. Refused files are listed with their status.
QList<TLayoutFile> ListKeyboardLayouts(const QString& folder);

// True when `language` + ".ini" names the stored layout file (compared without regard to case),
// which marks the language menu's checked entry.
bool IsStoredLayout(const QString& language, const QString& storedFileName);

// The layout the keyboard uses for a stored file name.
struct TLayoutInUse {
    QString FileName;                           // the file actually used, as on disk ("English.ini" after a fallback)
    TLayoutStatus Status = TLayoutStatus::lsOk; // how the stored file read
    TKeyboardLayout Layout;                     // complete: every key and caption filled
};

// The stored file (a bare ".ini" name of `folder`, found without regard to case) with the
// default layout's values for the ones it lacks; when the stored file is missing or refused,
// the default layout. The built-in US layout fills what the default file lacks.
TLayoutInUse LoadLayoutInUse(const QString& folder, const QString& storedFileName);

} // namespace kv
