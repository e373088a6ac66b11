// Random exports of other password managers (the first byte picks the format): reading never
// crashes, a refused file leaves the tree as it was, and an imported one is one new group with
// its trash last and the group's limits kept.

#include "core/exchange/MigrationImport.h"
#include "core/exchange/MigrationSource.h"
#include "core/tree/RecordModel.h"
#include "core/tree/Tree.h"

#include <cstddef>
#include <cstdint>
#include <optional>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0)
        return 0;
    const auto format = kv::TMigrationFormat(data[0] % kv::kMigrationFormatCount);
    const QByteArray bytes(reinterpret_cast<const char*>(data + 1), static_cast<qsizetype>(size - 1));
    kv::TKVTree tree;
    kv::TPasswordEntry group;
    group.Kind = kv::nkGroup;
    group.Name = "KeePass";
    group.Fields[0] = "Login";
    const kv::TNodeId existing = tree.InsertNode(kv::kNoNode, -1, group);
    tree.AddTrash(existing, "Trash");
    const int before = tree.NodeCount();
    std::optional<kv::TMigrationSource> source;
    try {
        source.emplace(kv::ReadMigrationSource(format, bytes));
    } catch (const kv::TMigrationError&) {
        if (tree.NodeCount() != before)
            __builtin_trap();
        return 0;
    }
    const kv::TMigrationPlan plan = kv::PlanMigration(tree, *source, {});
    const kv::TMigrationResult result = kv::ApplyMigration(tree, *source, plan, {});
    if (tree.Children(kv::kNoNode).size() != 2 || tree.Name(result.Group) == "KeePass" ||
        tree.TrashOf(result.Group) == kv::kNoNode || !tree.TrashIsLast(result.Group) ||
        tree.GroupFields(result.Group).Count() > kv::kMaxFields || result.Records != plan.Records)
        __builtin_trap();
    return 0;
}
