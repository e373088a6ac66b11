/*
 * Converts shortcuts between three forms: a virtual-key code with modifier bits, the text stored
 * in options files ("Shift+Ctrl+Ins"), and Qt key combinations. One lazily built table maps each
 * supported key's code to its display name, its Qt key and whether it lies on the number pad. Both
 * the text and the Qt conversions look keys up in it, so a key absent from the table has neither
 * text nor a Qt form. Global hot keys wrap a shortcut with a Win flag, written as a "Win + "
 * prefix or as Qt's Meta modifier.
 */
#include "core/settings/ShortCut.h"

#include <QtCore/qnamespace.h>

#include <array>
#include <vector>

namespace kv {
namespace {

// One key: its virtual-key code, its name in the text form and the Qt key that stands for it.
struct TKeyName {
    std::uint8_t Vk;
    QString Name;
    int QtKey;
    bool Keypad; // a key of the number pad: Qt reports it with Qt::KeypadModifier
};

const std::vector<TKeyName>& KeyTable() {
    // Built once on first call and never changed afterwards, so the pointers FindByVk returns into
    // it stay valid.
    static const std::vector<TKeyName> table = [] {
        std::vector<TKeyName> keys = {
            {0x08, QStringLiteral("BkSp"), Qt::Key_Backspace, false},
            {0x09, QStringLiteral("Tab"), Qt::Key_Tab, false},
            {0x0D, QStringLiteral("Enter"), Qt::Key_Return, false},
            {0x13, QStringLiteral("Pause"), Qt::Key_Pause, false},
            {0x1B, QStringLiteral("Esc"), Qt::Key_Escape, false},
            {0x20, QStringLiteral("Space"), Qt::Key_Space, false},
            {0x21, QStringLiteral("PgUp"), Qt::Key_PageUp, false},
            {0x22, QStringLiteral("PgDn"), Qt::Key_PageDown, false},
            {0x23, QStringLiteral("End"), Qt::Key_End, false},
            {0x24, QStringLiteral("Home"), Qt::Key_Home, false},
            {0x25, QStringLiteral("Left"), Qt::Key_Left, false},
            {0x26, QStringLiteral("Up"), Qt::Key_Up, false},
            {0x27, QStringLiteral("Right"), Qt::Key_Right, false},
            {0x28, QStringLiteral("Down"), Qt::Key_Down, false},
            {0x2C, QStringLiteral("PrtSc"), Qt::Key_Print, false},
            {0x2D, QStringLiteral("Ins"), Qt::Key_Insert, false},
            {0x2E, QStringLiteral("Del"), Qt::Key_Delete, false},
            {0x6A, QStringLiteral("Num *"), Qt::Key_Asterisk, true},
            {0x6B, QStringLiteral("Num +"), Qt::Key_Plus, true},
            {0x6D, QStringLiteral("Num -"), Qt::Key_Minus, true},
            {0x6E, QStringLiteral("Num Del"), Qt::Key_Period, true},
            {0x6F, QStringLiteral("Num /"), Qt::Key_Slash, true},
            {0x90, QStringLiteral("Num Lock"), Qt::Key_NumLock, false},
            {0x91, QStringLiteral("Scroll Lock"), Qt::Key_ScrollLock, false},
            {0xBA, QStringLiteral(";"), Qt::Key_Semicolon, false},
            {0xBB, QStringLiteral("="), Qt::Key_Equal, false},
            {0xBC, QStringLiteral(","), Qt::Key_Comma, false},
            {0xBD, QStringLiteral("-"), Qt::Key_Minus, false},
            {0xBE, QStringLiteral("."), Qt::Key_Period, false},
            {0xBF, QStringLiteral("/"), Qt::Key_Slash, false},
            {0xC0, QStringLiteral("`"), Qt::Key_QuoteLeft, false},
            {0xDB, QStringLiteral("["), Qt::Key_BracketLeft, false},
            {0xDC, QStringLiteral("\\"), Qt::Key_Backslash, false},
            {0xDD, QStringLiteral("]"), Qt::Key_BracketRight, false},
            {0xDE, QStringLiteral("'"), Qt::Key_Apostrophe, false},
        };
        // Digits share Qt::Key_0 to Key_9 between the top row and the pad, and only the Keypad
        // flag tells them apart. For example, i = 7 gives code 0x37 named "7" and code 0x67 named
        // "Num 7".
        for (int i = 0; i < 10; ++i) {
            keys.push_back({static_cast<std::uint8_t>(0x30 + i), QString::number(i), Qt::Key_0 + i, false});
            keys.push_back({static_cast<std::uint8_t>(0x60 + i), QStringLiteral("Num %1").arg(i), Qt::Key_0 + i, true});
        }
        for (int i = 0; i < 26; ++i)
            keys.push_back({static_cast<std::uint8_t>(0x41 + i), QString(QChar(u'A' + i)), Qt::Key_A + i, false});
        // F1 to F24 follow in sequence: i = 11 gives code 0x7B, "F12", Qt::Key_F12.
        for (int i = 0; i < 24; ++i)
            keys.push_back(
                {static_cast<std::uint8_t>(0x70 + i), QStringLiteral("F%1").arg(i + 1), Qt::Key_F1 + i, false});
        return keys;
    }();
    return table;
}

// Other spellings accepted when reading.
struct TAlias {
    const char* Name;
    std::uint8_t Vk;
};
// These are compared with already folded text, so each name must be lowercase and without blanks.
constexpr std::array kAliases = {
    TAlias{"insert", 0x2D},    TAlias{"delete", 0x2E}, TAlias{"escape", 0x1B},   TAlias{"return", 0x0D},
    TAlias{"backspace", 0x08}, TAlias{"pageup", 0x21}, TAlias{"pagedown", 0x22}, TAlias{"numdecimal", 0x6E},
};

// Names compare without regard to case and blanks, so "num +", "Num+" and "NUM +" are one key.
QString Folded(const QString& text) {
    QString folded;
    for (QChar c : text)
        if (!c.isSpace())
            folded += c.toLower();
    return folded;
}

const TKeyName* FindByVk(std::uint8_t vk) {
    for (const TKeyName& key : KeyTable())
        if (key.Vk == vk)
            return &key;
    return nullptr;
}

std::optional<std::uint8_t> FindByName(const QString& name) {
    const QString folded = Folded(name);
    if (folded.isEmpty())
        return std::nullopt;
    // Table names are tried before the aliases, and the first match in table order wins.
    for (const TKeyName& key : KeyTable())
        if (Folded(key.Name) == folded)
            return key.Vk;
    for (const TAlias& alias : kAliases)
        if (folded == QLatin1String(alias.Name))
            return alias.Vk;
    return std::nullopt;
}

struct TModifierName {
    const char* Name;
    std::uint16_t Bit;
};
constexpr std::array kModifiers = {
    TModifierName{"Shift", TShortCut::scShift},
    TModifierName{"Ctrl", TShortCut::scCtrl},
    TModifierName{"Alt", TShortCut::scAlt},
};

// Skips blanks from `pos`; gives the position of the first non-blank.
qsizetype SkipBlanks(const QString& text, qsizetype pos) {
    while (pos < text.size() && text[pos].isSpace())
        ++pos;
    return pos;
}

// Every bit except the key itself; FromQtKey clears these to get the bare Qt key.
constexpr int kQtModifierMask = Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier |
                                Qt::KeypadModifier | Qt::GroupSwitchModifier;

} // namespace

// Modifiers always come out in the order Shift, Ctrl, Alt, whatever order they were read in: code
// 0x2D with Ctrl and Shift gives "Shift+Ctrl+Ins". A code not in the table gives empty text.
QString TShortCut::ToText() const {
    const TKeyName* key = FindByVk(Key());
    if (!key)
        return QString();
    QString text;
    for (const TModifierName& modifier : kModifiers)
        if (Value & modifier.Bit)
            text += QLatin1String(modifier.Name) + QLatin1Char('+');
    return text + key->Name;
}

std::optional<TShortCut> TShortCut::FromText(const QString& text) {
    std::uint16_t modifiers = 0;
    qsizetype pos = SkipBlanks(text, 0);
    // Blank text gives a default-constructed shortcut rather than a failure.
    if (pos == text.size())
        return TShortCut();
    // Leading "Name +" parts are modifiers; whatever follows the last one is the key, which
    // may itself hold a "+" ("Ctrl+Num +").
    for (bool found = true; found;) {
        found = false;
        for (const TModifierName& modifier : kModifiers) {
            const QLatin1String name(modifier.Name);
            if (text.mid(pos, name.size()).compare(name, Qt::CaseInsensitive) != 0)
                continue;
            // A modifier name counts only when a "+" follows it, with blanks allowed in between.
            // In "Ctrl+Num +", Ctrl is taken, then "Num" matches no modifier, so "Num +" becomes
            // the key.
            const qsizetype plus = SkipBlanks(text, pos + name.size());
            if (plus < text.size() && text[plus] == QLatin1Char('+')) {
                modifiers |= modifier.Bit;
                pos = SkipBlanks(text, plus + 1);
                found = true;
                break;
            }
        }
    }
    // An unknown name fails the whole parse, as does "Ctrl+" with nothing after it, which leaves
    // an empty name.
    const std::optional<std::uint8_t> key = FindByName(text.mid(pos));
    if (!key)
        return std::nullopt;
    return TShortCut::Of(*key, modifiers);
}

int TShortCut::ToQtKey() const {
    const TKeyName* key = FindByVk(Key());
    if (!key)
        return 0;
    int combination = key->QtKey;
    // Pad keys carry Qt::KeypadModifier, so "Num -" (Key_Minus on the pad) differs from "-"
    // (Key_Minus alone).
    if (key->Keypad)
        combination |= Qt::KeypadModifier;
    if (Value & scShift)
        combination |= Qt::ShiftModifier;
    if (Value & scCtrl)
        combination |= Qt::ControlModifier;
    if (Value & scAlt)
        combination |= Qt::AltModifier;
    return combination;
}

std::optional<TShortCut> TShortCut::FromQtKey(int qtKey) {
    const int key = qtKey & ~kQtModifierMask;
    const bool keypad = qtKey & Qt::KeypadModifier;
    std::optional<std::uint8_t> vk;
    // The number pad's keys first where Qt says the key came from it; Enter and the decimal
    // key arrive under more than one Qt name.
    if (keypad && (key == Qt::Key_Delete || key == Qt::Key_Comma))
        vk = 0x6E;
    if (key == Qt::Key_Enter)
        vk = 0x0D;
    // The first pass looks for an entry with the same pad flag as the event, and the second for
    // one with the other flag. Key_Plus without the keypad bit finds no main-row entry, so the
    // second pass takes "Num +".
    for (int pass = 0; pass < 2 && !vk; ++pass) {
        const bool wantKeypad = pass == 0 ? keypad : !keypad;
        for (const TKeyName& entry : KeyTable()) {
            if (entry.QtKey == key && entry.Keypad == wantKeypad) {
                vk = entry.Vk;
                break;
            }
        }
    }
    if (!vk)
        return std::nullopt;
    std::uint16_t modifiers = 0;
    // Meta and group-switch bits are dropped here; only TGlobalHotKey::FromQtKey reads Meta.
    if (qtKey & Qt::ShiftModifier)
        modifiers |= scShift;
    if (qtKey & Qt::ControlModifier)
        modifiers |= scCtrl;
    if (qtKey & Qt::AltModifier)
        modifiers |= scAlt;
    return TShortCut::Of(*vk, modifiers);
}

QString TGlobalHotKey::ToText() const {
    const QString text = ShortCut.ToText();
    if (text.isEmpty())
        return QString();
    // Written with blanks around the "+" ("Win + Ctrl+A"), matching the stored defaults such as
    // "Win + A".
    return Win ? QStringLiteral("Win + ") + text : text;
}

std::optional<TGlobalHotKey> TGlobalHotKey::FromText(const QString& text) {
    // Only the part before the first "+" is tested for "Win": "Win + A" splits into "Win" and "
    // A", while "Ctrl+A" is read whole as a plain shortcut.
    const qsizetype plus = text.indexOf(QLatin1Char('+'));
    const QString head = (plus < 0 ? text : text.left(plus)).trimmed();
    if (head.compare(QLatin1String("Win"), Qt::CaseInsensitive) == 0) {
        // A bare "Win" with no "+" reads its shortcut from empty text, giving a
        // default-constructed shortcut with the Win flag set.
        const std::optional<TShortCut> shortCut = TShortCut::FromText(plus < 0 ? QString() : text.mid(plus + 1));
        if (!shortCut)
            return std::nullopt;
        return TGlobalHotKey{*shortCut, true};
    }
    const std::optional<TShortCut> shortCut = TShortCut::FromText(text);
    if (!shortCut)
        return std::nullopt;
    return TGlobalHotKey{*shortCut, false};
}

int TGlobalHotKey::ToQtKey() const {
    const int combination = ShortCut.ToQtKey();
    // A shortcut whose key is not in the table gives 0, and no Meta bit is added to it.
    if (combination == 0)
        return 0;
    return Win ? combination | Qt::MetaModifier : combination;
}

std::optional<TGlobalHotKey> TGlobalHotKey::FromQtKey(int qtKey) {
    const std::optional<TShortCut> shortCut = TShortCut::FromQtKey(qtKey);
    if (!shortCut)
        return std::nullopt;
    return TGlobalHotKey{*shortCut, (qtKey & Qt::MetaModifier) != 0};
}

} // namespace kv
