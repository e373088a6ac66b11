#pragma once

#include "core/tree/Tree.h"
#include "core/tree/WildcardMask.h"

#include <QByteArray>
#include <QDate>
#include <QString>

#include <vector>

namespace kv {

class TIniFile;

// The options of one search walk.
struct TTreeViewSearchOptions {
    bool UseWildcards = false;   // match with a wildcard mask instead of plain text
    bool WholeString = false;    // the whole text must equal the search text (not with wildcards)
    bool FromStart = false;      // the start item's name may match; the resume position is reset
    TNodeId StartItem = kNoNode; // first item examined (kNoNode: the first item of the tree)
    TNodeId EndItem = kNoNode;   // last item examined (kNoNode: the last item of the tree)
    bool KeepPosition = false;   // false: the resume position is reset before the walk
    QByteArray Text;             // the search text (UTF-8)
    bool InNames = true;
    bool InFieldNames = true;  // the group's names of the fields that hold a value in the record
    bool InFieldValues = true; // field values and comments
    bool OnlyExpired = false;
    double ChangedAfter = 0; // a day number; when not 0, only items whose LastChanged is later
};

// Compares texts with a search text without regard to case: as a wildcard mask over the whole
// text, as the whole text, or as a part of it. Built once per search.
class TSearchTextMatcher {
public:
    TSearchTextMatcher(const QByteArray& searchText, bool useWildcards, bool wholeString);

    // False for a malformed mask; ErrorText() then says why.
    bool IsValid() const { return FMask.IsValid(); }
    QString ErrorText() const { return FMask.ErrorText(); }
    bool Matches(const QByteArray& text) const;

private:
    enum TMode { mMask, mWhole, mContains };
    TMode FMode;
    TWildcardMask FMask;
    QByteArray FUpper; // the upper-cased search text (plain modes)
    bool FUpperIsAscii = true;
};

struct TFindResult {
    TNodeId Item = kNoNode;
    QByteArray FieldName; // the matching field's name; empty for a name or a comment
    QString Error;        // the mask matcher's error; the walk ended at its first comparison
    bool Found() const { return Item != kNoNode; }
};

// Find and its resume position, kept for the tree between two calls for the whole log-on:
//   -1   the next walk begins with the name of its first item;
//   0-19 the last match was that field of the item where the next walk starts;
//   -2   the last match was the comment of the item where the next walk starts.
// Only moves through the tree; changes nothing in it.
class TTreeSearch {
public:
    explicit TTreeSearch(const TKVTree& tree) : FTree(tree) {}

    // The first item from StartItem to EndItem (in tree order, trash contents included) that
    // matches, and the field that matched. `now` (a day number) decides which records are
    // expired.
    TFindResult Find(const TTreeViewSearchOptions& options, double now);
    TFindResult Find(const TTreeViewSearchOptions& options);

    int ResumePosition() const { return FPosition; }
    void ResetPosition() { FPosition = -1; }

private:
    const TKVTree& FTree;
    int FPosition = -1;
};

// ---- Quick search ------------------------------------------------------------------------------

// The item before `id` in tree order (the last item of the tree for kNoNode); kNoNode before the
// first.
TNodeId PreviousPreOrder(const TKVTree& tree, TNodeId id);

// True when `name` begins with `text`, without regard to case.
bool NameBeginsWith(const QByteArray& name, const QByteArray& text);

enum TQuickSearchWalk {
    qswWrap,     // forward from the item, on from the first item after the last, up to the item again
    qswForward,  // forward from the item to the last item
    qswBackward, // backward from the item to the first item
};
// The first item from `from` on, walked as `walk` says, whose name begins with `text`; kNoNode
// when none does.
TNodeId QuickSearchFind(const TKVTree& tree, TNodeId from, const QByteArray& text, TQuickSearchWalk walk);

// The state of one quick-search box: the item focused when it opened, the item the next search
// starts from, and whether it wraps around.
class TQuickSearch {
public:
    TQuickSearch(const TKVTree& tree, TNodeId focused) : FTree(tree), FOpened(focused), FStart(focused) {}

    // The text changed: the item to focus (the start item when nothing matches).
    TNodeId TextChanged(const QByteArray& text);
    // Down and Up: from the item after (before) `focused`, without wrapping; the item to focus
    // (`focused` when nothing matches).
    TNodeId Down(TNodeId focused);
    TNodeId Up(TNodeId focused);
    // Any other key: the next change wraps again.
    void OtherKey() { FWrap = true; }
    // Escape: the item to focus again.
    TNodeId Opened() const { return FOpened; }

private:
    TNodeId Step(TNodeId found, TNodeId fallback);

    const TKVTree& FTree;
    TNodeId FOpened;
    TNodeId FStart;
    QByteArray FText;
    bool FWrap = true;
};

// ---- The "Find..." dialog and the advanced search ----------------------------------------------

// The "Search" section of the account settings: the check boxes of "Find...". Writing them is
// the caller's to skip while the account is open read-only.
struct TFindDialogSettings {
    bool InNames = true;
    bool InFieldNames = true;
    bool InFieldValues = true;
    bool WholeString = false;

    void Load(const TIniFile& ini);
    void Save(TIniFile& ini) const;
    // At least one place to look at is ticked ("msgCanNotSearch" otherwise).
    bool CanSearch() const { return InNames || InFieldNames || InFieldValues; }
};

// The "AdvancedSearch" section of the account settings.
struct TAdvancedSearchSettings {
    bool EntireAccount = true; // else the current group
    bool InNames = true;
    bool InFieldNames = true;
    bool InFieldValues = true;
    bool RecordIsExpired = false;
    bool EnableChangeDateCheck = false;
    QDate CreationDate; // "Record is changed after"; today when missing or unreadable

    // `today` is the default of CreationDate.
    void Load(const TIniFile& ini, const QDate& today);
    void Save(TIniFile& ini) const;
};

// "Find...": from the first item to the last, the first item's name included.
TTreeViewSearchOptions FindOptions(const QByteArray& text, const TFindDialogSettings& settings);
// "Find next": the same search from the focused item on, the focused item's name excluded.
TTreeViewSearchOptions FindNextOptions(const QByteArray& text, const TFindDialogSettings& settings, TNodeId focused);

struct TAdvancedSearchResult {
    bool NoItemSelected = false; // "Current group" without a focused item: "msgNoItemsSelectedInTreeView"
    std::vector<TNodeId> Items;  // every match once, in tree order
    QString Error;               // a malformed mask; nothing is listed
};
// The advanced search: every item within the scope that matches, with wildcards. `focused`
// is the tree's focused item (needed for "Current group").
TAdvancedSearchResult AdvancedSearch(const TKVTree& tree, const QByteArray& text,
                                     const TAdvancedSearchSettings& settings, TNodeId focused, double now);

} // namespace kv
