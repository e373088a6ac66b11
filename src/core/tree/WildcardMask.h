#pragma once

#include <QByteArray>
#include <QString>

#include <vector>

namespace kv {

// A file-name-style wildcard mask, matched against the whole of a text without regard to
// case (mask and text are both upper-cased first):
//   "*"        any run of characters, also none;
//   "?"        exactly one character;
//   "[...]"    one character of the set: single characters and ranges "a-z"; a "!" right after
//              the "[" negates the set. The set ends at the first "]"; "[]" matches nothing and
//              "[!]" any one character; a "-" first or last in the set is itself a member; a
//              range whose ends are reversed ("[z-a]") holds no character;
//   anything else, "]" included, stands for itself.
// Characters are Unicode code points of the UTF-8 texts. A "[" without its closing "]" makes
// the mask invalid: then nothing matches and ErrorText() says why, for the caller to report.
// Matching is iterative, in time proportional to text length times mask length at worst, so
// no mask can make it backtrack exponentially.
class TWildcardMask {
public:
    TWildcardMask() = default;
    explicit TWildcardMask(const QByteArray& mask);
    explicit TWildcardMask(const QString& mask);

    bool IsValid() const { return FValid; }
    // Empty for a valid mask, else a fixed English text naming the mask and the position.
    QString ErrorText() const { return FError; }

    // True when the whole of `text` (UTF-8) matches; always false for an invalid mask.
    bool Matches(const QByteArray& text) const;
    bool Matches(const QString& text) const;

private:
    enum TTokenKind : unsigned char { tkLiteral, tkAny, tkStar, tkSet };
    struct TToken {
        TTokenKind Kind = tkLiteral;
        bool Negated = false;
        char32_t Char = 0;
        // Set members as (low, high) pairs, single characters as (c, c).
        std::vector<std::pair<char32_t, char32_t>> Ranges;
    };

    void Compile(const QString& mask);
    void FindRequiredText();
    bool TokenMatches(const TToken& token, char32_t c) const;
    template <typename TText>
    bool MatchText(const TText& text, qsizetype length) const;

    std::vector<TToken> FTokens;
    // The longest run of plain ASCII characters of the mask, upper-cased: every matching text
    // holds it.
    QByteArray FRequired;
    bool FValid = true;
    QString FError;
};

// The outcome of one comparison with a mask that may be malformed.
struct TMaskMatch {
    bool Valid = true; // false: the mask is malformed and Error says why
    bool Matched = false;
    QString Error;
};

// Compiles `mask` and matches `text` against it: the one-off form of TWildcardMask.
TMaskMatch MatchesMask(const QByteArray& text, const QByteArray& mask);

} // namespace kv
