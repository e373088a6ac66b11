/*
 * Checks TShortCut and TGlobalHotKey, which hold a key code with Shift, Ctrl and Alt bits in one
 * 16-bit value. The tests cover reading and writing their texts, the Qt key combinations they map
 * to and from, and whether every default hot key text reads back to itself. TGlobalHotKey adds a
 * Win flag on top of a TShortCut, written as a "Win + " prefix.
 */
#include "core/settings/Options.h"
#include "core/settings/ShortCut.h"

#include <QtCore/qnamespace.h>

#include <gtest/gtest.h>

namespace {

using kv::TGlobalHotKey;
using kv::TShortCut;

constexpr std::uint16_t kShift = TShortCut::scShift;
constexpr std::uint16_t kCtrl = TShortCut::scCtrl;
constexpr std::uint16_t kAlt = TShortCut::scAlt;

TEST(ShortCutTest, TextsAndCodesRoundTrip) {
    struct Case {
        const char* text;
        std::uint16_t value;
    };
    // Modifiers are written in the order Shift, Ctrl, Alt; function keys count up from 0x70, so F3
    // is 0x72 and F24 is 0x87; the empty text and 0 both stand for no shortcut.
    const Case cases[] = {
        {"Ctrl+L", kCtrl | 'L'},
        {"Ins", 0x2D},
        {"Alt+Ins", kAlt | 0x2D},
        {"Ctrl+Alt+Ins", kCtrl | kAlt | 0x2D},
        {"Shift+Ctrl+Ins", kShift | kCtrl | 0x2D},
        {"Del", 0x2E},
        {"Shift+Del", kShift | 0x2E},
        {"Ctrl+Down", kCtrl | 0x28},
        {"Ctrl+Up", kCtrl | 0x26},
        {"Ctrl+Num +", kCtrl | 0x6B},
        {"Ctrl+Num -", kCtrl | 0x6D},
        {"F3", 0x70 + 2},
        {"Shift+Ctrl+F11", kShift | kCtrl | (0x70 + 10)},
        {"Shift+Ctrl+Alt+F24", kShift | kCtrl | kAlt | (0x70 + 23)},
        {"Ctrl+7", kCtrl | '7'},
        {"Num 0", 0x60},
        {"Num 9", 0x69},
        {"Num *", 0x6A},
        {"Num /", 0x6F},
        {"Num Del", 0x6E},
        {"Alt+BkSp", kAlt | 0x08},
        {"Esc", 0x1B},
        {"Enter", 0x0D},
        {"Space", 0x20},
        {"Tab", 0x09},
        {"PgUp", 0x21},
        {"PgDn", 0x22},
        {"Home", 0x24},
        {"End", 0x23},
        {"Left", 0x25},
        {"Right", 0x27},
        {"Ctrl+-", kCtrl | 0xBD},
        {"Ctrl+=", kCtrl | 0xBB},
        {"", 0},
    };
    // Each case is checked both ways: the code writes its text, and that text reads back to the
    // same code.
    for (const Case& c : cases) {
        const QString text = QString::fromUtf8(c.text);
        EXPECT_EQ(TShortCut(c.value).ToText(), text) << c.text;
        const auto parsed = TShortCut::FromText(text);
        ASSERT_TRUE(parsed.has_value()) << c.text;
        EXPECT_EQ(parsed->Value, c.value) << c.text;
    }
}

TEST(ShortCutTest, ReadingToleratesCaseBlanksAndModifierOrder) {
    const std::uint16_t shiftCtrlIns = kShift | kCtrl | 0x2D;
    // Reading accepts any letter case, blanks around each part, any modifier order and the long
    // names Insert and Delete, which the round-trip table writes back as Ins and Del.
    const struct {
        const char* text;
        std::uint16_t value;
    } cases[] = {
        {"ctrl + shift + ins", shiftCtrlIns},
        {"CTRL+SHIFT+INS", shiftCtrlIns},
        {"  Shift +Ctrl+ Ins  ", shiftCtrlIns},
        {"Alt+Shift+Ctrl+Ins", shiftCtrlIns | kAlt},
        {"ctrl+num+", kCtrl | 0x6B},
        {"Ctrl + NUM -", kCtrl | 0x6D},
        {"ctrl+l", kCtrl | 'L'},
        {"shift+ctrl+f11", kShift | kCtrl | (0x70 + 10)},
        {"Insert", 0x2D},
        {"Ctrl+Delete", kCtrl | 0x2E},
        {"   ", 0},
    };
    // "num+" with no blank still reads as the keypad plus, and blanks alone read as no shortcut.
    for (const auto& c : cases) {
        const auto parsed = TShortCut::FromText(QString::fromUtf8(c.text));
        ASSERT_TRUE(parsed.has_value()) << c.text;
        EXPECT_EQ(parsed->Value, c.value) << c.text;
    }
}

TEST(ShortCutTest, TextsThatNameNoShortcut) {
    // Rejected texts: a trailing or doubled plus, modifiers with no key, an unknown modifier, two
    // keys, F25 past F24, Num 10, several letters as one key, and the Win prefix, which only
    // TGlobalHotKey reads.
    for (const char* text : {"Ctrl+", "Ctrl", "Shift+Alt", "Ctrl++", "Hyper+A", "Ctrl+Q+W", "F25", "Num 10", "Win + A",
                             "Ctrl+AB", "+", "Ctrl+Ins+"}) {
        EXPECT_FALSE(TShortCut::FromText(QString::fromUtf8(text)).has_value()) << text;
    }
    // A code without a name cannot be written, so it is stored as no shortcut.
    EXPECT_EQ(TShortCut(kCtrl | 0xFF).ToText(), QString());
    // A modifier with no key code also writes as empty text.
    EXPECT_EQ(TShortCut(kCtrl).ToText(), QString());
}

TEST(ShortCutTest, GlobalHotKeyTexts) {
    struct Case {
        const char* text;
        std::uint16_t value;
        bool win;
        const char* written; // how it is written back
    };
    // The Win prefix is read in any letter case, with or without blanks, and is written back as
    // "Win + " before the shortcut's own text.
    const Case cases[] = {
        {"Win + A", 'A', true, "Win + A"},
        {"win + x", 'X', true, "Win + X"},
        {"WIN+Z", 'Z', true, "Win + Z"},
        {"Win + Ctrl+Alt+Ins", kCtrl | kAlt | 0x2D, true, "Win + Ctrl+Alt+Ins"},
        {"A", 'A', false, "A"},
        {"Ctrl+Num +", kCtrl | 0x6B, false, "Ctrl+Num +"},
        {"Win", 0, true, ""}, // the Windows key alone is no hot key
        {"", 0, false, ""},
    };
    for (const Case& c : cases) {
        const auto parsed = TGlobalHotKey::FromText(QString::fromUtf8(c.text));
        ASSERT_TRUE(parsed.has_value()) << c.text;
        EXPECT_EQ(parsed->ShortCut.Value, c.value) << c.text;
        EXPECT_EQ(parsed->Win, c.win) << c.text;
        EXPECT_EQ(parsed->ToText(), QString::fromUtf8(c.written)) << c.text;
    }
    // Win alone parses to a hot key that IsEmpty, while an unknown key after Win, or a prefix such
    // as Winx, fails to parse.
    EXPECT_TRUE(TGlobalHotKey::FromText(QStringLiteral("Win")).value().IsEmpty());
    EXPECT_FALSE(TGlobalHotKey::FromText(QStringLiteral("Win + Bogus")).has_value());
    EXPECT_FALSE(TGlobalHotKey::FromText(QStringLiteral("Winx + A")).has_value());
}

TEST(ShortCutTest, EveryDefaultRoundTripsExactly) {
    // Each local default must name a real key and write back character for character, so a default
    // spelled differently from the form ToText writes fails here.
    for (const kv::THotKeyInfo& info : kv::kLocalHotKeys) {
        const auto parsed = TShortCut::FromText(QLatin1String(info.DefaultText));
        ASSERT_TRUE(parsed.has_value()) << info.Key;
        EXPECT_FALSE(parsed->IsEmpty()) << info.Key;
        EXPECT_EQ(parsed->ToText(), QLatin1String(info.DefaultText)) << info.Key;
    }
    // Every global default carries the Win flag.
    for (const kv::THotKeyInfo& info : kv::kGlobalHotKeys) {
        const auto parsed = TGlobalHotKey::FromText(QLatin1String(info.DefaultText));
        ASSERT_TRUE(parsed.has_value()) << info.Key;
        EXPECT_TRUE(parsed->Win) << info.Key;
        EXPECT_EQ(parsed->ToText(), QLatin1String(info.DefaultText)) << info.Key;
    }
}

TEST(ShortCutTest, QtKeyCombinations) {
    struct Case {
        std::uint16_t value;
        int qt;
    };
    const int ctrl = Qt::ControlModifier;
    const int shift = Qt::ShiftModifier;
    const int alt = Qt::AltModifier;
    const int keypad = Qt::KeypadModifier;
    // Codes 0x60 to 0x6F, the keypad block, gain KeypadModifier; 0xBD and 0x6D both map to
    // Key_Minus and differ only by that flag.
    const Case cases[] = {
        {kCtrl | 'L', ctrl | Qt::Key_L},
        {kShift | kCtrl | 0x2D, shift | ctrl | Qt::Key_Insert},
        {kAlt | 0x2E, alt | Qt::Key_Delete},
        {kCtrl | 0x6B, ctrl | keypad | Qt::Key_Plus},
        {kCtrl | 0x6D, ctrl | keypad | Qt::Key_Minus},
        {kCtrl | 0xBD, ctrl | Qt::Key_Minus},
        {0x60 + 5, keypad | Qt::Key_5},
        {'5', Qt::Key_5},
        {kShift | kCtrl | (0x70 + 10), shift | ctrl | Qt::Key_F11},
        {0x26, Qt::Key_Up},
        {0x6E, keypad | Qt::Key_Period},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(TShortCut(c.value).ToQtKey(), c.qt) << c.value;
        const auto back = TShortCut::FromQtKey(c.qt);
        ASSERT_TRUE(back.has_value()) << c.value;
        EXPECT_EQ(back->Value, c.value) << c.value;
    }
    // An empty shortcut maps to 0.
    EXPECT_EQ(TShortCut().ToQtKey(), 0);
    // Keypad Enter maps back to 0x0D, the same code as the main Enter key, so this direction does
    // not round-trip.
    EXPECT_EQ(TShortCut::FromQtKey(keypad | Qt::Key_Enter)->Value, 0x0D);
    // A Qt key that has no code gives no value.
    EXPECT_FALSE(TShortCut::FromQtKey(Qt::Key_VolumeUp).has_value());

    // The Win flag maps to MetaModifier in both directions; without Meta, FromQtKey gives Win
    // false.
    const TGlobalHotKey winA{TShortCut('A'), true};
    EXPECT_EQ(winA.ToQtKey(), int(Qt::MetaModifier) | Qt::Key_A);
    EXPECT_EQ(TGlobalHotKey::FromQtKey(int(Qt::MetaModifier) | Qt::Key_A), winA);
    EXPECT_EQ(TGlobalHotKey::FromQtKey(Qt::Key_A)->Win, false);
}

} // namespace
