/*
 * Decides when a read-only account's file has changed under it and swaps in a freshly loaded tree,
 * keeping the old tree when the load raises. Reload stores the stamp of a version that failed in
 * FFailed, and ShouldReload checks it, so the same broken version is not tried again.
 */
#include "core/tree/TreeReload.h"

#include <exception>

namespace kv {

bool TReadOnlyReload::ShouldReload(const TOpenAccount& account, bool readOnly) const {
    if (!readOnly || account.IsAccountFileLocked())
        return false;
    const TFileStamp now = TFileStamp::Of(account.AccountFile());
    if (!now.Exists())
        return false;
    return !(now == account.LoadedStamp()) && !(FFailed.Exists() && now == FFailed);
}

bool TReadOnlyReload::Reload(std::unique_ptr<TKVTree>& tree, TOpenAccount& account, TNodeId focused,
                             const std::function<void(TKVTree&)>& load, TNodeId& focus, QString& error) {
    // Focus carries over by pre-order position; with no tree or no valid focus it falls back to
    // index 0.
    const int index = tree && tree->IsValid(focused) ? tree->PreOrderIndex(focused) : 0;
    const TFileStamp before = TFileStamp::Of(account.AccountFile());
    auto fresh = std::make_unique<TKVTree>();
    try {
        load(*fresh);
    } catch (const std::exception& failure) {
        FFailed = before;
        error = QString::fromUtf8(failure.what());
        return false;
    }
    FFailed = TFileStamp();
    tree.swap(fresh);
    focus = tree->NodeAtPreOrderIndex(index);
    if (focus == kNoNode)
        focus = tree->NextPreOrder(kNoNode);
    return true;
}

} // namespace kv
