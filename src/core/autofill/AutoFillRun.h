#pragma once

#include "core/autofill/AutoFillScript.h"
#include "core/tree/Tree.h"

#include <QString>

#include <vector>

namespace kv {

// What running a script needs from the desktop: the foreground window gets the keys and texts.
// The desktop sends them (XTest and the accessibility bus on X11); tests record them.
class TAutoFillDesktop {
public:
    virtual ~TAutoFillDesktop() = default;
    virtual void PressKey(TScriptKey key) = 0;
    // Sets the text of the focused field directly (its whole content); false when the field
    // cannot take it that way.
    virtual bool SetFocusedText(const QString& text) = 0;
    // Types the text key by key, exactly as it stands; false when some character cannot be typed.
    virtual bool TypeText(const QString& text) = 0;
    // Pastes the text through the clipboard (marked as a secret) and puts back what the clipboard
    // held; false when it could not.
    virtual bool PasteText(const QString& text) = 0;
    // Waits while the program keeps answering (hot keys, timers).
    virtual void Wait(int ms) = 0;
};

// How a run sends: the wait between two pieces, and whether a text goes into the focused field
// directly first.
struct TAutoFillSending {
    int DelayMs = 0;
    bool SecureAutoFill = true;
};

// Sends the pieces in order, waiting DelayMs before every piece but the first. A text is set
// into the focused field when secure sending is on and the field allows it, else typed, else
// pasted. False when a text could be sent by none of them (the rest is not sent).
bool SendAutoFillPieces(const std::vector<TScriptPiece>& pieces, const TAutoFillSending& sending,
                        TAutoFillDesktop& desktop);

// How a run ended.
enum TAutoFillRun {
    arSent,     // every piece went out
    arNoScript, // the item has no script (or there is no such item): nothing was sent
    arFailed,   // a text could be sent by no means: the run stopped there
};

// Runs one item of a record into the foreground window: the record's single item, or the list
// item at `itemIndex` (0 when negative). Waits `waitBeforeMs` first. Raises std::logic_error
// "This is not a record!" for other nodes. The record's values are unmasked only for the run
// and wiped after.
TAutoFillRun RunAutoFill(const TKVTree& tree, TNodeId record, int itemIndex, int waitBeforeMs,
                         const TAutoFillSending& sending, TAutoFillDesktop& desktop);

} // namespace kv
