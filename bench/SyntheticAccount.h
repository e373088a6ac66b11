#pragma once

#include "core/tree/AttachmentStore.h"
#include "core/tree/Tree.h"

namespace kvbench {

// Fills `tree` with a deterministic account of `records` records: 5 groups of 10 fields (login,
// password, URL, e-mail, file, additional password and text fields), folders three deep in
// each group, the records spread over the deepest folders, 1 % of them with an attached file
// (content 2 KiB, added to `store` in one batch sealed with `key`). The same count always
// gives the same tree apart from attachment ids.
void BuildSyntheticTree(kv::TKVTree& tree, int records, kv::TAttachmentStore& store, const kv::TStoreKey& key);

// The synthetic account of `records` records read back from its body, as an opened account holds
// it (values lie in memory as they do then); attachments without encryption, through the
// plug-ins of `pluginFolder`.
void ReadSyntheticTree(kv::TKVTree& tree, int records, const QString& pluginFolder);

} // namespace kvbench
