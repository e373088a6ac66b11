#pragma once

#include "core/commands/MainCommands.h"
#include "core/tree/Tree.h"

namespace kv {

class TOptions;

// The View menu's toggles on the account options: web style, flat toolbar buttons, status bar
// and stay on top flip their option; the three caption commands set the caption style to 0
// (below), 1 (right) or 2 (none); the toolbar command flips "ToolbarEnabled"; the icon-bar
// command flips "DummyMode". False for a command that is no view toggle.
bool ToggleViewOption(TOptions& options, TMainCommand command);

// Whether the toggle asks the master password first when the options ask for it on changes of
// the settings (the toolbar and icon-bar switches never ask).
bool ViewToggleAsksMasterPassword(const TAmpFlags& flags, TMainCommand command);

} // namespace kv
