#include "core/autofill/AutoFillScript.h"

#include <gtest/gtest.h>

namespace kv {
namespace {

using P = TScriptPiece;

TScriptRecord Bank() {
    TScriptRecord record;
    record.Name = QStringLiteral("Bank");
    record.FieldNames[0] = QStringLiteral("Login");
    record.FieldValues[0] = QStringLiteral("joe");
    record.FieldNames[1] = QStringLiteral("Password");
    record.FieldValues[1] = QStringLiteral("s3cret");
    return record;
}

std::string Describe(const std::vector<TScriptPiece>& pieces) {
    std::string out;
    for (const TScriptPiece& piece : pieces) {
        switch (piece.Kind) {
        case P::spText:
            out += "text(" + piece.Text.toStdString() + ") ";
            break;
        case P::spKey:
            out += "key(" + std::to_string(piece.Key) + ") ";
            break;
        case P::spPause:
            out += "pause(" + std::to_string(piece.PauseMs) + ") ";
            break;
        }
    }
    return out;
}

TEST(AutoFillScriptTest, ExpandsMacrosKeysRepeatsAndPauses) {
    const struct {
        const char* Script;
        std::vector<TScriptPiece> Expected;
    } cases[] = {
        {"%Login%{Tab}%Password%{Enter}",
         {P::TypeText("joe"), P::Press(skTab), P::TypeText("s3cret"), P::Press(skEnter)}},
        // Key names and repeat names in any case; field macros only in their own.
        {"{tab}{ENTER}{esc}{Clear}{down}{Right}{UP}{space}{shift+tab}",
         {P::Press(skTab), P::Press(skEnter), P::Press(skEsc), P::Press(skClear), P::Press(skDown), P::Press(skRight),
          P::Press(skUp), P::Press(skSpace), P::Press(skShiftTab)}},
        {"%login%", {P::TypeText("%login%")}},
        {"{mTab3}x{MDOWN2}{mShift+Tab1}{mUp0}",
         {P::Press(skTab), P::Press(skTab), P::Press(skTab), P::TypeText("x"), P::Press(skDown), P::Press(skDown),
          P::Press(skShiftTab)}},
        // Repeats above 100, without a count or with other characters stay as they are.
        {"{mTab101}{mTab}{mTab2x}{other3}", {P::TypeText("{mTab101}{mTab}{mTab2x}{other3}")}},
        {"{mTab100}", std::vector<TScriptPiece>(100, P::Press(skTab))},
        // Pauses: a number of milliseconds, leading blanks allowed, 100 without one; a group that
        // is not a number is dropped; an unclosed one is text.
        {"{Delay250}a{delay}b{DELAY  40}c{Delayx}d{Delay",
         {P::Pause(250), P::TypeText("a"), P::Pause(100), P::TypeText("b"), P::Pause(40), P::TypeText("cd{Delay")}},
        // Text around macros is one piece, so the pause between pieces falls only between steps.
        {"user: %Login%!", {P::TypeText("user: joe!")}},
        {"%Record Name% %Nothing%", {P::TypeText("Bank %Nothing%")}},
        {"", {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Describe(ExpandAutoFillScript(QString::fromUtf8(c.Script), Bank())), Describe(c.Expected))
            << c.Script;
}

// A record's values are typed as they stand: a key name, a macro or a control character in a
// value never presses a key, so an imported or shared record cannot press Enter by its content.
TEST(AutoFillScriptTest, ValuesAreTypedLiterally) {
    TScriptRecord record = Bank();
    record.FieldValues[0] = QStringLiteral("evil{Enter}%Password%{mTab3}{Delay9000}\t\r");
    record.Name = QStringLiteral("{Tab}");
    EXPECT_EQ(
        Describe(ExpandAutoFillScript(QStringLiteral("%Record Name%%Login%{Enter}"), record)),
        Describe({P::TypeText(QStringLiteral("{Tab}evil{Enter}%Password%{mTab3}{Delay9000}\t\r")), P::Press(skEnter)}));
    // A field without a name: "%%" stands for its value.
    record.FieldNames[2].clear();
    record.FieldValues[2] = QStringLiteral("pin");
    EXPECT_EQ(Describe(ExpandAutoFillScript(QStringLiteral("%%"), record)), Describe({P::TypeText("pin")}));
}

} // namespace
} // namespace kv
