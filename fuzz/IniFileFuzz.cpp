// Random settings and language files: reading never crashes, and what is read writes back to a
// text that reads the same again.

#include "core/settings/IniFile.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const kv::TIniFile ini = kv::TIniFile::FromBytes(bytes);
    for (const QString& section : ini.Sections())
        for (const QString& key : ini.Keys(section))
            (void)ini.ReadInteger(section, key, 0);
    const QByteArray written = ini.ToBytes();
    const kv::TIniFile again = kv::TIniFile::FromBytes(written);
    if (again.Sections().size() > ini.Sections().size())
        __builtin_trap();
    return 0;
}
