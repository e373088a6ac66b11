// Random group template files: reading never crashes, a template read as valid is a valid group
// definition, and writing it gives a file that reads back with the same fields.

#include "core/tree/GroupDefinition.h"
#include "core/tree/GroupTemplates.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    kv::TPasswordEntry entry;
    if (kv::TGroupTemplates::Parse(bytes, entry) != kv::tsValid) {
        if (entry.FieldCount() != 0)
            __builtin_trap();
        return 0;
    }
    entry.Name = "Group";
    if (!kv::IsValidGroupDefinition(entry))
        __builtin_trap();
    kv::TPasswordEntry again;
    if (kv::TGroupTemplates::Parse(kv::TGroupTemplates::Format(entry, bytes), again) != kv::tsValid ||
        again.Fields != entry.Fields || again.FieldTypes != entry.FieldTypes)
        __builtin_trap();
    return 0;
}
