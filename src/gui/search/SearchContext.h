#pragma once

#include "core/tree/Search.h"

#include <QByteArray>

#include <functional>

namespace kv {

class TIniFile;
class TKVTree;

// What the search windows work with; the main window owns it for the whole log-on.
struct TSearchContext {
    const TKVTree& Tree;
    // Keeps the resume position between "Find..." and the following "Find next".
    TTreeSearch& Search;
    // The account settings file's contents; the "Search" and "AdvancedSearch" sections live here.
    TIniFile& Settings;
    // Called after the settings were changed, so the owner can write the file.
    std::function<void()> SettingsChanged;
    // While the account is open read-only nothing is written to the settings.
    bool ReadOnly = false;
    // The tree's focused item (kNoNode: none).
    std::function<TNodeId()> Focused;
    // The clock that decides expiry (day numbers); the local time when missing.
    std::function<double()> Now;

    // The last "Find..." text and options, used by "Find next".
    QByteArray LastText;
    TFindDialogSettings LastSettings;
};

// The context's clock and focused item, with their defaults.
double SearchNow(const TSearchContext& context);
TNodeId SearchFocused(const TSearchContext& context);

} // namespace kv
