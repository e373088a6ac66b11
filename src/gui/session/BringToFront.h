#pragma once

class QWidget;

namespace kv {

class TPlatform;

// Shows a top-level window (normal, not minimised) and makes it the active one. A window that
// was hidden (in the tray) is mapped anew: the window manager only takes the activation
// request once the window is on screen, so the request waits for that, briefly.
void BringToFront(QWidget* window, TPlatform& platform);

} // namespace kv
