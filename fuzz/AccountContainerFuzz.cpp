// Random account files: the header parser, the container checks, the password seal and the
// open path must give a result or raise a storage error, never crash or read out of bounds.

#include "core/storage/AccountFile.h"
#include "core/storage/AccountHeader.h"
#include "core/storage/PluginHost.h"
#include "core/storage/StorageError.h"

#include "ContainerFuzzSupport.h"

#include <QByteArray>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    kvfuzz::FoldSizePrefix(bytes);
    // No plug-in folder: only "Default-None" can be used, every other name must be refused.
    static kv::TPluginHost plugins(QStringLiteral("/nonexistent-plugin-folder"));

    const auto header = kv::ParseAccountHeader(bytes);
    if (!kv::IsAccountFileBytes(bytes))
        return 0;
    if (!header)
        __builtin_trap(); // an account file always has a header
    (void)kv::AccountFileVersion(header->Magic);
    try {
        (void)kv::VerifyAccountPasswordBytes(plugins, "password", bytes, header->Method);
        const kv::TAccountContent content = kv::OpenAccountBytes(plugins, bytes, "password", header->Method);
        if (header->TrailerPosition > 0 && content.Trailer.size() != bytes.size() - header->TrailerPosition + 1)
            __builtin_trap();
    } catch (const kv::EStorageError&) {
    }
    return 0;
}
