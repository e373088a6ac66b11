/*
 * Keeps the three bars of the random mode adding up to 100. Set loads values directly, while Focus
 * and Leave record the bar in use and the bar left last, which decide the partner. Change applies
 * a move, passing the difference to that partner and then to the remaining bar; it calls Focus
 * itself when the moved bar is not the focused one.
 */
#include "core/tools/ProportionBalance.h"

#include <algorithm>

namespace kv {

namespace {

// Bars are 0, 1 and 2, so two different bars leave 3 - a - b; letters and special give digits.
TProportionBalance::TBar Remaining(TProportionBalance::TBar a, TProportionBalance::TBar b) {
    return TProportionBalance::TBar(3 - a - b);
}

} // namespace

TProportionBalance::TProportionBalance(int letters, int digits, int special) : FValues{} {
    Set(letters, digits, special);
}

void TProportionBalance::Set(int letters, int digits, int special) {
    FValues = {std::clamp(letters, 0, 100), std::clamp(digits, 0, 100), std::clamp(special, 0, 100)};
    const int sum = FValues[0] + FValues[1] + FValues[2];
    // Digits are capped to what letters leave, and special takes the rest: Set(80, 30, 5) gives
    // 80, 20, 0.
    if (sum != 100) {
        // Letters and digits keep what they can; special takes the rest.
        FValues[pbDigits] = std::min(FValues[pbDigits], 100 - FValues[pbLetters]);
        FValues[pbSpecial] = 100 - FValues[pbLetters] - FValues[pbDigits];
    }
}

void TProportionBalance::Focus(TBar bar) {
    FFocused = bar;
    if (FLastLeft == pbNone || FLastLeft == bar)
        FPartner = bar == pbSpecial ? pbDigits : pbSpecial;
    else
        FPartner = Remaining(bar, FLastLeft);
}

void TProportionBalance::Leave(TBar bar) {
    FLastLeft = bar;
    if (FFocused == bar)
        FFocused = pbNone;
}

void TProportionBalance::Change(TBar bar, int value) {
    if (FFocused != bar)
        Focus(bar);
    FValues[bar] = std::clamp(value, 0, 100);
    int delta = 100 - (FValues[0] + FValues[1] + FValues[2]); // > 0: to add, < 0: to take
    if (delta == 0)
        return;
    const TBar other = Remaining(bar, FPartner);
    if ((delta > 0 && FValues[FPartner] == 100) || (delta < 0 && FValues[FPartner] == 0))
        FPartner = other;
    // From 70/15/15 with special as partner, moving letters to 90 gives delta -20; special falls
    // to 0, and the remaining -5 takes digits to 10.
    for (const TBar target : {FPartner, Remaining(bar, FPartner)}) {
        const int before = FValues[target];
        FValues[target] = std::clamp(before + delta, 0, 100);
        delta -= FValues[target] - before;
        if (delta == 0)
            break;
    }
}

} // namespace kv
