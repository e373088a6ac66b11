/*
 * Estimates password strength in bits from length and the character classes used, and turns bits
 * into a percentage of a fixed reference. It also collects these estimates for every password
 * field of every record in a tree. AnalyzePasswords reads each field value, measures it through
 * the byte overload and wipes the value before moving on.
 */
#include "core/tools/PasswordAnalyzer.h"

#include "core/util/SecureMemory.h"

#include <cmath>

#include <sodium.h>

#include <sodium.h>

namespace kv {

namespace {

// The classes a code point falls into, as bits of a mask, and their pool sizes.
constexpr int kClassSizes[] = {60, 26, 26, 10, 16, 17, 112};

// Class indexes match kClassSizes: 0 control, 1 A-Z, 2 a-z, 3 digits, 4 space through '/', 6
// everything from 0x7F up, and the remaining ASCII punctuation 5.
int ClassOf(char32_t c) {
    if (c <= 0x1F)
        return 0;
    if (c >= 0x41 && c <= 0x5A)
        return 1;
    if (c >= 0x61 && c <= 0x7A)
        return 2;
    if (c >= 0x30 && c <= 0x39)
        return 3;
    if (c >= 0x20 && c <= 0x2F)
        return 4;
    if (c >= 0x7F)
        return 6;
    return 5; // 0x3A-0x40, 0x5B-0x60, 0x7B-0x7E
}

} // namespace

int PasswordStrengthBits(const QString& password) {
    int length = 0;
    unsigned classes = 0;
    for (const char32_t c : password.toUcs4()) {
        ++length;
        classes |= 1u << ClassOf(c);
    }
    if (length == 0)
        return 0;
    // For "abc123" the pool is 26 + 10 = 36 and log2 is about 5.17, which rounds to 5, so 6
    // characters give 30 bits; "Ab1!" gives a pool of 78, 6 bits each, 24 bits.
    int pool = 0;
    for (int i = 0; i < 7; ++i)
        if (classes & (1u << i))
            pool += kClassSizes[i];
    // nearbyint rounds halves to even in the default rounding mode.
    const int bitsPerCharacter = int(std::nearbyint(std::log2(double(pool))));
    return length * bitsPerCharacter;
}

int PasswordStrengthBits(const QByteArray& utf8Password) {
    QString text = QString::fromUtf8(utf8Password);
    const int bits = PasswordStrengthBits(text);
    // The decoded copy is zeroed in place before it is released.
    sodium_memzero(text.data(), std::size_t(text.size()) * sizeof(QChar));
    return bits;
}

// For 30 bits, 3000 / 224 is about 13.39, giving 13.
int StrengthPercent(int bits) {
    return int(std::nearbyint(double(bits) * 100.0 / kReferenceStrengthBits));
}

std::vector<TAnalyzedRecord> AnalyzePasswords(const TKVTree& tree) {
    std::vector<TAnalyzedRecord> result;
    // Pre-order visit; only record nodes are measured, and a record with no password field adds no
    // row at all.
    tree.ForEachPreOrder([&](TNodeId id, int) {
        if (tree.Kind(id) != nkRecord)
            return;
        const TGroupFields& fields = tree.GroupFields(id);
        TAnalyzedRecord record;
        record.Node = id;
        record.Name = tree.Name(id);
        const int count = fields.Count();
        for (int i = 0; i < count; ++i) {
            const std::uint8_t type = fields.Types[std::size_t(i)];
            if (type != ftPassword && type != ftAdditionalPassword)
                continue;
            QByteArray value = tree.FieldValue(id, i);
            const int bits = PasswordStrengthBits(value);
            WipeBytes(value);
            record.Fields.push_back({i, fields.Names[std::size_t(i)], bits, StrengthPercent(bits)});
        }
        if (!record.Fields.empty())
            result.push_back(std::move(record));
    });
    return result;
}

} // namespace kv
