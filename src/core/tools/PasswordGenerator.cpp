/*
 * Produces passwords in four ways: random characters split by class percentages, patterns of
 * template symbols, pairs of dictionary words, and a keyword transform. It also loads dictionaries
 * into word lists. Every random choice goes through a TRandomUniform callable, which makes either
 * one libsodium call per draw or draws from a shared buffer of libsodium bytes. TDictionaryReader
 * splits dictionary text into words, TWordPool buckets the words by code-point length, and
 * GenerateFromWords picks from those buckets. GeneratePasswordList repeats the random mode,
 * handing results out in batches and checking a stop flag before each password.
 */
#include "core/tools/PasswordGenerator.h"

#include "core/util/Utf8.h"

#include <QFile>

#include <sodium.h>

#include <algorithm>
#include <memory>
#include <utility>

namespace kv {

// sodium_init is called on every draw; it returns a negative value only on failure, and the
// program aborts rather than return a value that is not random.
TRandomUniform SecureRandomUniform() {
    return [](std::uint32_t upperBound) -> std::uint32_t {
        if (sodium_init() < 0)
            std::abort();
        return randombytes_uniform(upperBound);
    };
}

namespace {

// Serves 32-bit random words from a block of 1024 filled by one randombytes_buf call, so many
// draws cost few library calls; each word is zeroed once handed out and the destructor zeroes the
// whole block.
class TRandomBuffer {
public:
    TRandomBuffer() {
        if (sodium_init() < 0)
            std::abort();
    }
    ~TRandomBuffer() { sodium_memzero(FWords, sizeof FWords); }
    TRandomBuffer(const TRandomBuffer&) = delete;
    TRandomBuffer& operator=(const TRandomBuffer&) = delete;

    std::uint32_t Next() {
        // FNext starts at kWords, so the first call fills the block.
        if (FNext == kWords) {
            randombytes_buf(FWords, sizeof FWords);
            FNext = 0;
        }
        const std::uint32_t word = FWords[FNext];
        FWords[FNext++] = 0;
        return word;
    }

    // As randombytes_uniform: values below 2^32 mod upperBound are drawn again, so every
    // result is equally likely.
    std::uint32_t Uniform(std::uint32_t upperBound) {
        // Bounds 0 and 1 give 0 without consuming a word.
        if (upperBound < 2)
            return 0;
        // In unsigned arithmetic 1 + ~upperBound is 2^32 - upperBound, so min equals 2^32 mod
        // upperBound; for upperBound 10 that is 6, and draws 0..5 are rejected.
        const std::uint32_t min = (1U + ~upperBound) % upperBound;
        std::uint32_t r;
        do
            r = Next();
        while (r < min);
        return r % upperBound;
    }

private:
    static constexpr std::size_t kWords = 1024;
    std::uint32_t FWords[kWords] = {};
    std::size_t FNext = kWords;
};

} // namespace

TRandomUniform BufferedSecureRandomUniform() {
    // The buffer is held by a shared_ptr, so every copy of the returned callable draws from the
    // same block.
    auto buffer = std::make_shared<TRandomBuffer>();
    return [buffer](std::uint32_t upperBound) { return buffer->Uniform(upperBound); };
}

namespace PassGenSets {

// Each set is a function-local static built on first use, so Any() is built only after the sets it
// concatenates.
const std::u32string& Upper() {
    static const std::u32string set = U"ABCDEFGHIJKLMNOPQRSTUVWXYZ";
    return set;
}
const std::u32string& Lower() {
    static const std::u32string set = U"abcdefghijklmnopqrstuvwxyz";
    return set;
}
const std::u32string& UpperVowels() {
    static const std::u32string set = U"AEIOUY";
    return set;
}
const std::u32string& UpperConsonants() {
    static const std::u32string set = U"BCDFGHJKLMNPQRSTVWXZ";
    return set;
}
const std::u32string& LowerVowels() {
    static const std::u32string set = U"aeiouy";
    return set;
}
const std::u32string& LowerConsonants() {
    static const std::u32string set = U"bcdfghjklmnpqrstvwxz";
    return set;
}
const std::u32string& Digits() {
    static const std::u32string set = U"0123456789";
    return set;
}
const std::u32string& Special() {
    static const std::u32string set = U"~`!@#$%^&*()_+\"\u2116;%:?*|=-/\\.,'";
    return set;
}
const std::u32string& Any() {
    // 26 upper, 26 lower and 10 digits, followed by the special characters.
    static const std::u32string set = Upper() + Lower() + Digits() + Special();
    return set;
}

} // namespace PassGenSets

namespace {

// toUcs4 joins each surrogate pair into one code point, so sets, templates and delimiters work per
// character rather than per UTF-16 unit.
std::u32string ToCodePoints(const QString& text) {
    const QList<uint> ucs4 = text.toUcs4();
    return std::u32string(ucs4.begin(), ucs4.end());
}

QString FromCodePoints(const std::u32string& text) {
    return QString::fromUcs4(text.data(), qsizetype(text.size()));
}

void RemoveAll(std::u32string& set, char32_t c) {
    set.erase(std::remove(set.begin(), set.end(), c), set.end());
}

// Callers pass a non-empty set; the index is uniform over positions, so a character listed twice
// is twice as likely.
char32_t Pick(const std::u32string& set, const TRandomUniform& random) {
    return set[random(std::uint32_t(set.size()))];
}

// Draws `count` characters of `set` into `out`; with `noRepeat` a drawn character leaves the
// set (every copy of it). False when the set runs empty first.
bool Draw(std::u32string& set, int count, bool noRepeat, const TRandomUniform& random, std::u32string& out) {
    for (int i = 0; i < count; ++i) {
        if (set.empty())
            return false;
        const char32_t c = Pick(set, random);
        out += c;
        if (noRepeat)
            RemoveAll(set, c);
    }
    return true;
}

// Reversed bounds are swapped: from 12 to 8 calls random(5) and gives 8..12.
int DrawLength(int from, int to, const TRandomUniform& random) {
    const int low = std::min(from, to);
    const int high = std::max(from, to);
    return low + int(random(std::uint32_t(high - low + 1)));
}

} // namespace

// Rounds to the nearest integer with halves to even: 15% of 10 is 150, remainder 50 with odd
// quotient 1, giving 2; 25% of 10 is 250, even quotient 2, staying 2.
int RoundPercentOf(int percent, int total) {
    const int product = percent * total;
    int quotient = product / 100;
    const int remainder = product % 100;
    if (remainder > 50 || (remainder == 50 && (quotient % 2) != 0))
        ++quotient;
    return quotient;
}

// Counts UTF-16 units but skips a low surrogate that directly follows a high one: a letter plus
// one emoji is 3 units and 2 code points.
int CodePointLength(const QString& text) {
    int count = 0;
    for (qsizetype i = 0; i < text.size(); ++i)
        if (!text.at(i).isLowSurrogate() || i == 0 || !text.at(i - 1).isHighSurrogate())
            ++count;
    return count;
}

// Custom characters are taken out of the letter and digit shares, and specials get whatever is
// left. With 70/15 at length 8 this gives 6 letters (5.6), 1 digit (1.2) and 1 special; adding
// custom 20% gives custom 2, letters 4, digits 0, specials 2.
TCharacterCounts ComputeCharacterCounts(const TRandomPasswordSettings& settings, int length, bool hasCustom) {
    TCharacterCounts counts;
    counts.Custom = hasCustom ? RoundPercentOf(settings.CustomPer, length) : 0;
    counts.Custom = std::min(counts.Custom, length);
    int letters = std::max(0, RoundPercentOf(settings.LettersPer, length) - counts.Custom);
    counts.Digits = std::max(0, RoundPercentOf(settings.DigitsPer, length) - counts.Custom);
    // Shares above 100% are cut from digits first, then letters: 80% and 50% of 10 give 8 + 5, an
    // excess of 3, and digits drop to 2.
    int excess = letters + counts.Digits + counts.Custom - length;
    if (excess > 0) {
        const int fromDigits = std::min(excess, counts.Digits);
        counts.Digits -= fromDigits;
        letters -= excess - fromDigits;
    }
    counts.Special = length - letters - counts.Digits - counts.Custom;
    // UpperPer is a share of the letters, not of the whole length.
    counts.Upper = RoundPercentOf(settings.UpperPer, letters);
    counts.Lower = letters - counts.Upper;
    return counts;
}

QString GenerateRandomPassword(const TRandomPasswordSettings& settings, const TRandomUniform& random) {
    std::u32string upper = PassGenSets::Upper();
    std::u32string lower = PassGenSets::Lower();
    std::u32string digits = PassGenSets::Digits();
    std::u32string special = PassGenSets::Special();
    std::u32string custom = ToCodePoints(settings.Include);
    // The exclude list applies whether or not custom characters are included.
    for (const char32_t c : ToCodePoints(settings.Exclude)) {
        RemoveAll(upper, c);
        RemoveAll(lower, c);
        RemoveAll(digits, c);
        RemoveAll(special, c);
        RemoveAll(custom, c);
    }
    // One of '0'/'O' and one of 'I'/'|' leaves the sets, chosen afresh for each password.
    if (settings.AvoidSimilar) {
        if (random(2) == 0)
            RemoveAll(digits, U'0');
        else
            RemoveAll(upper, U'O');
        if (random(2) == 0)
            RemoveAll(upper, U'I');
        else
            RemoveAll(special, U'|');
    }
    const int length = DrawLength(settings.LengthFrom, settings.LengthTo, random);
    if (length <= 0)
        return QString();
    const TCharacterCounts counts = ComputeCharacterCounts(settings, length, !custom.empty());
    const bool noRepeat = settings.AvoidRepeating;
    std::u32string drawn;
    drawn.reserve(std::size_t(length));
    // When a set runs empty before its count is met, as when avoiding repeats asks for more
    // characters than remain, no password is produced; custom characters may always repeat.
    if (!Draw(upper, counts.Upper, noRepeat, random, drawn) || !Draw(lower, counts.Lower, noRepeat, random, drawn) ||
        !Draw(digits, counts.Digits, noRepeat, random, drawn) ||
        !Draw(special, counts.Special, noRepeat, random, drawn) || !Draw(custom, counts.Custom, false, random, drawn))
        return QString();

    // Each character takes a random slot, or the nearest free one below it, wrapping round.
    std::u32string slots(std::size_t(length), U'\0');
    std::vector<bool> taken(std::size_t(length), false);
    // The counts sum to length, so drawn holds exactly length characters and the downward,
    // wrapping search always finds a free slot.
    for (const char32_t c : drawn) {
        std::size_t slot = random(std::uint32_t(length));
        while (taken[slot])
            slot = slot == 0 ? std::size_t(length) - 1 : slot - 1;
        taken[slot] = true;
        slots[slot] = c;
    }
    return FromCodePoints(slots);
}

TPasswordListResult GeneratePasswordList(const TRandomPasswordSettings& settings, int count,
                                         const TRandomUniform& random, const std::atomic<bool>& running,
                                         const std::function<void(QStringList batch, int done)>& deliver,
                                         int batchSize) {
    TPasswordListResult result;
    QStringList batch;
    // std::exchange hands the batch over and leaves it empty; the done value passed along is the
    // running total including that batch.
    const auto flush = [&] {
        if (!batch.isEmpty())
            deliver(std::exchange(batch, QStringList()), result.Done);
    };
    for (int i = 0; i < count; ++i) {
        // The flag is checked before each password, and the final flush still delivers whatever
        // was made before a stop or failure.
        if (!running.load(std::memory_order_relaxed)) {
            result.Stopped = true;
            break;
        }
        QString password = GenerateRandomPassword(settings, random);
        // An empty password means these settings cannot produce one, so the loop ends and reports
        // failure.
        if (password.isEmpty()) {
            result.Failed = true;
            break;
        }
        batch.append(std::move(password));
        ++result.Done;
        if (batch.size() >= batchSize)
            flush();
    }
    flush();
    return result;
}

namespace {

// The set of a template symbol, or nullptr.
const std::u32string* TemplateSet(char32_t symbol) {
    switch (symbol) {
    case U'U':
        return &PassGenSets::Upper();
    case U'l':
        return &PassGenSets::Lower();
    case U'V':
        return &PassGenSets::UpperVowels();
    case U'v':
        return &PassGenSets::LowerVowels();
    case U'C':
        return &PassGenSets::UpperConsonants();
    case U'c':
        return &PassGenSets::LowerConsonants();
    case U'9':
        return &PassGenSets::Digits();
    case U'#':
        return &PassGenSets::Special();
    case U'*':
        return &PassGenSets::Any();
    default:
        return nullptr;
    }
}

} // namespace

// Each known symbol draws from its set, 'Z' draws from the custom symbols or gives a space when
// there are none, and any other symbol becomes '*'; "Cv99" yields a consonant, a vowel and two
// digits.
QString GenerateFromTemplate(const QString& templ, const QString& customSymbols, const TRandomUniform& random) {
    const std::u32string custom = ToCodePoints(customSymbols);
    std::u32string result;
    for (const char32_t symbol : ToCodePoints(templ)) {
        if (const std::u32string* set = TemplateSet(symbol))
            result += Pick(*set, random);
        else if (symbol == U'Z')
            result += custom.empty() ? U' ' : Pick(custom, random);
        else
            result += U'*';
    }
    return FromCodePoints(result);
}

// ---- Words ---------------------------------------------------------------------------------

TWordPool::TWordPool(const std::vector<QStringList>& lists) {
    for (const QStringList& list : lists)
        Add(list);
}

// Words are bucketed by code-point length, and the bucket vector grows to the longest length seen;
// FCount counts every word added, duplicates included.
void TWordPool::Add(const QStringList& words) {
    for (const QString& word : words) {
        const int length = CodePointLength(word);
        if (std::size_t(length) >= FByLength.size())
            FByLength.resize(std::size_t(length) + 1);
        FByLength[std::size_t(length)].append(word);
        ++FCount;
    }
}

void TWordPool::Clear() {
    FByLength.clear();
    FCount = 0;
}

// Lengths outside the buckets return a static empty list, so callers can test isEmpty() without a
// range check.
const QStringList& TWordPool::WordsOfLength(int length) const {
    static const QStringList none;
    if (length < 0 || std::size_t(length) >= FByLength.size())
        return none;
    return FByLength[std::size_t(length)];
}

namespace {

// wlcCapitalized uppercases only the first UTF-16 unit of each word; any other value, such as
// wlcAsInDictionary, leaves both words unchanged.
void ApplyCase(QString& first, QString& second, int letterCase) {
    switch (letterCase) {
    case wlcLower:
        first = first.toLower();
        second = second.toLower();
        break;
    case wlcCapitalized:
        first = first.toLower();
        second = second.toLower();
        if (!first.isEmpty())
            first[0] = first[0].toUpper();
        if (!second.isEmpty())
            second[0] = second[0].toUpper();
        break;
    case wlcUpperLower:
        first = first.toUpper();
        second = second.toLower();
        break;
    default:
        break;
    }
}

// The delimiter with its template symbols expanded; "Z" and other characters stay as they are.
QString ExpandDelimiter(const QString& delimiter, const TRandomUniform& random) {
    std::u32string result;
    for (const char32_t symbol : ToCodePoints(delimiter)) {
        const std::u32string* set = TemplateSet(symbol);
        result += set ? Pick(*set, random) : symbol;
    }
    return FromCodePoints(result);
}

// Two words whose lengths are a split p, total - p with p in firstMin..total - secondMin,
// found in up to `tries` random splits.
bool PickSplitPair(const TWordPool& pool, int total, int minPart, int tries, const TRandomUniform& random,
                   QString& first, QString& second) {
    // For total 8 and minPart 3 there are 3 splits: p = 3, 4 or 5.
    const int splits = total - 2 * minPart + 1;
    if (splits <= 0)
        return false;
    bool anyPair = false;
    // A first scan makes sure at least one split has words on both sides, so a hopeless length
    // returns at once instead of spending every try.
    for (int p = minPart; p <= total - minPart && !anyPair; ++p)
        anyPair = !pool.WordsOfLength(p).isEmpty() && !pool.WordsOfLength(total - p).isEmpty();
    if (!anyPair)
        return false; // every try would fail
    // Each try picks a split at random and skips it when either bucket is empty, so with few
    // usable splits the tries can run out and return false.
    for (int i = 0; i < tries; ++i) {
        const int p = minPart + int(random(std::uint32_t(splits)));
        const QStringList& a = pool.WordsOfLength(p);
        const QStringList& b = pool.WordsOfLength(total - p);
        if (a.isEmpty() || b.isEmpty())
            continue;
        first = a.at(random(std::uint32_t(a.size())));
        second = b.at(random(std::uint32_t(b.size())));
        return true;
    }
    return false;
}

} // namespace

QString GenerateFromWords(const TWordPool& pool, const TWordPasswordSettings& settings, const TRandomUniform& random) {
    const int length = DrawLength(settings.LengthFrom, settings.LengthTo, random);
    QString first;
    QString second;
    switch (settings.Combination) {
    case wcWordWord:
        // Word plus word: each word has at least 3 code points, and up to 1000 splits are tried.
        if (!PickSplitPair(pool, length, 3, 1000, random, first, second))
            return QString();
        ApplyCase(first, second, settings.LetterCase);
        return first + second;
    case wcWordDelimiterWord: {
        // Each delimiter symbol expands to exactly one character, so subtracting the written
        // delimiter's code points leaves the length the two words must fill; each word needs at
        // least 2.
        const int rest = length - CodePointLength(settings.Delimiter);
        if (!PickSplitPair(pool, rest, 2, 100000, random, first, second))
            return QString();
        ApplyCase(first, second, settings.LetterCase);
        return first + ExpandDelimiter(settings.Delimiter, random) + second;
    }
    case wcWordMix: {
        // Interleaves a word of the rounded-up half with one of the rounded-down half: length 7
        // takes 4 and 3 letters and yields x0 y0 x1 y1 x2 y2 x3.
        const QStringList& a = pool.WordsOfLength((length + 1) / 2);
        const QStringList& b = pool.WordsOfLength(length / 2);
        if (a.isEmpty() || b.isEmpty())
            return QString();
        first = a.at(random(std::uint32_t(a.size())));
        second = b.at(random(std::uint32_t(b.size())));
        ApplyCase(first, second, settings.LetterCase);
        const std::u32string x = ToCodePoints(first);
        const std::u32string y = ToCodePoints(second);
        std::u32string mixed;
        for (std::size_t i = 0; i < x.size(); ++i) {
            mixed += x[i];
            if (i < y.size())
                mixed += y[i];
        }
        return FromCodePoints(mixed);
    }
    default:
        return QString();
    }
}

// Reverses word + key and shifts each code point by its position plus one, modulo 74 into 48..121:
// for "a" and "b", (98 + 1) % 74 + 48 = 73 and (97 + 2) % 74 + 48 = 73, giving "II".
QString GenerateFromKeyword(const QString& word, const QString& key) {
    const std::u32string s = ToCodePoints(word + key);
    const std::size_t n = s.size();
    std::u32string result(n, U'\0');
    for (std::size_t k = 0; k < n; ++k)
        result[k] = char32_t((std::uint64_t(s[n - 1 - k]) + k + 1) % 74 + 48);
    return FromCodePoints(result);
}

// ---- Dictionaries --------------------------------------------------------------------------

namespace {

// Takes one line at a time; false once the word limit is reached before a line begins.
class TDictionaryReader {
public:
    // FProgress refers to the caller's function, so the reader must not outlive it; both loaders
    // keep the reader local.
    TDictionaryReader(int minLength, int maxLength, int wordLimit, const std::function<void()>& progress)
        : FMin(minLength), FMax(maxLength), FLimit(wordLimit), FProgress(progress) {}

    bool AddLine(const QByteArray& bytes) {
        // The limit is checked only before a line, so the last line read can carry the list past
        // wordLimit.
        if (FWords.size() >= FLimit)
            return false;
        const QString line = DecodeLegacyText(bytes);
        qsizetype start = -1;
        // The loop runs one position past the end, so a word that ends the line is closed just
        // like one followed by a blank.
        for (qsizetype i = 0; i <= line.size(); ++i) {
            const bool blank = i == line.size() || line.at(i) == u' ' || line.at(i) == u'\t' || line.at(i) == u'\r' ||
                               line.at(i) == u'\n';
            if (blank) {
                if (start >= 0) {
                    const QString word = line.mid(start, i - start);
                    const int length = CodePointLength(word);
                    if (length >= FMin && length <= FMax)
                        FWords.append(word);
                }
                start = -1;
            } else if (start < 0) {
                start = i;
            }
        }
        // Progress is reported every 30 lines, whether or not those lines held words.
        if (++FLines % 30 == 0 && FProgress)
            FProgress();
        return true;
    }

    // Moves the words out, leaving the reader empty.
    QStringList Take() { return std::move(FWords); }

private:
    int FMin;
    int FMax;
    int FLimit;
    const std::function<void()>& FProgress;
    QStringList FWords;
    int FLines = 0;
};

} // namespace

std::optional<QStringList> LoadDictionary(const QString& path, int minLength, int maxLength, int wordLimit,
                                          const std::function<void()>& progress) {
    // A file that cannot be opened gives nullopt, whereas an empty file or one with no fitting
    // words gives an empty list.
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    TDictionaryReader reader(minLength, maxLength, wordLimit, progress);
    // readLine keeps the line's newline, which AddLine treats as a blank.
    while (!file.atEnd()) {
        if (!reader.AddLine(file.readLine()))
            break;
    }
    return reader.Take();
}

QStringList ParseDictionary(const QByteArray& text, int minLength, int maxLength, int wordLimit,
                            const std::function<void()>& progress) {
    TDictionaryReader reader(minLength, maxLength, wordLimit, progress);
    qsizetype start = 0;
    while (start < text.size()) {
        // A last line without '\n' runs to the end of the text; a trailing '\r' is dropped by
        // AddLine as a blank.
        qsizetype end = text.indexOf('\n', start);
        if (end < 0)
            end = text.size();
        if (!reader.AddLine(text.mid(start, end - start)))
            break;
        start = end + 1;
    }
    return reader.Take();
}

} // namespace kv
