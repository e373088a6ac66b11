#!/bin/bash
# Runs a command on a throw-away X desktop: Xvfb on a display it picks itself (so parallel runs
# never collide) and openbox as window manager. Waits until both are ready, runs the command
# with DISPLAY, a private XDG_RUNTIME_DIR and a UTF-8 locale, then stops them. The command's
# exit status is the script's; a desktop that does not come up gives 125.
#
#   scripts/with-test-desktop.sh [--tray] [--a11y] COMMAND [ARGS...]
#
# --tray also starts trayer, so a system tray is available. --a11y starts a private session
# bus with the accessibility bus on it, so programs expose their windows through AT-SPI; the bus
# is sealed from the machine (tests/dbus/sealed-session.conf), so no installed service starts on it. KV_DESKTOP_TIMEOUT (seconds,
# default 300) bounds the command.
set -u

tray=0
a11y=0
while [ $# -gt 0 ]; do
    case "$1" in
    --tray) tray=1; shift ;;
    --a11y) a11y=1; shift ;;
    *) break ;;
    esac
done
[ $# -gt 0 ] || { echo "usage: $0 [--tray] [--a11y] COMMAND [ARGS...]" >&2; exit 2; }

work=$(mktemp -d "${TMPDIR:-/tmp}/kv-desktop.XXXXXX")
pids=()
cleanup() {
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null; done
    for pid in "${pids[@]}"; do
        for _ in $(seq 50); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
        kill -9 "$pid" 2>/dev/null
    done
    rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

# Polls `$@` every 0.05 s for at most 10 s.
wait_for() {
    for _ in $(seq 200); do
        "$@" && return 0
        sleep 0.05
    done
    return 1
}

# Starts Xvfb and openbox; a desktop that fails to come up (a display number taken at the
# same moment by a parallel run, a server that dies early) is stopped and tried again.
start_desktop() {
    : >"$work/display"
    Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$work/display" >"$work/xvfb.log" 2>&1 &
    pids+=($!)
    if ! wait_for grep -q '^[0-9][0-9]*$' "$work/display"; then
        echo "with-test-desktop: Xvfb did not start" >&2
        cat "$work/xvfb.log" >&2
        return 1
    fi
    export DISPLAY=":$(head -n1 "$work/display")"
    if ! wait_for xprop -root -display "$DISPLAY" >/dev/null 2>&1; then
        echo "with-test-desktop: the display does not answer" >&2
        return 1
    fi
    openbox --sm-disable >"$work/openbox.log" 2>&1 &
    pids+=($!)
    if ! wait_for sh -c 'xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id"'; then
        echo "with-test-desktop: openbox did not start" >&2
        cat "$work/openbox.log" >&2
        return 1
    fi
}

started=0
for attempt in 1 2 3; do
    if start_desktop; then
        started=1
        break
    fi
    for pid in "${pids[@]}"; do kill -9 "$pid" 2>/dev/null; done
    pids=()
done
[ "$started" = 1 ] || exit 125

if [ "$tray" = 1 ]; then
    trayer --edge top --align right >"$work/trayer.log" 2>&1 &
    pids+=($!)
    # The tray is up once its selection has an owner; trayer sets no property on the root
    # window, so ask the server (a root property check only ever timed out, slowly).
    wait_for python3 -c '
import ctypes, sys
x = ctypes.CDLL("libX11.so.6")
x.XOpenDisplay.restype = ctypes.c_void_p
x.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
x.XInternAtom.restype = ctypes.c_ulong
x.XGetSelectionOwner.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
x.XGetSelectionOwner.restype = ctypes.c_ulong
d = x.XOpenDisplay(None)
sys.exit(0 if d and x.XGetSelectionOwner(d, x.XInternAtom(d, b"_NET_SYSTEM_TRAY_S0", 0)) else 1)
' || true
fi

mkdir -m 0700 "$work/runtime"
export XDG_RUNTIME_DIR="$work/runtime"

if [ "$a11y" = 1 ]; then
    # A session bus of this desktop alone, and the accessibility bus launched on it at once.
    dbus-daemon --config-file="$(dirname "$0")/../tests/dbus/sealed-session.conf" --fork \
        --print-address=1 --print-pid=1 >"$work/dbus" 2>"$work/dbus.log"
    export DBUS_SESSION_BUS_ADDRESS=$(sed -n 1p "$work/dbus")
    pids+=($(sed -n 2p "$work/dbus"))
    /usr/libexec/at-spi-bus-launcher --launch-immediately >"$work/a11y.log" 2>&1 &
    pids+=($!)
    if ! wait_for sh -c 'dbus-send --session --print-reply --dest=org.a11y.Bus /org/a11y/bus \
            org.a11y.Bus.GetAddress >/dev/null 2>&1'; then
        echo "with-test-desktop: the accessibility bus did not start" >&2
        cat "$work/a11y.log" >&2
    fi
    export QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1
    export NO_AT_BRIDGE=0
fi
if [ -z "${LANG:-}" ] || [ "${LANG}" = "C" ] || [ "${LANG}" = "POSIX" ]; then
    export LANG=C.UTF-8
fi
unset WAYLAND_DISPLAY
export QT_QPA_PLATFORM=xcb

timeout --kill-after=10 "${KV_DESKTOP_TIMEOUT:-300}" "$@"
exit $?
