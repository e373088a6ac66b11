#pragma once

#include "core/tree/RecordEditRules.h"
#include "core/tree/Tree.h"

#include <QString>

#include <vector>

namespace kv {

// The window an auto-fill is meant for, as the desktop tells it.
struct TAutoFillTarget {
    QString Caption;
    // A recognised browser whose address could be read: then only address items are tested.
    bool Browser = false;
    QString Url;
};

// An address as items and browsers are compared: the first "https://" (any case) removed, then
// the first "http://", then the first "www.".
QString NormalizeURL(const QString& text);

// Whether a caption names a known browser ("*" + name + "*", any case): the names of the
// original table and those of the Linux browsers.
bool IsBrowserCaption(const QString& caption);
// Whether a window is a browser: by its caption, or by its window class (Firefox, Chromium,
// Google Chrome, Brave, Vivaldi, Opera, Epiphany and others).
bool IsBrowserWindow(const QString& caption, const QString& className);
// Whether a window class is a browser built on Chromium, which shows its address bar to other
// programs only with its accessibility switched on.
bool IsChromiumFamily(const QString& className);
// Whether any record outside the trashes has an address item.
bool HasAddressItems(const TKVTree& tree);

// Whether one item applies to `text` (a caption, or a normalised address): as a wildcard mask
// when the item uses wildcards, else equal without regard to case. An empty text matches
// nothing: an address that could not be read never selects a record.
bool AutoFillItemMatches(const TAutoFillItem& item, const QString& text);

// The items of every record outside the trashes that apply to the window, in tree order and
// within a record in item order. In a browser only address items are tested (both sides
// normalised), elsewhere only caption items; dummy and disabled items never match. A record's
// single item is reported with index 1, list items with their place in the list from 0.
TNodesArrayWithIndex FindAutoFillCandidates(const TKVTree& tree, const TAutoFillTarget& target);

// Why one item did or did not apply to a window.
struct TAutoFillExplanation {
    enum TVerdict {
        avMatched,
        avCaptionInBrowser,      // a window-title item, and the window is a browser
        avAddressOutsideBrowser, // an address item, and the window is no browser
        avNeverMatched,          // an icon-bar or disabled item
        avUnreadableItem,        // the stored item cannot be read
        avNoText,                // the address (or caption) is empty: nothing matches it
        avDiffers,               // compared, and different
    };
    TNodeId Record = kNoNode;
    int Item = 0; // as FindAutoFillCandidates numbers it
    TAutoFillItem Entry;
    QString Compared; // the text the item's (normalised) target was compared with
    TVerdict Verdict = avDiffers;
};

// Every item of every record outside the trashes with its verdict for the window, in the order
// of FindAutoFillCandidates (whose candidates are exactly the avMatched ones).
std::vector<TAutoFillExplanation> ExplainAutoFillCandidates(const TKVTree& tree, const TAutoFillTarget& target);

} // namespace kv
