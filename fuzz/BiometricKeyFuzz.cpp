// Random keys, as a biometric manager module might hand them back: the derivation never
// crashes, and gives either nothing or 16 upper-case hexadecimal digits for a 38-character key.

#include "core/plugins/QxInterfaceForBiolan.h"

#include <QByteArray>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArray key(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const QByteArray password = kv::DeriveBiometricPassword(key);
    if (password.isEmpty())
        return 0;
    if (key.size() != 38 || password.size() != 16)
        __builtin_trap();
    for (const char c : password)
        if (!((c >= '0' && c <= '9') || (c >= 'A' && c <= 'F')))
            __builtin_trap();
    if (kv::DeriveBiometricPassword(key) != password)
        __builtin_trap();
    return 0;
}
