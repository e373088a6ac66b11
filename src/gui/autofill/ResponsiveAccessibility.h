#pragma once

#include "core/desktop/DesktopPorts.h"

namespace kv {

// The accessibility bus, asked from a thread of its own while the user-interface thread keeps
// answering (a browser may take a second to answer, or hang): each call is given up after the
// port's own time limit and a margin, and then counts as failed.
class TResponsiveAccessibility : public TAccessibilityPort {
public:
    explicit TResponsiveAccessibility(TAccessibilityPort* port) : FPort(port) {}

    bool Enable() override;
    TBrowserAddress ReadBrowserAddress(const TWindowInfo& window) override;
    bool SetFocusedText(const TWindowInfo& window, const QString& text) override;

    bool Available() const { return FPort != nullptr; }
    // A call that has not ended after this long is given up.
    static constexpr int kGiveUpMs = 3500;

private:
    TAccessibilityPort* FPort;
};

} // namespace kv
