// Random record templates: a template is a pass card sealed with the template password; beyond
// the card's own checks, adding it must place exactly one record (in a group with the card's
// fields, with its files in the attachment store) or refuse, never crash or leave the tree
// with a half-placed record.

#include "core/exchange/PassCardReader.h"
#include "core/exchange/RecordTemplate.h"
#include "core/storage/PluginHost.h"
#include "core/storage/StorageError.h"
#include "core/tree/Tree.h"

#include "ContainerFuzzSupport.h"

#include <QByteArray>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    kvfuzz::FoldSizePrefix(bytes);
    static kv::TPluginHost plugins(QStringLiteral("/nonexistent-plugin-folder"));
    try {
        const kv::TPassCard card = kv::DecodePassCard(plugins, bytes, "386");
        kv::TKVTree tree;
        const kv::TStoreKey key{&plugins, "account password", QStringLiteral("Default-None")};
        int next = 0;
        const kv::TTemplateLoad load =
            kv::AddTemplateRecord(tree, key, card, "Trash", [&next] { return QByteArray::number(++next); });
        if (load.Record != kv::kNoNode) {
            if (tree.Kind(load.Record) != kv::nkRecord || tree.Parent(load.Record) != load.Group)
                __builtin_trap();
        } else if (tree.NodeCount() != 0) {
            __builtin_trap(); // a refused template leaves the tree as it was
        }
    } catch (const kv::EPassCardError&) {
    } catch (const kv::EStorageError&) {
    }
    return 0;
}
