// Random dictionary files: the first two bytes choose the word length range and the third the
// word limit, the rest is the file. Parsing never crashes, and every word it keeps lies inside
// the range and holds no blank or line break.

#include "core/tools/PasswordGenerator.h"

#include <QString>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 3)
        return 0;
    const int minLength = data[0] % 40;
    const int maxLength = minLength + data[1] % 40;
    const int wordLimit = 1 + data[2] * 40;
    const QByteArray text(reinterpret_cast<const char*>(data + 3), static_cast<qsizetype>(size - 3));
    const QStringList words = kv::ParseDictionary(text, minLength, maxLength, wordLimit);
    for (const QString& word : words) {
        const int length = kv::CodePointLength(word);
        if (length < minLength || length > maxLength)
            __builtin_trap();
        if (word.contains(QLatin1Char(' ')) || word.contains(QLatin1Char('\n')) || word.contains(QLatin1Char('\r')))
            __builtin_trap();
    }
    return 0;
}
