/*
 * Runs an auto-fill script against the foreground window. The record's name and unmasked field
 * values are read from the tree, the script is expanded into pieces, and the values are wiped
 * before any waiting. The pieces then go through a TAutoFillDesktop one by one: pauses, keys, and
 * texts sent directly, typed or pasted. The run stops as soon as the target loses focus or a text
 * cannot be sent.
 */
#include "core/autofill/AutoFillRun.h"

#include "core/autofill/ClipboardValues.h"
#include "core/tree/MacroExpansion.h"
#include "core/tree/RecordEditRules.h"
#include "core/util/SecureMemory.h"

#include <stdexcept>

namespace kv {

TScriptRecord ScriptRecordOf(const TKVTree& tree, TNodeId record) {
    TMacroRecord macro = MacroRecordOf(tree, record);
    TScriptRecord script;
    script.Name = QString::fromUtf8(macro.Name);
    for (size_t i = 0; i < macro.Fields.size(); ++i) {
        script.FieldNames[i] = QString::fromUtf8(macro.Fields[i].Name);
        QByteArray value = MacroValue(macro.Fields[i], false);
        script.FieldValues[i] = QString::fromUtf8(value);
        // Both byte copies of the secret are wiped once converted; the QString copy stays in the
        // script record until WipeScriptRecord.
        WipeBytes(value);
        WipeBytes(macro.Fields[i].Value);
    }
    return script;
}

// Only the values are wiped; the record's name and field names are left as they are.
void WipeScriptRecord(TScriptRecord& record) {
    for (QString& value : record.FieldValues)
        WipeText(value);
}

namespace {

// An empty text counts as sent without calling the desktop; otherwise the direct set is tried only
// when secure sending is on, then typing, then pasting.
bool SendText(const QString& text, const TAutoFillSending& sending, TAutoFillDesktop& desktop) {
    if (text.isEmpty())
        return true;
    if (sending.SecureAutoFill && desktop.SetFocusedText(text))
        return true;
    return desktop.TypeText(text) || desktop.PasteText(text);
}

} // namespace

TAutoFillRun SendAutoFillPieces(const std::vector<TScriptPiece>& pieces, const TAutoFillSending& sending,
                                TAutoFillDesktop& desktop) {
    bool first = true;
    for (const TScriptPiece& piece : pieces) {
        // The delay falls between pieces, so n pieces get n-1 delays, and the focus check below
        // follows each one.
        if (!first && sending.DelayMs > 0)
            desktop.Wait(sending.DelayMs);
        first = false;
        // Checked before every piece, the first included, so a lost focus ends the run before
        // anything goes into another window.
        if (!desktop.TargetInFront())
            return arTargetLost;
        switch (piece.Kind) {
        case TScriptPiece::spPause:
            desktop.Wait(piece.PauseMs);
            break;
        case TScriptPiece::spKey:
            desktop.PressKey(piece.Key);
            break;
        case TScriptPiece::spText:
            if (!SendText(piece.Text, sending, desktop))
                return arFailed;
            break;
        }
    }
    return arSent;
}

TAutoFillRun RunAutoFill(const TKVTree& tree, TNodeId record, int itemIndex, int waitBeforeMs,
                         const TAutoFillSending& sending, TAutoFillDesktop& desktop) {
    if (!tree.IsValid(record) || tree.Kind(record) != nkRecord)
        throw std::logic_error("This is not a record!");
    const TAutoFillOptions& options = tree.AutoFill(record);
    const QList<TAutoFillItem> items = UnpackAutoFillItems(options);
    const bool single = options.AutoFillType != aftAutoFillDisabled;
    // A single item is always at 0, whatever itemIndex says; for a list a negative index becomes
    // 0. Example: itemIndex -1 with a list of 3 runs item 0, while itemIndex 3 gives arNoScript
    // below.
    const qsizetype index = single ? 0 : (itemIndex < 0 ? 0 : itemIndex);
    if (index >= items.size() || items[index].Unreadable || items[index].Script.isEmpty())
        return arNoScript;
    return RunAutoFillScript(tree, record, QString::fromUtf8(items[index].Script), waitBeforeMs, sending, desktop);
}

TAutoFillRun RunAutoFillScript(const TKVTree& tree, TNodeId record, const QString& script, int waitBeforeMs,
                               const TAutoFillSending& sending, TAutoFillDesktop& desktop) {
    if (!tree.IsValid(record) || tree.Kind(record) != nkRecord)
        throw std::logic_error("This is not a record!");
    if (script.isEmpty())
        return arNoScript;
    // Everything the run needs from the tree is taken before the first wait: the program keeps
    // answering while it waits, and the tree may be locked or reloaded meanwhile.
    TScriptRecord values = ScriptRecordOf(tree, record);
    std::vector<TScriptPiece> pieces = ExpandAutoFillScript(script, values);
    // The plain values are wiped as soon as the pieces exist, but the expanded texts still hold
    // them until the loop after the run.
    WipeScriptRecord(values);
    if (waitBeforeMs > 0)
        desktop.Wait(waitBeforeMs);
    // When Begin finds no target, no piece is sent and the result is arTargetLost; the pieces are
    // wiped either way.
    const TAutoFillRun result = desktop.Begin() ? SendAutoFillPieces(pieces, sending, desktop) : arTargetLost;
    for (TScriptPiece& piece : pieces)
        WipeText(piece.Text);
    return result;
}

} // namespace kv
