// Random masks against random texts: the first line of the input is the mask, the rest the
// text. Matching never crashes, ends quickly, and a malformed mask matches nothing.

#include "core/tree/WildcardMask.h"

#include <QString>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const qsizetype split = bytes.indexOf('\n');
    const QByteArray mask = split < 0 ? bytes : bytes.left(split);
    const QByteArray text = split < 0 ? QByteArray() : bytes.mid(split + 1);
    const kv::TWildcardMask compiled(mask);
    const bool matched = compiled.Matches(text);
    if (!compiled.IsValid() && (matched || compiled.ErrorText().isEmpty()))
        __builtin_trap();
    // The QString form of the text must give the same answer as the UTF-8 form.
    if (compiled.Matches(QString::fromUtf8(text)) != matched)
        __builtin_trap();
    // A mask of its own literal characters with "*" before and after matches any text holding them.
    const bool validUtf8 = QString::fromUtf8(mask).toUtf8() == mask && QString::fromUtf8(text).toUtf8() == text;
    if (validUtf8 && compiled.IsValid() && !mask.contains('[') && !mask.contains('?') && !mask.contains('*') &&
        !kv::TWildcardMask(QByteArray("*") + mask + "*").Matches(text + mask + text))
        __builtin_trap();
    return 0;
}
