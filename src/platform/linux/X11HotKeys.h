#pragma once

#include "core/desktop/DesktopPorts.h"

#include <QAbstractNativeEventFilter>
#include <QList>

namespace kv {

// System-wide hot keys as passive grabs on the root window, one per Num Lock / Caps Lock
// combination so that the locks do not matter. A grab that another program holds is refused
// by the server (BadAccess), which the grab waits for. Presses arrive in Qt's event stream.
class TX11HotKeys : public THotKeyPort, public QAbstractNativeEventFilter {
public:
    TX11HotKeys();
    ~TX11HotKeys() override;

    bool Grab(const TGlobalHotKey& hotKey) override;
    void Ungrab(const TGlobalHotKey& hotKey) override;
    bool LimitedToX11Windows() const override;

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;

private:
    struct TGrab {
        TGlobalHotKey HotKey;
        quint8 Code = 0;
        quint16 Modifiers = 0;
        quint16 NumLockMask = 0; // as it was when grabbed: the same variants are let go
    };
    bool FFilterInstalled = false;
    QList<TGrab> FGrabs;
};

// The X keysym of a shortcut's virtual-key code (letters as lower case); 0 when it has none.
quint32 KeysymOfVirtualKey(quint8 vk);

} // namespace kv
