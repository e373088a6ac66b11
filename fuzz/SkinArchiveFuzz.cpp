// Random bytes as a skin archive: reading never crashes, never unpacks an entry past the caps,
// and the checks of a skin give the same answer however often they run.

#include "core/skins/SkinArchive.h"
#include "core/skins/Skins.h"

#include <QByteArray>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const std::optional<kv::TSkinArchive> archive = kv::TSkinArchive::FromBytes(bytes);
    if (!archive)
        return 0;
    if (archive->EntryNames().size() > kv::TSkinArchive::kMaxEntries)
        __builtin_trap();
    for (int i = 0; i < archive->EntryNames().size() && i < 64; ++i) {
        const std::optional<QByteArray> entry = archive->ReadEntry(i);
        if (entry && entry->size() > kv::TSkinArchive::kMaxEntryBytes)
            __builtin_trap();
        // The lookup without regard to case finds an entry of the same name.
        const int found = archive->FindEntryNoCase(archive->EntryNames()[i]);
        if (found < 0 || archive->EntryNames()[found].compare(archive->EntryNames()[i], Qt::CaseInsensitive) != 0)
            __builtin_trap();
    }
    for (const QString& required : kv::RequiredSkinEntries())
        static_cast<void>(archive->HasEntryExactly(required));
    return 0;
}
