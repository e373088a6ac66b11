/*
 * Carries out the View menu's toggles by changing the options in place, and decides whether such a
 * toggle first asks for the master password. ToggleViewOption reports false for a command it does
 * not handle.
 */
#include "core/commands/ViewToggles.h"

#include "core/settings/Options.h"

namespace kv {

bool ToggleViewOption(TOptions& options, TMainCommand command) {
    switch (command) {
    case mcWebStyle:
        options.WebStyle = !options.WebStyle;
        return true;
    case mcFlatToolbarButtons:
        options.FlatToolbarButtons = !options.FlatToolbarButtons;
        return true;
    case mcShowStatusBar:
        options.ShowStatusBar = !options.ShowStatusBar;
        return true;
    case mcStayOnTop:
        options.StayOnTop = !options.StayOnTop;
        return true;
    case mcToolbarCaptionsBottom:
    case mcToolbarCaptionsRight:
    case mcToolbarDoNotShowCaptions:
        // The style is the offset from mcToolbarCaptionsBottom, so mcToolbarDoNotShowCaptions
        // stores 2.
        options.ToolbarCaptionsStyle = command - mcToolbarCaptionsBottom;
        return true;
    case mcToolbarEnabled:
        options.ToolbarEnabled = !options.ToolbarEnabled;
        return true;
    case mcSwitchToDummyMode:
        // Only the value 1 becomes 0; any other stored value, not only 0, becomes 1.
        options.DummyMode = options.DummyMode == 1 ? 0 : 1;
        return true;
    default:
        return false;
    }
}

bool ViewToggleAsksMasterPassword(const TAmpFlags& flags, TMainCommand command) {
    // Asks only when the ampChangeSettings flag is set. The toolbar and icon-bar switches never
    // ask, and other commands are not filtered here.
    return flags[ampChangeSettings] && command != mcToolbarEnabled && command != mcSwitchToDummyMode;
}

} // namespace kv
