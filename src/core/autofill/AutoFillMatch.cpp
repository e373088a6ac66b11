/*
 * Decides which stored auto-fill items apply to a window. Each item's target is compared with the
 * window's caption, or with its normalised address when the window is a browser. Browsers are
 * recognised by caption text or by window class. A single pre-order walk over the records outside
 * the trashes feeds three functions: one collects the matching candidates, one only checks for
 * address items, and one explains the verdict for every item.
 */
#include "core/autofill/AutoFillMatch.h"

#include "core/tree/WildcardMask.h"

#include <iterator>

namespace kv {
namespace {

// The original table first, then the captions of the browsers a Linux desktop runs.
constexpr const char* kBrowserNames[] = {
    "Microsoft Internet Explorer",
    "Opera",
    "MyIE",
    "Mozilla",
    "Netscape",
    "Maxthon",
    "Windows Internet Explorer",
    "Gran Paradiso",
    "Google Chrome",
    "Firefox",
    "Chromium",
    "Brave",
    "Vivaldi",
    "Microsoft Edge",
    "Falkon",
    "Konqueror",
    "LibreWolf",
    "Waterfox",
};

// Removes only the first case-insensitive occurrence, wherever it stands in the text, not just at
// its start.
QString RemoveFirst(QString text, const QString& part) {
    const qsizetype at = text.indexOf(part, 0, Qt::CaseInsensitive);
    if (at >= 0)
        text.remove(at, part.size());
    return text;
}

} // namespace

QString NormalizeURL(const QString& text) {
    return RemoveFirst(RemoveFirst(RemoveFirst(text, QStringLiteral("https://")), QStringLiteral("http://")),
                       QStringLiteral("www."));
}

// A substring test, so a caption such as "Page - Mozilla Firefox" matches both "Mozilla" and
// "Firefox".
bool IsBrowserCaption(const QString& caption) {
    for (const char* name : kBrowserNames)
        if (caption.contains(QLatin1String(name), Qt::CaseInsensitive))
            return true;
    return false;
}

namespace {

// Browsers by window class: first those built on Chromium, then the others.
constexpr const char* kBrowserClasses[] = {
    "chromium",       "chromium-browser", "google-chrome", "brave-browser", "vivaldi-stable",     "opera",
    "microsoft-edge", "firefox",          "firefox-esr",   "epiphany",      "org.gnome.epiphany", "librewolf",
    "falkon",         "konqueror",        "waterfox",
};
// The first 7 entries of kBrowserClasses, from "chromium" to "microsoft-edge", are the Chromium
// family; reordering the table needs this count kept in step.
constexpr size_t kChromiumClasses = 7;

// Compares whole class names, ignoring case, against only the first `count` entries of
// kBrowserClasses.
bool ClassIn(const QString& className, size_t count) {
    for (size_t i = 0; i < count; ++i)
        if (className.compare(QLatin1String(kBrowserClasses[i]), Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

} // namespace

bool IsBrowserWindow(const QString& caption, const QString& className) {
    // Browsers on Linux often show only the page's title in their caption; their window
    // class names them.
    return ClassIn(className, std::size(kBrowserClasses)) || IsBrowserCaption(caption);
}

bool IsChromiumFamily(const QString& className) {
    return ClassIn(className, kChromiumClasses);
}

// The caller passes an already normalised address for browsers, so only the item's side is
// normalised here, and only for address items; caption items are compared as stored.
bool AutoFillItemMatches(const TAutoFillItem& item, const QString& text) {
    if (text.isEmpty())
        return false;
    QString target = QString::fromUtf8(item.Target);
    if (item.AutoFillType == aftURL)
        target = NormalizeURL(target);
    if (item.UseWildcards)
        return TWildcardMask(target).Matches(text);
    return target.compare(text, Qt::CaseInsensitive) == 0;
}

namespace {

// Calls `visit` for every item of every record outside the trashes, in tree order, with the
// item's number as candidates carry it (1 for a single item, else its place in the list).
template <typename TVisit>
void ForEachItem(const TKVTree& tree, TVisit&& visit) {
    // Starting from kNoNode gives the first node, and the walk ends when NextPreOrder returns
    // kNoNode.
    for (TNodeId id = tree.NextPreOrder(kNoNode); id != kNoNode; id = tree.NextPreOrder(id)) {
        if (tree.Kind(id) != nkRecord || tree.IsInTrash(id))
            continue;
        const TAutoFillOptions& options = tree.AutoFill(id);
        const QList<TAutoFillItem> items = UnpackAutoFillItems(options);
        // When the record's own type is not aftAutoFillDisabled it holds one item, always reported
        // as 1; otherwise each list item is reported by its place from 0.
        const bool single = options.AutoFillType != aftAutoFillDisabled;
        for (qsizetype i = 0; i < items.size(); ++i)
            visit(id, single ? 1 : int(i), items[i]);
    }
}

// The text the window's items are compared with: its caption, or in a browser its address.
QString ComparedText(const TAutoFillTarget& target) {
    return target.Browser ? NormalizeURL(target.Url) : target.Caption;
}

} // namespace

TNodesArrayWithIndex FindAutoFillCandidates(const TKVTree& tree, const TAutoFillTarget& target) {
    TNodesArrayWithIndex found;
    const TAutoFillType wanted = target.Browser ? aftURL : aftWindowCaption;
    const QString text = ComparedText(target);
    // Unreadable items and items of the other kind (caption against address) are skipped before
    // any comparison.
    ForEachItem(tree, [&](TNodeId record, int index, const TAutoFillItem& item) {
        if (!item.Unreadable && item.AutoFillType == wanted && AutoFillItemMatches(item, text))
            found.push_back({record, index});
    });
    return found;
}

bool HasAddressItems(const TKVTree& tree) {
    bool found = false;
    ForEachItem(tree, [&found](TNodeId, int, const TAutoFillItem& item) {
        // ForEachItem cannot stop early, so the walk continues after the first hit, and later
        // items only keep the flag set.
        found = found || (!item.Unreadable && item.AutoFillType == aftURL);
    });
    return found;
}

std::vector<TAutoFillExplanation> ExplainAutoFillCandidates(const TKVTree& tree, const TAutoFillTarget& target) {
    std::vector<TAutoFillExplanation> rows;
    const QString text = ComparedText(target);
    ForEachItem(tree, [&](TNodeId record, int index, const TAutoFillItem& item) {
        // The order of the tests decides the verdict: unreadability first, then the item's type,
        // then a mismatch between the type and the window, then an empty text. Example: an address
        // item in a browser whose address is empty gets avNoText. Only items passing every test
        // reach a comparison and end as avMatched, or keep the initial avDiffers.
        TAutoFillExplanation row{record, index, item, text, TAutoFillExplanation::avDiffers};
        const TAutoFillType type = item.AutoFillType;
        if (item.Unreadable)
            row.Verdict = TAutoFillExplanation::avUnreadableItem;
        else if (type != aftWindowCaption && type != aftURL)
            row.Verdict = TAutoFillExplanation::avNeverMatched;
        else if (type == aftWindowCaption && target.Browser)
            row.Verdict = TAutoFillExplanation::avCaptionInBrowser;
        else if (type == aftURL && !target.Browser)
            row.Verdict = TAutoFillExplanation::avAddressOutsideBrowser;
        else if (text.isEmpty())
            row.Verdict = TAutoFillExplanation::avNoText;
        else if (AutoFillItemMatches(item, text))
            row.Verdict = TAutoFillExplanation::avMatched;
        rows.push_back(row);
    });
    return rows;
}

} // namespace kv
