#pragma once

#include <QString>

#include <array>
#include <vector>

namespace kv {

// The keys a script can press.
enum TScriptKey {
    skTab,
    skEnter,
    skEsc,
    skClear, // clear the field: Home, Shift+End, Delete
    skDown,
    skRight,
    skUp,
    skSpace,
    skShiftTab,
};

// One step of an expanded script: a text to type, a key to press, or a pause.
struct TScriptPiece {
    enum TKind { spText, spKey, spPause };
    TKind Kind = spText;
    QString Text;           // spText
    TScriptKey Key = skTab; // spKey
    int PauseMs = 0;        // spPause
    bool operator==(const TScriptPiece&) const = default;

    static TScriptPiece TypeText(const QString& text) { return {spText, text, skTab, 0}; }
    static TScriptPiece Press(TScriptKey key) { return {spKey, QString(), key, 0}; }
    static TScriptPiece Pause(int ms) { return {spPause, QString(), skTab, ms}; }
};

// What a script's field macros stand for: the record's name and its 20 field names and values.
struct TScriptRecord {
    QString Name;
    std::array<QString, 20> FieldNames;
    std::array<QString, 20> FieldValues;
};

// The longest a repeat macro may repeat its key.
inline constexpr int kMaxScriptRepeat = 100;
// A pause written without a number ("{Delay}").
inline constexpr int kDefaultScriptPauseMs = 100;

// Expands an auto-fill script into the steps to send, in order:
//  - repeat macros "{mTab3}", "{mDown2}", "{mUp1}", "{mRight4}", "{mShift+Tab2}" (any case,
//    0-100 times; any other brace group stays as it is);
//  - pauses "{Delay250}" (any case; no number: 100 ms; a text that is not a number drops the
//    group; a "{Delay" without "}" is typed as text);
//  - field macros "%Record Name%" and "%" + field name + "%" (exact case);
//  - key names "{Tab}", "{Enter}", "{Esc}", "{Clear}", "{Down}", "{Right}", "{Up}", "{Space}",
//    "{Shift+Tab}" (any case).
// A record's values are always typed as they stand: a key name, a macro or a control character
// inside a value is text, never a key, so a record cannot press Enter or Tab by its content.
// Adjacent texts form one piece (the pause between pieces falls only between text, keys and
// pauses).
std::vector<TScriptPiece> ExpandAutoFillScript(const QString& script, const TScriptRecord& record);

} // namespace kv
