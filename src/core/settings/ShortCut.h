#pragma once

#include <QString>

#include <cstdint>
#include <optional>

namespace kv {

// A keyboard shortcut as the settings files store it: 16 bits, the key's virtual-key code in
// the low byte (the Windows codes: VK_INSERT 0x2D, VK_F1 0x70, 'A' 0x41 ...) and one bit per
// modifier. The text form is "Shift+Ctrl+Alt+Key" with the modifiers in that order ("Ctrl+L",
// "Shift+Del", "Ctrl+Num +"); 0 is no shortcut and has the empty text.
struct TShortCut {
    static constexpr std::uint16_t scShift = 0x2000;
    static constexpr std::uint16_t scCtrl = 0x4000;
    static constexpr std::uint16_t scAlt = 0x8000;

    std::uint16_t Value = 0;

    constexpr TShortCut() = default;
    constexpr explicit TShortCut(std::uint16_t value) : Value(value) {}
    static constexpr TShortCut Of(std::uint8_t key, std::uint16_t modifiers = 0) {
        return TShortCut(static_cast<std::uint16_t>(key | modifiers));
    }

    std::uint8_t Key() const { return static_cast<std::uint8_t>(Value & 0xFF); }
    std::uint16_t Modifiers() const { return Value & (scShift | scCtrl | scAlt); }
    bool IsEmpty() const { return Value == 0; }

    // The text form; empty for no shortcut and for a key that has no name.
    QString ToText() const;
    // Reads a text form: any case, blanks around "+", modifiers in any order. An empty (or
    // blank) text is no shortcut; nullopt when the text names no shortcut.
    static std::optional<TShortCut> FromText(const QString& text);

    // The same combination as a Qt key combination (a Qt::Key value ORed with
    // Qt::KeyboardModifier bits, as QKeySequence takes it); 0 for no shortcut or a key Qt
    // cannot express. Keys of the number pad carry Qt::KeypadModifier.
    int ToQtKey() const;
    // nullopt when the Qt key has no virtual-key code here.
    static std::optional<TShortCut> FromQtKey(int qtKey);

    bool operator==(const TShortCut&) const = default;
};

// A system-wide hot key: a shortcut plus the Windows (Super) key. Its text is the shortcut's
// text with "Win + " in front when the Windows key is part of it ("Win + A").
struct TGlobalHotKey {
    TShortCut ShortCut;
    bool Win = false;

    // No hot key without a shortcut: "Win" alone does nothing.
    bool IsEmpty() const { return ShortCut.IsEmpty(); }

    QString ToText() const;
    // The part before the first "+", trimmed, equal to "Win" in any case means the Windows key
    // and the rest is the shortcut ("Win" alone is no hot key); otherwise the whole text is the
    // shortcut. nullopt when the shortcut part names no shortcut.
    static std::optional<TGlobalHotKey> FromText(const QString& text);

    // As TShortCut, with Qt::MetaModifier standing for the Windows key.
    int ToQtKey() const;
    static std::optional<TGlobalHotKey> FromQtKey(int qtKey);

    bool operator==(const TGlobalHotKey&) const = default;
};

} // namespace kv
