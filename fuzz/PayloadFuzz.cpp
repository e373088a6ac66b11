// Feeds whole tree bodies to the reader, then single lines to the entry decoder: every input
// either builds a tree whose body reads back to the same tree, or is refused with
// EPayloadError, leaving the tree empty.

#include "core/tree/Payload.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArray input(reinterpret_cast<const char*>(data), qsizetype(size));
    kv::TKVTree tree(kv::TMaskKeys{"1", "2345"});
    try {
        kv::ReadBody(tree, input, "Trash");
        const QByteArray body = kv::WriteBody(tree);
        kv::TKVTree again(kv::TMaskKeys{"6", "789A"});
        kv::ReadBody(again, body, "Trash");
        if (kv::WriteBody(again) != body)
            std::abort();
    } catch (const kv::EPayloadError&) {
        if (!tree.IsEmpty())
            std::abort();
    }
    kv::TPasswordEntry group;
    group.Kind = kv::nkGroup;
    group.Fields[0] = "User";
    kv::TPasswordEntry entry;
    try {
        kv::DecodeEntry(input, &group, entry);
    } catch (const kv::EPayloadError&) {
    }
    return 0;
}
