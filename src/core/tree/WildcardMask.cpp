#include "core/tree/WildcardMask.h"

#include "core/tree/AsciiText.h"

#include <QList>

namespace kv {

namespace {

char32_t AsciiUpper(char c) {
    return (c >= 'a' && c <= 'z') ? static_cast<char32_t>(c - 'a' + 'A') : static_cast<char32_t>(c);
}

// Upper-cased code points of a text; ASCII-only text takes a path without allocation.
struct TAsciiView {
    const QByteArray& Text;
    char32_t operator[](qsizetype i) const { return AsciiUpper(Text[i]); }
};

struct TCodePointView {
    const QList<uint>& Text;
    char32_t operator[](qsizetype i) const { return static_cast<char32_t>(Text[i]); }
};

} // namespace

TWildcardMask::TWildcardMask(const QByteArray& mask) {
    Compile(QString::fromUtf8(mask));
}

TWildcardMask::TWildcardMask(const QString& mask) {
    Compile(mask);
}

void TWildcardMask::Compile(const QString& mask) {
    const QList<uint> chars = mask.toUpper().toUcs4();
    const qsizetype length = chars.size();
    for (qsizetype i = 0; i < length; ++i) {
        const char32_t c = chars[i];
        TToken token;
        if (c == U'*') {
            // A run of stars means the same as one.
            if (!FTokens.empty() && FTokens.back().Kind == tkStar)
                continue;
            token.Kind = tkStar;
        } else if (c == U'?') {
            token.Kind = tkAny;
        } else if (c == U'[') {
            token.Kind = tkSet;
            qsizetype j = i + 1;
            if (j < length && chars[j] == U'!') {
                token.Negated = true;
                ++j;
            }
            while (j < length && chars[j] != U']') {
                const char32_t low = chars[j];
                if (j + 2 < length && chars[j + 1] == U'-' && chars[j + 2] != U']') {
                    token.Ranges.emplace_back(low, static_cast<char32_t>(chars[j + 2]));
                    j += 3;
                } else {
                    token.Ranges.emplace_back(low, low);
                    ++j;
                }
            }
            if (j >= length) {
                FTokens.clear();
                FValid = false;
                FError = QStringLiteral("Invalid mask \"%1\": the set at position %2 has no closing \"]\"")
                             .arg(mask)
                             .arg(i + 1);
                return;
            }
            i = j;
        } else {
            token.Char = c;
        }
        FTokens.push_back(std::move(token));
    }
    FindRequiredText();
}

void TWildcardMask::FindRequiredText() {
    QByteArray run;
    const auto endRun = [&] {
        if (run.size() > FRequired.size())
            FRequired = run;
        run.clear();
    };
    for (const TToken& token : FTokens) {
        if (token.Kind == tkLiteral && token.Char < 0x80)
            run += char(token.Char);
        else
            endRun();
    }
    endRun();
}

bool TWildcardMask::TokenMatches(const TToken& token, char32_t c) const {
    switch (token.Kind) {
    case tkLiteral:
        return token.Char == c;
    case tkAny:
        return true;
    case tkSet: {
        bool inSet = false;
        for (const auto& [low, high] : token.Ranges) {
            if (c >= low && c <= high) {
                inSet = true;
                break;
            }
        }
        return inSet != token.Negated;
    }
    case tkStar:
        break;
    }
    return false;
}

// Every token but "*" takes exactly one character, so it is enough to remember the last star:
// on a mismatch the star takes one more character and matching resumes after it. An earlier
// star never needs to be retried, because the later star can absorb whatever it would have.
template <typename TText>
bool TWildcardMask::MatchText(const TText& text, qsizetype length) const {
    if (!FValid)
        return false;
    const std::size_t tokenCount = FTokens.size();
    std::size_t tokenPos = 0;
    qsizetype textPos = 0;
    std::size_t starToken = tokenCount; // none yet
    qsizetype starText = 0;
    while (textPos < length) {
        if (tokenPos < tokenCount && FTokens[tokenPos].Kind == tkStar) {
            starToken = tokenPos++;
            starText = textPos;
        } else if (tokenPos < tokenCount && TokenMatches(FTokens[tokenPos], text[textPos])) {
            ++tokenPos;
            ++textPos;
        } else if (starToken != tokenCount) {
            tokenPos = starToken + 1;
            textPos = ++starText;
        } else {
            return false;
        }
    }
    while (tokenPos < tokenCount && FTokens[tokenPos].Kind == tkStar)
        ++tokenPos;
    return tokenPos == tokenCount;
}

bool TWildcardMask::Matches(const QByteArray& text) const {
    if (!FValid)
        return false;
    // Most texts of a search fail the mask; an ASCII text without the mask's longest plain run
    // fails it for sure, and a byte search tells that much faster than the match.
    if (!FRequired.isEmpty() && AsciiSearch(text, FRequired, false) == asNotFound)
        return false;
    if (IsAscii(text))
        return MatchText(TAsciiView{text}, text.size());
    return Matches(QString::fromUtf8(text));
}

bool TWildcardMask::Matches(const QString& text) const {
    if (!FValid)
        return false;
    const QList<uint> chars = text.toUpper().toUcs4();
    return MatchText(TCodePointView{chars}, chars.size());
}

TMaskMatch MatchesMask(const QByteArray& text, const QByteArray& mask) {
    const TWildcardMask compiled(mask);
    TMaskMatch result;
    result.Valid = compiled.IsValid();
    result.Error = compiled.ErrorText();
    result.Matched = compiled.Matches(text);
    return result;
}

} // namespace kv
