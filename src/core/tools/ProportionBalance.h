#pragma once

#include <array>

namespace kv {

// The three proportion bars of the random mode (letters, digits, special), which always add
// up to 100. The bar that gains focus picks a partner that takes up every change: the bar
// that was not left last (letters and digits pick special, special picks digits, when the bar
// left last is none or itself). A partner already at 100 (when adding) or 0 (when taking)
// hands over to the remaining bar, as does a partner that cannot take the whole change.
class TProportionBalance {
public:
    enum TBar { pbLetters = 0, pbDigits = 1, pbSpecial = 2, pbNone = -1 };

    TProportionBalance(int letters = 70, int digits = 15, int special = 15);

    // Sets all three at once (a loaded setting); they are scaled to add up to 100 when they do not.
    void Set(int letters, int digits, int special);
    void Focus(TBar bar);
    void Leave(TBar bar);
    // The user moved `bar` to `value` (clamped to 0..100); the others follow.
    void Change(TBar bar, int value);

    int Value(TBar bar) const { return FValues[bar]; }
    TBar Partner() const { return FPartner; }

private:
    std::array<int, 3> FValues;
    TBar FFocused = pbNone;
    TBar FPartner = pbNone;
    TBar FLastLeft = pbNone;
};

} // namespace kv
