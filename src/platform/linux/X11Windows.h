#pragma once

#include "core/desktop/DesktopPorts.h"

namespace kv {

// The foreground window through the window manager's hints (EWMH): _NET_ACTIVE_WINDOW, the
// caption from _NET_WM_NAME (UTF-8) or WM_NAME, the class from WM_CLASS, the process from
// _NET_WM_PID.
class TX11Windows : public TWindowPort {
public:
    TWindowInfo Foreground() override;
    void Activate(quint64 windowId) override;
};

} // namespace kv
