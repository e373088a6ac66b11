#include "core/tools/ProportionBalance.h"

#include <gtest/gtest.h>

using namespace kv;
using TBar = TProportionBalance::TBar;

namespace {

TEST(ProportionBalanceTest, PartnerTakesTheChangeAndBarsAddUpTo100) {
    const struct {
        TBar LastLeft; // left before the change (pbNone: nothing)
        TBar Moved;
        int Value;
        int Letters, Digits, Special;
    } cases[] = {
        {TProportionBalance::pbNone, TProportionBalance::pbLetters, 60, 60, 15, 25},    // letters pick special
        {TProportionBalance::pbNone, TProportionBalance::pbSpecial, 25, 70, 5, 25},     // special picks digits
        {TProportionBalance::pbSpecial, TProportionBalance::pbLetters, 60, 60, 25, 15}, // not the one left last
        {TProportionBalance::pbDigits, TProportionBalance::pbLetters, 60, 60, 15, 25},
        {TProportionBalance::pbLetters, TProportionBalance::pbLetters, 60, 60, 15, 25}, // itself: special
        {TProportionBalance::pbNone, TProportionBalance::pbLetters, 100, 100, 0, 0},    // special runs out first
        {TProportionBalance::pbNone, TProportionBalance::pbDigits, 0, 70, 0, 30},
    };
    for (const auto& c : cases) {
        TProportionBalance balance(70, 15, 15);
        if (c.LastLeft != TProportionBalance::pbNone) {
            balance.Focus(c.LastLeft);
            balance.Leave(c.LastLeft);
        }
        balance.Focus(c.Moved);
        balance.Change(c.Moved, c.Value);
        SCOPED_TRACE(testing::Message() << "left " << c.LastLeft << ", moved " << c.Moved << " to " << c.Value);
        EXPECT_EQ(balance.Value(TProportionBalance::pbLetters), c.Letters);
        EXPECT_EQ(balance.Value(TProportionBalance::pbDigits), c.Digits);
        EXPECT_EQ(balance.Value(TProportionBalance::pbSpecial), c.Special);
    }
}

TEST(ProportionBalanceTest, PartnerAtItsLimitHandsOver) {
    TProportionBalance balance(50, 0, 50);
    balance.Focus(TProportionBalance::pbSpecial); // partner: digits, which is at 0
    balance.Change(TProportionBalance::pbSpecial, 70);
    EXPECT_EQ(balance.Value(TProportionBalance::pbLetters), 30);
    EXPECT_EQ(balance.Value(TProportionBalance::pbDigits), 0);
    EXPECT_EQ(balance.Partner(), TProportionBalance::pbLetters);
    balance.Set(80, 80, 80); // a damaged setting still adds up
    EXPECT_EQ(balance.Value(TProportionBalance::pbLetters) + balance.Value(TProportionBalance::pbDigits) +
                  balance.Value(TProportionBalance::pbSpecial),
              100);
}

} // namespace
