#pragma once

#include "core/storage/OpenAccount.h"
#include "core/tree/Tree.h"

#include <QString>

#include <functional>
#include <memory>

namespace kv {

// The read-only reload: while the account is open read-only and this program holds no lock on
// its file, another program may rewrite the file; the tree then loads it again. A failed load
// keeps the current tree and is reported once per file version.
class TReadOnlyReload {
public:
    // Whether the file changed since `account.LoadedStamp()` and should be loaded again: the
    // account is read-only, not locked by this program, its file can be read, and its stamp
    // differs from the remembered one (and from a version that failed to load before).
    bool ShouldReload(const TOpenAccount& account, bool readOnly) const;

    // Loads the file into a new tree with `load` (which raises on failure) and swaps it in only
    // on success; the item at the focused index of the old tree (else the first) is returned
    // in `focus`. On failure `tree` stays, `error` gets the message, and the version is
    // remembered so that it is neither loaded nor reported again. Returns true when swapped.
    bool Reload(std::unique_ptr<TKVTree>& tree, TOpenAccount& account, TNodeId focused,
                const std::function<void(TKVTree&)>& load, TNodeId& focus, QString& error);

private:
    TFileStamp FFailed;
};

} // namespace kv
