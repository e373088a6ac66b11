// Random CSV files: the import never crashes, a refused file leaves the tree and its store as
// they were, and an imported one gives every new group its trash. Escaping round-trips.

#include "core/exchange/CsvFormat.h"
#include "core/exchange/CsvImport.h"
#include "core/storage/PluginHost.h"
#include "core/tree/RecordModel.h"
#include "core/tree/Tree.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    static kv::TPluginHost plugins{QString()};
    kv::TKVTree tree;
    kv::TPasswordEntry group;
    group.Kind = kv::nkGroup;
    group.Name = "Web";
    group.Fields[0] = "Login";
    const kv::TNodeId existing = tree.InsertNode(kv::kNoNode, -1, group);
    tree.AddTrash(existing, "Trash");
    const kv::TStoreKey key{&plugins, "pw", QStringLiteral("Default-None")};
    const kv::TCsvImportResult result = kv::ImportCsv(tree, key, bytes, "Trash");
    if (!result.Imported) {
        if (tree.Children(kv::kNoNode).size() != 1 || !tree.Attachments().IsEmpty())
            __builtin_trap();
    } else {
        for (const kv::TNodeId top : tree.Children(kv::kNoNode))
            if (tree.TrashOf(top) == kv::kNoNode)
                __builtin_trap();
    }
    if (!bytes.contains('\r') && kv::UnescapeCsvValue(kv::EscapeCsvValue(bytes)) != bytes)
        __builtin_trap();
    return 0;
}
