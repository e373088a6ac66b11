/*
 * Searches the account tree. TSearchTextMatcher compares texts without regard to case, by wildcard
 * mask, by whole text or by part of the text. TTreeSearch::Find walks the tree in pre-order from a
 * start item and returns the first item whose name, field or comment matches. It keeps a resume
 * position, so repeated Find next calls step through several matches inside one record.
 * AdvancedSearch calls Find in a loop to list every match within the account or the focused group.
 * Quick search finds names that begin with the typed text, and TQuickSearch keeps its start item
 * and wrap state between keystrokes.
 */
#include "core/tree/Search.h"

#include "core/settings/IniFile.h"
#include "core/tree/AsciiText.h"
#include "core/util/SecureMemory.h"

#include <QDateTime>
#include <QScopeGuard>
#include <QTime>

#include <array>

namespace kv {

namespace {

// Upper-cases through QString so that non-ASCII letters are folded too; the search text and each
// compared text go through the same call, so both sides end up in the same case.
QByteArray UpperUtf8(const QByteArray& text) {
    return QString::fromUtf8(text).toUpper().toUtf8();
}

// A node's text for one comparison, without a copy; it must not outlive the comparison.
QByteArray Unowned(QByteArrayView text) {
    return QByteArray::fromRawData(text.data(), text.size());
}

// Ends a walk at its first comparison with a malformed mask; never leaves Find.
struct TBrokenMask {};

// Section and key names of the account settings. The three "SearchIn..." keys are the same in both
// sections, so the two dialogs keep separate values under equal key names.
const QString kSearchSection = QStringLiteral("Search");
const QString kAdvancedSection = QStringLiteral("AdvancedSearch");
const QString kInNamesKey = QStringLiteral("SearchInGroupsFolderRecordsNames");
const QString kInFieldNamesKey = QStringLiteral("SearchInFieldNames");
const QString kInFieldValuesKey = QStringLiteral("SearchInFieldValues");
const QString kDateFormat = QStringLiteral("yyyy-MM-dd");

} // namespace

// ---- Matching ----------------------------------------------------------------------------------

TSearchTextMatcher::TSearchTextMatcher(const QByteArray& searchText, bool useWildcards, bool wholeString)
    : FMode(useWildcards ? mMask : (wholeString ? mWhole : mContains)) {
    // Only the member of the chosen mode is filled: a mask search leaves FUpper empty, and a plain
    // search leaves FMask default-constructed.
    if (useWildcards) {
        FMask = TWildcardMask(searchText);
    } else {
        FUpper = UpperUtf8(searchText);
        // Worked out once here, so that each call of Matches can choose the ASCII path without
        // scanning the search text again.
        FUpperIsAscii = IsAscii(FUpper);
    }
}

bool TSearchTextMatcher::Matches(const QByteArray& text) const {
    switch (FMode) {
    case mMask:
        return FMask.Matches(text);
    case mWhole:
    case mContains:
        // UTF-8 never lets a character's bytes begin inside another's, so a byte search of the
        // upper-cased texts finds whole characters only.
        if (FUpperIsAscii) {
            // An ASCII search text is first compared byte-wise; asNotAscii means the text holds
            // other bytes, and the code then falls through to the Unicode comparison below.
            const TAsciiSearch ascii = AsciiSearch(text, FUpper, FMode == mWhole);
            if (ascii != asNotAscii)
                return ascii == asFound;
        } else if (IsAscii(text)) {
            // A non-ASCII search text cannot occur in pure ASCII text: upper-casing keeps ASCII
            // text ASCII, so the search text's non-ASCII bytes can never appear in it.
            return false;
        }
        // Both sides are upper-cased by the same rules, so an "é" in the text matches an "É" typed
        // in the search.
        return FMode == mWhole ? UpperUtf8(text) == FUpper : UpperUtf8(text).contains(FUpper);
    }
    return false;
}

// ---- Find --------------------------------------------------------------------------------------

TFindResult TTreeSearch::Find(const TTreeViewSearchOptions& options) {
    // Uses today as the reference day for expiry; the overload that takes `now` lets a caller or a
    // test fix the day.
    return Find(options, NowDayNumber());
}

TFindResult TTreeSearch::Find(const TTreeViewSearchOptions& options, double now) {
    TFindResult result;
    // A kNoNode start item stands for the first item of the tree.
    const TNodeId startItem = options.StartItem == kNoNode ? FTree.NextPreOrder(kNoNode) : options.StartItem;
    TNodeId walkStart = startItem;
    if (FPosition == -2) {
        // The last match was the start item's comment: nothing of it is left to examine.
        if (!options.FromStart && walkStart != kNoNode)
            walkStart = FTree.NextPreOrder(walkStart);
        // The item after the start item is then examined from its name on, because the position is
        // cleared here.
        FPosition = -1;
    }
    // Without KeepPosition, or on a fresh search, the walk begins at the first field of its first
    // item. For example, after a match in field 3, a Find next with KeepPosition and the same
    // start item resumes at field 4.
    if (!options.KeepPosition || options.FromStart)
        FPosition = -1;
    if (walkStart == kNoNode)
        return result;
    // Stop is the item that comes after EndItem in pre-order, which is EndItem's first child when
    // it has children. EndItem itself is examined, but its contents are not.
    const TNodeId stop = options.EndItem == kNoNode ? kNoNode : FTree.NextPreOrder(options.EndItem);

    // Built once per walk, so the mask is parsed once and not again for each node.
    const TSearchTextMatcher matcher(options.Text, options.UseWildcards, options.WholeString);
    const auto matches = [&matcher](const QByteArray& text) {
        // A malformed mask is reported only once a comparison is made, so a walk whose filters
        // skip every item returns no error. The throw also leaves FirstFieldWhere's callback.
        if (!matcher.IsValid())
            throw TBrokenMask{};
        return matcher.Matches(text);
    };

    // Field names are the group's: compare them once per group.
    TNodeId namesGroup = kNoNode;
    // Indexed by field number. It is refreshed only when the walk reaches a record of another
    // group, so the records of one group reuse it.
    std::array<bool, kMaxFields> fieldNameMatches{};
    // Unmasked passwords pass through one buffer, wiped when the walk ends.
    QByteArray scratch;
    // Runs on every exit from Find, including the early returns and the caught exception.
    const auto wipe = qScopeGuard([&scratch] { WipeBytes(scratch); });

    try {
        bool firstItem = true;
        for (TNodeId id = walkStart; id != kNoNode && id != stop; id = FTree.NextPreOrder(id)) {
            // The resume position belongs to the item where the walk starts only.
            const int firstField = firstItem ? FPosition + 1 : 0;
            firstItem = false;
            const TNodeKind kind = FTree.Kind(id);
            // OnlyExpired skips groups, folders and trashes as well as records that have not
            // expired.
            if (options.OnlyExpired && !(kind == nkRecord && FTree.IsExpired(id, now)))
                continue;
            // An item changed exactly at ChangedAfter is skipped, because only later changes
            // count.
            if (options.ChangedAfter != 0 && !(FTree.LastChanged(id) > options.ChangedAfter))
                continue;
            // On Find next the start item's name is skipped, because the focus is already on it;
            // its field and comment matches still count.
            if (options.InNames && (id != startItem || options.FromStart) && matches(Unowned(FTree.NameView(id)))) {
                result.Item = id;
                FPosition = -1;
                return result;
            }
            // Only records carry field values; the names and types of those fields come from the
            // record's group.
            if (kind == nkRecord && (options.InFieldNames || options.InFieldValues)) {
                const TGroupFields& fields = FTree.GroupFields(id);
                // Names are compared for every field of the group. FirstFieldWhere, however, only
                // offers fields that hold a value, so an empty field never matches by its name.
                if (options.InFieldNames && FTree.GroupOf(id) != namesGroup) {
                    namesGroup = FTree.GroupOf(id);
                    for (int i = 0; i < kMaxFields; ++i)
                        fieldNameMatches[i] = !fields.Names[i].isEmpty() && matches(fields.Names[i]);
                }
                // Masked values arrive unmasked in `scratch`, so the comparison sees the clear
                // value. The callback must not keep `value` after it returns.
                const int field = FTree.FirstFieldWhere(id, firstField, scratch, [&](int i, const QByteArray& value) {
                    return (options.InFieldNames && fieldNameMatches[size_t(i)]) ||
                           (options.InFieldValues && matches(value));
                });
                if (field >= 0) {
                    result.Item = id;
                    result.FieldName = fields.Names[size_t(field)];
                    // Remembered so that the next Find, with KeepPosition and this item as
                    // StartItem, goes on with the following field.
                    FPosition = field;
                    return result;
                }
            }
            // Comments are searched under InFieldValues, after every field of the item, and for
            // groups and folders as well as records.
            if (options.InFieldValues && matches(Unowned(FTree.CommentView(id)))) {
                result.Item = id;
                // The value -2 makes the next walk step past this item, since nothing of it is
                // left to examine.
                FPosition = -2;
                return result;
            }
        }
    } catch (const TBrokenMask&) {
        // No item is returned with the error, even when one would have matched further on.
        result.Error = matcher.ErrorText();
    }
    return result;
}

// ---- Quick search ------------------------------------------------------------------------------

TNodeId PreviousPreOrder(const TKVTree& tree, TNodeId id) {
    // A kNoNode id asks for the last item of the tree, which is the deepest last descendant of the
    // last group.
    TNodeId at = kNoNode;
    if (id == kNoNode) {
        if (tree.IsEmpty())
            return kNoNode;
        at = tree.Children(kNoNode).back();
    } else {
        const int row = tree.Row(id);
        // A first child is preceded by its parent. For the first group that parent is kNoNode, so
        // nothing comes before the tree's first item.
        if (row == 0)
            return tree.Parent(id);
        // With a kNoNode parent, Child picks the previous group among the top-level items.
        at = tree.Child(tree.Parent(id), row - 1);
    }
    // The item before a node is the last one of its previous sibling's subtree.
    while (tree.ChildCount(at) > 0)
        at = tree.Children(at).back();
    return at;
}

bool NameBeginsWith(const QByteArray& name, const QByteArray& text) {
    // ASCII names are compared byte-wise as a case-insensitive prefix; other names go through
    // QString for Unicode case folding. An empty `text` matches every name.
    if (IsAscii(name) && IsAscii(text))
        return name.size() >= text.size() && qstrnicmp(name.constData(), text.constData(), text.size()) == 0;
    return QString::fromUtf8(name).startsWith(QString::fromUtf8(text), Qt::CaseInsensitive);
}

TNodeId QuickSearchFind(const TKVTree& tree, TNodeId from, const QByteArray& text, TQuickSearchWalk walk) {
    if (tree.IsEmpty())
        return kNoNode;
    if (from == kNoNode)
        from = walk == qswBackward ? PreviousPreOrder(tree, kNoNode) : tree.NextPreOrder(kNoNode);
    TNodeId at = from;
    while (at != kNoNode) {
        if (NameBeginsWith(tree.Name(at), text))
            return at;
        if (walk == qswBackward) {
            at = PreviousPreOrder(tree, at);
        } else {
            at = tree.NextPreOrder(at);
            // A wrapping walk goes on from the first item after the last and stops when it comes
            // back to `from`, so each item is tried at most once. For example, with items A, B, C
            // and `from` B, the order is B, C, A.
            if (walk == qswWrap) {
                if (at == kNoNode)
                    at = tree.NextPreOrder(kNoNode);
                if (at == from)
                    break;
            }
        }
    }
    return kNoNode;
}

// Each change searches again from the same FStart, so typing more letters refines the match
// instead of moving past it.
TNodeId TQuickSearch::TextChanged(const QByteArray& text) {
    FText = text;
    const TNodeId found = QuickSearchFind(FTree, FStart, FText, FWrap ? qswWrap : qswForward);
    // When nothing matches, the focus goes back to the start item.
    return found == kNoNode ? FStart : found;
}

TNodeId TQuickSearch::Step(TNodeId found, TNodeId fallback) {
    // Up and Down end wrapping until OtherKey is called. A found item becomes the start of later
    // text changes.
    FWrap = false;
    if (found == kNoNode)
        return fallback;
    FStart = found;
    return found;
}

TNodeId TQuickSearch::Down(TNodeId focused) {
    // Down begins at the item after the focused one, so the focused item is not found again; with
    // nothing focused, the focus stays as it is.
    const TNodeId next = focused == kNoNode ? kNoNode : FTree.NextPreOrder(focused);
    return Step(next == kNoNode ? kNoNode : QuickSearchFind(FTree, next, FText, qswForward), focused);
}

TNodeId TQuickSearch::Up(TNodeId focused) {
    const TNodeId previous = focused == kNoNode ? kNoNode : PreviousPreOrder(FTree, focused);
    return Step(previous == kNoNode ? kNoNode : QuickSearchFind(FTree, previous, FText, qswBackward), focused);
}

// ---- Settings and the searches of the dialogs --------------------------------------------------

void TFindDialogSettings::Load(const TIniFile& ini) {
    // When a key is missing, the three "In..." boxes default to ticked and WholeStringOnly to
    // clear.
    InNames = ini.ReadBool(kSearchSection, kInNamesKey, true);
    InFieldNames = ini.ReadBool(kSearchSection, kInFieldNamesKey, true);
    InFieldValues = ini.ReadBool(kSearchSection, kInFieldValuesKey, true);
    WholeString = ini.ReadBool(kSearchSection, QStringLiteral("WholeStringOnly"), false);
}

void TFindDialogSettings::Save(TIniFile& ini) const {
    ini.WriteBool(kSearchSection, kInNamesKey, InNames);
    ini.WriteBool(kSearchSection, kInFieldNamesKey, InFieldNames);
    ini.WriteBool(kSearchSection, kInFieldValuesKey, InFieldValues);
    ini.WriteBool(kSearchSection, QStringLiteral("WholeStringOnly"), WholeString);
}

void TAdvancedSearchSettings::Load(const TIniFile& ini, const QDate& today) {
    EntireAccount = ini.ReadBool(kAdvancedSection, QStringLiteral("SearchEntireAccount"), true);
    InNames = ini.ReadBool(kAdvancedSection, kInNamesKey, true);
    InFieldNames = ini.ReadBool(kAdvancedSection, kInFieldNamesKey, true);
    InFieldValues = ini.ReadBool(kAdvancedSection, kInFieldValuesKey, true);
    RecordIsExpired = ini.ReadBool(kAdvancedSection, QStringLiteral("RecordIsExpired"), false);
    EnableChangeDateCheck = ini.ReadBool(kAdvancedSection, QStringLiteral("EnableChangeDateCheck"), false);
    // Stored as yyyy-MM-dd. An empty or unreadable value gives an invalid QDate, and the date then
    // falls back to today.
    CreationDate = QDate::fromString(ini.ReadString(kAdvancedSection, QStringLiteral("CreationDate")), kDateFormat);
    if (!CreationDate.isValid())
        CreationDate = today;
}

void TAdvancedSearchSettings::Save(TIniFile& ini) const {
    ini.WriteBool(kAdvancedSection, QStringLiteral("SearchEntireAccount"), EntireAccount);
    ini.WriteBool(kAdvancedSection, kInNamesKey, InNames);
    ini.WriteBool(kAdvancedSection, kInFieldNamesKey, InFieldNames);
    ini.WriteBool(kAdvancedSection, kInFieldValuesKey, InFieldValues);
    ini.WriteBool(kAdvancedSection, QStringLiteral("RecordIsExpired"), RecordIsExpired);
    ini.WriteBool(kAdvancedSection, QStringLiteral("EnableChangeDateCheck"), EnableChangeDateCheck);
    ini.WriteString(kAdvancedSection, QStringLiteral("CreationDate"), CreationDate.toString(kDateFormat));
}

TTreeViewSearchOptions FindOptions(const QByteArray& text, const TFindDialogSettings& settings) {
    TTreeViewSearchOptions options;
    options.Text = text;
    options.InNames = settings.InNames;
    options.InFieldNames = settings.InFieldNames;
    options.InFieldValues = settings.InFieldValues;
    options.WholeString = settings.WholeString;
    options.UseWildcards = false;
    // FromStart lets the first item's name match and clears any resume position; with it set,
    // KeepPosition has no effect on this first walk.
    options.FromStart = true;
    options.KeepPosition = true;
    options.OnlyExpired = false;
    options.ChangedAfter = 0;
    return options;
}

TTreeViewSearchOptions FindNextOptions(const QByteArray& text, const TFindDialogSettings& settings, TNodeId focused) {
    TTreeViewSearchOptions options = FindOptions(text, settings);
    options.StartItem = focused;
    // With FromStart false, the FPosition left by the previous Find decides where the walk resumes
    // within the focused item.
    options.FromStart = false;
    return options;
}

TAdvancedSearchResult AdvancedSearch(const TKVTree& tree, const QByteArray& text,
                                     const TAdvancedSearchSettings& settings, TNodeId focused, double now) {
    TAdvancedSearchResult result;
    TTreeViewSearchOptions options;
    options.UseWildcards = true;
    options.WholeString = false;
    // Each Find in the loop starts at the item after the last match, so no resume position is
    // needed and each item is listed once.
    options.KeepPosition = false;
    options.FromStart = true;
    options.Text = text;
    options.InNames = settings.InNames;
    options.InFieldNames = settings.InFieldNames;
    options.InFieldValues = settings.InFieldValues;
    options.OnlyExpired = settings.RecordIsExpired;
    options.ChangedAfter =
        settings.EnableChangeDateCheck ? ToDayNumber(QDateTime(settings.CreationDate, QTime(0, 0))) : 0;
    if (!settings.EntireAccount) {
        // A focused item that has been removed counts as no selection.
        if (focused == kNoNode || !tree.IsValid(focused)) {
            result.NoItemSelected = true;
            return result;
        }
        // Up to the group's last child (normally its trash), without that child's contents.
        const TNodeId group = tree.GroupOf(focused);
        options.StartItem = focused;
        // An empty group is its own end, so only the group itself is examined.
        options.EndItem = tree.ChildCount(group) == 0 ? group : tree.Children(group).back();
        // From inside that last child the walk would never meet its end: keep it in the group.
        if (focused != options.EndItem && tree.IsInSubtree(focused, options.EndItem))
            options.EndItem = PreviousPreOrder(tree, tree.NextPreOrderSkip(group));
    }
    const TNodeId stop = options.EndItem == kNoNode ? kNoNode : tree.NextPreOrder(options.EndItem);
    TTreeSearch search(tree);
    // Find is called until it fails. For example, with matches at the 5th and 9th items, the
    // second call starts at the 6th.
    while (true) {
        const TFindResult found = search.Find(options, now);
        if (!found.Error.isEmpty()) {
            // A mask error discards every match found so far.
            result.Items.clear();
            result.Error = found.Error;
            return result;
        }
        if (!found.Found())
            break;
        result.Items.push_back(found.Item);
        options.StartItem = tree.NextPreOrder(found.Item);
        // Ends when the item after a match lies outside the scope or the tree, since the next walk
        // would have nothing to examine.
        if (options.StartItem == kNoNode || options.StartItem == stop)
            break;
    }
    return result;
}

} // namespace kv
