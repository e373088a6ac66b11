/*
 * Tests wildcard matching of a mask against the whole text, ignoring letter case, including
 * non-ASCII letters written in UTF-8. A mask can use * for any run, ? for one character, [sets]
 * with ranges and ! for negation. One table of cases goes through MatchesMask, which reports
 * Valid, Matched and Error. The other tests check that QString and UTF-8 texts agree, that a set
 * left open makes the mask invalid and unable to match, and that many stars over a long text
 * finish quickly.
 */
#include "core/tree/WildcardMask.h"

#include <gtest/gtest.h>

namespace kv {
namespace {

// mask and text are matched through MatchesMask; matches is the expected result.
struct TMaskCase {
    const char* mask;
    const char* text;
    bool matches;
};

TEST(WildcardMaskTest, MatchesTheWholeTextWithoutRegardToCase) {
    // In the sets below, a dash at either end is a plain character. A reversed range like "[z-a]"
    // matches nothing, "[]" matches no character and "[!]" matches any one. A "]" outside a set is
    // plain.
    const TMaskCase cases[] = {
        // plain characters: whole text, any letter case
        {"Log on", "LOG ON", true},
        {"Log on", "Log on - Server", false},
        {"", "", true},
        {"", "a", false},
        // stars
        {"a*", "Alpha", true},
        {"a*", "Data", false},
        {"*ta", "Data", true},
        {"*", "", true},
        {"**", "anything", true},
        {"*mail*", "Inbox - Mail - Browser", true},
        {"a*b*c", "aXbYc", true},
        {"a*b*c", "aXbYcZ", false},
        {"*a*a*b", "aaab", true},
        {"*a*a*b", "abba", false},
        // question marks take exactly one character
        {"?", "", false},
        {"a?c", "abc", true},
        {"a?c", "ac", false},
        {"a?c",
         "a\xC3\xA9"
         "c",
         true}, // one character of two bytes
        // sets, ranges, negation
        {"[abc]x", "Bx", true},
        {"[abc]x", "dx", false},
        {"[a-f]1", "E1", true},
        {"[a-f]1", "g1", false},
        {"[!a-f]1", "g1", true},
        {"[!a-f]1", "b1", false},
        {"[0-9][0-9]", "42", true},
        {"[-x]", "-", true},
        {"[x-]", "-", true},
        {"[z-a]", "m", false},
        {"[]", "a", false},
        {"[!]", "a", true},
        {"a]b", "A]B", true},
        // the set ends at the first "]"
        {"[a]]", "a]", true},
        // non-ASCII letters compare without regard to case too
        {"\xC3\xA4rger*", "\xC3\x84RGER im B\xC3\xBCro", true},
        {"*\xC3\x9C*",
         "m\xC3\xBC"
         "nchen",
         true},
        // long texts: the mask's plain runs must all be there, in order
        {"*no such*text?", "there is no such thing as this text!", true},
        {"*no such*text?", "there is no such thing as this text", false},
        {"*no such*text?", "there is nothing such as this text!", false},
        {"*sin*", "a long ascii text then s\xC4\xB1n", true}, // dotless i is upper-cased to I
        {"*x[!a]y*", "01234567 x-y", true},
    };
    // No mask in the table leaves a set open, so each must be valid, whatever its match result.
    for (const TMaskCase& c : cases) {
        const TMaskMatch result = MatchesMask(QByteArray(c.text), QByteArray(c.mask));
        EXPECT_TRUE(result.Valid) << c.mask;
        EXPECT_EQ(result.Matched, c.matches) << "mask \"" << c.mask << "\" text \"" << c.text << "\"";
    }
}

TEST(WildcardMaskTest, QStringAndUtf8TextsAgree) {
    // The range is written as a QString, while the texts below come both as QString and as UTF-8
    // bytes.
    const TWildcardMask mask(QStringLiteral("*[\u00E0-\u00FF]?"));
    EXPECT_TRUE(mask.Matches(QStringLiteral("caf\u00C9s")));
    EXPECT_TRUE(mask.Matches(QByteArray("caf\xC3\x89s")));
    // "?" takes the final "s", so the set must match "e", which is below the range.
    EXPECT_FALSE(mask.Matches(QByteArray("cafes")));
}

TEST(WildcardMaskTest, ASetWithoutItsClosingBracketIsAnErrorAndMatchesNothing) {
    // Each text leaves a "[" open. Such a mask matches neither its own text nor an empty one.
    for (const char* text : {"[abc", "x*[", "[!", "ok[a-z"}) {
        const TWildcardMask mask{QByteArray(text)};
        EXPECT_FALSE(mask.IsValid()) << text;
        EXPECT_FALSE(mask.ErrorText().isEmpty()) << text;
        EXPECT_FALSE(mask.Matches(QByteArray(text))) << text;
        EXPECT_FALSE(mask.Matches(QByteArray())) << text;
    }
    // Through the free function, a broken mask comes back as invalid and unmatched. The error text
    // quotes the mask.
    const TMaskMatch result = MatchesMask("abc", "ab[c");
    EXPECT_FALSE(result.Valid);
    EXPECT_FALSE(result.Matched);
    EXPECT_TRUE(result.Error.contains(QStringLiteral("ab[c"))) << result.Error.toStdString();
    EXPECT_TRUE(result.Error.contains(QStringLiteral("3"))) << "the position of the broken set";
}

TEST(WildcardMaskTest, ManyStarsAgainstALongTextDoNotBacktrackExponentially) {
    // A recursive matcher needs about n^5 steps here; this one finishes at once.
    const QByteArray text(10000, 'a');
    const TWildcardMask mask{QByteArray("*a*a*a*a*b")};
    // The text holds no "b", so the last plain part can never be found.
    EXPECT_FALSE(mask.Matches(text));
    EXPECT_TRUE(TWildcardMask(QByteArray("*a*a*a*a*a")).Matches(text));
    // Adding one "b" to the end is enough for the same mask to match.
    EXPECT_TRUE(TWildcardMask(QByteArray("*a*a*a*a*b")).Matches(text + 'b'));
}

} // namespace
} // namespace kv
