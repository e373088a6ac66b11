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
    // The run starts (after its first wait): the window that has the focus now is the target.
    // False when there is no window to send to.
    virtual bool Begin() { return true; }
    // Asked before every piece: whether the target still has the focus. When another window
    // took it during a wait, the run stops instead of typing into that window.
    virtual bool TargetInFront() { return true; }
};

// How a run sends: the wait between two pieces, and whether a text goes into the focused field
// directly first.
struct TAutoFillSending {
    int DelayMs = 0;
    bool SecureAutoFill = true;
};

// How a run ended.
enum TAutoFillRun {
    arSent,       // every piece went out
    arNoScript,   // the item has no script (or there is no such item): nothing was sent
    arFailed,     // a text could be sent by no means: the run stopped there
    arTargetLost, // the target window lost the focus (or there was none): the run stopped there
};

// Sends the pieces in order, waiting DelayMs before every piece but the first and making sure
// before each that the target still has the focus. A text is set into the focused field when
// secure sending is on and the field allows it, else typed, else pasted. The rest is not sent
// once a text could be sent by none of them or the target lost the focus.
TAutoFillRun SendAutoFillPieces(const std::vector<TScriptPiece>& pieces, const TAutoFillSending& sending,
                                TAutoFillDesktop& desktop);

// Runs one item of a record into the foreground window: the record's single item, or the list
// item at `itemIndex` (0 when negative). Waits `waitBeforeMs` first. Raises std::logic_error
// "This is not a record!" for other nodes. The record's values are unmasked only for the run
// and wiped after.
TAutoFillRun RunAutoFill(const TKVTree& tree, TNodeId record, int itemIndex, int waitBeforeMs,
                         const TAutoFillSending& sending, TAutoFillDesktop& desktop);
// Runs a script of the record's (an item's script with parts taken out); arNoScript for an
// empty one.
TAutoFillRun RunAutoFillScript(const TKVTree& tree, TNodeId record, const QString& script, int waitBeforeMs,
                               const TAutoFillSending& sending, TAutoFillDesktop& desktop);

// The record's name and its fields' names and values as the script's macros use them (a File
// field stands for its file name). The values are secrets: WipeScriptRecord when done.
TScriptRecord ScriptRecordOf(const TKVTree& tree, TNodeId record);
void WipeScriptRecord(TScriptRecord& record);

} // namespace kv
