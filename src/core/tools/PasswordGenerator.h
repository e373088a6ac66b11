#pragma once

#include <QString>
#include <QStringList>

#include <atomic>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace kv {

// A uniform choice in [0, upperBound) (upperBound > 0). The default draws from libsodium's
// randombytes_uniform, which has no modulo bias; tests hand in a fixed sequence.
using TRandomUniform = std::function<std::uint32_t(std::uint32_t upperBound)>;
TRandomUniform SecureRandomUniform();
// The same source for long runs: libsodium's random bytes fetched 4 KiB at a time (each fetch
// is a system call) and made uniform with the same rejection rule as randombytes_uniform. The
// buffer is wiped when the last copy of the function goes away.
TRandomUniform BufferedSecureRandomUniform();

// The character sets of the generator, as code points.
namespace PassGenSets {
const std::u32string& Upper();
const std::u32string& Lower();
const std::u32string& UpperVowels();
const std::u32string& UpperConsonants();
const std::u32string& LowerVowels();
const std::u32string& LowerConsonants();
const std::u32string& Digits();
// 29 characters; "%" and "*" occur twice, so they are drawn twice as often.
const std::u32string& Special();
// Upper + lower + digits + special (91 characters).
const std::u32string& Any();
} // namespace PassGenSets

// The integer nearest to numerator / 100, halves going to the even integer (numerator >= 0).
int RoundPercentOf(int percent, int total);

// Random-mode settings. The special share is what the letters, digits and custom characters
// leave of the length.
struct TRandomPasswordSettings {
    int LettersPer = 70;
    int DigitsPer = 15;
    int UpperPer = 0;
    int CustomPer = 0;
    QString Include; // the custom set, one character per code point
    QString Exclude; // removed from every set
    bool AvoidSimilar = false;
    bool AvoidRepeating = false;
    int LengthFrom = 8;
    int LengthTo = 8;
};

// How many characters of each class a password of `length` gets.
struct TCharacterCounts {
    int Upper = 0;
    int Lower = 0;
    int Digits = 0;
    int Special = 0;
    int Custom = 0;
};
// Nearest-integer shares of the length. Rounding can make letters + digits + custom exceed the
// length (50 % + 50 % of 7 gives 4 + 4); the special count then stays 0 and the digits, then
// the letters, are lowered until the counts add up to the length.
TCharacterCounts ComputeCharacterCounts(const TRandomPasswordSettings& settings, int length, bool hasCustom);

// A password of the random mode; empty when a set runs out before its count is reached.
QString GenerateRandomPassword(const TRandomPasswordSettings& settings, const TRandomUniform& random);

// How a list run ended: the passwords made, and whether it was stopped or a generation failed.
struct TPasswordListResult {
    int Done = 0;
    bool Stopped = false;
    bool Failed = false;
};

// The list mode: up to `count` random passwords, handed to `deliver` in batches of at most
// `batchSize` with the number made so far. The running flag is read once per password; a
// cleared flag stops the run, an empty password ends it as failed.
TPasswordListResult GeneratePasswordList(const TRandomPasswordSettings& settings, int count,
                                         const TRandomUniform& random, const std::atomic<bool>& running,
                                         const std::function<void(QStringList batch, int done)>& deliver,
                                         int batchSize = 1000);

// One character per template symbol: U upper, l lower, V/v vowels, C/c consonants, 9 digits,
// # special, * any, Z one of `customSymbols` (a blank when there are none); any other
// character gives "*".
QString GenerateFromTemplate(const QString& templ, const QString& customSymbols, const TRandomUniform& random);

enum TWordCombination : int {
    wcWordWord = 0,
    wcWordDelimiterWord = 1,
    wcWordMix = 2,
};

enum TWordLetterCase : int {
    wlcAsInDictionary = 0,
    wlcLower = 1,
    wlcCapitalized = 2,
    wlcUpperLower = 3,
};

struct TWordPasswordSettings {
    int Combination = wcWordWord;
    int LengthFrom = 8;
    int LengthTo = 8;
    QString Delimiter;
    int LetterCase = wlcAsInDictionary;
};

// Words grouped by their length in characters, for the word modes.
class TWordPool {
public:
    TWordPool() = default;
    explicit TWordPool(const std::vector<QStringList>& lists);
    void Add(const QStringList& words);
    void Clear();
    bool IsEmpty() const { return FCount == 0; }
    int Count() const { return FCount; }
    const QStringList& WordsOfLength(int length) const;

private:
    std::vector<QStringList> FByLength;
    int FCount = 0;
};

// Two words of the pool combined to a total length drawn from the settings; empty when no
// pair is found.
QString GenerateFromWords(const TWordPool& pool, const TWordPasswordSettings& settings, const TRandomUniform& random);

// The word and key concatenated, read backwards, each character shifted by its position into
// "0".."y". Always the same for the same inputs.
QString GenerateFromKeyword(const QString& word, const QString& key);

// Words of a dictionary file: lines split at blanks, words of minLength..maxLength characters,
// reading stopped at the first line that begins once `wordLimit` words are read. `progress` is
// called every 30 lines. Nothing when the file cannot be opened.
std::optional<QStringList> LoadDictionary(const QString& path, int minLength, int maxLength, int wordLimit,
                                          const std::function<void()>& progress = {});
// The same rule over text already in memory (the fuzz target feeds it).
QStringList ParseDictionary(const QByteArray& text, int minLength, int maxLength, int wordLimit,
                            const std::function<void()>& progress = {});

// Length of a text in characters (code points).
int CodePointLength(const QString& text);

} // namespace kv
