#!/usr/bin/env bash
# Installs every Debian 12 package that building, running, testing, benchmarking and fuzzing
# Korvane needs. Safe to run again: packages already present are left as they are.
set -euo pipefail

packages=(
    # build
    cmake ninja-build g++ make pkg-config qt6-base-dev qt6-svg-dev libsodium-dev libzip-dev
    libxcb1-dev libxcb-xtest0-dev libxcb-keysyms1-dev libxkbcommon-dev libatspi2.0-dev libjpeg-dev
    # run time
    shared-mime-info desktop-file-utils xdg-utils
    # the Debian package and the checks of its desktop files
    dpkg-dev appstream libxml2-utils libfile-mimeinfo-perl man-db
    # tests and benchmarks
    googletest libgmock-dev libbenchmark-dev xvfb openbox trayer x11-utils x11-xkb-utils x11-xserver-utils xdotool
    xclip zenity dbus firefox-esr chromium python3-pyatspi python3-dbus python3-gi
    at-spi2-core poppler-utils imagemagick x11-apps gdb
    # sanitizer and fuzzing builds, formatting
    clang libfuzzer-14-dev libclang-rt-14-dev clang-format
    # independent -lh5- decoder and encoder for the codec's interoperability tests
    lhasa jlha-utils
)

# A usual desktop's keyring and portals, without the desktop they recommend: they are here so that
# every test run checks that the tests' private buses never start what the machine has installed.
bare_packages=(gnome-keyring xdg-desktop-portal-gnome)

not_installed() {
    for p in "$@"; do
        if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
            echo "$p"
        fi
    done
}
mapfile -t missing < <(not_installed "${packages[@]}")
mapfile -t missing_bare < <(not_installed "${bare_packages[@]}")

if [ ${#missing[@]} -eq 0 ] && [ ${#missing_bare[@]} -eq 0 ]; then
    echo "install-deps: all packages present"
    exit 0
fi

if [ "$(id -u)" -eq 0 ]; then
    sudo=()
else
    sudo=(sudo)
fi
echo "install-deps: installing ${missing[*]} ${missing_bare[*]}"
"${sudo[@]}" apt-get update -qq
if [ ${#missing[@]} -gt 0 ]; then
    DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -qq "${missing[@]}"
fi
if [ ${#missing_bare[@]} -gt 0 ]; then
    DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing_bare[@]}"
fi
