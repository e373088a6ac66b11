#!/usr/bin/env bash
# Installs the build into a temporary tree and builds the Debian package, then checks what a
# desktop and a terminal see of them: the desktop entry, icons, file types, AppStream data,
# manual pages, and korvex-cli running from the unpacked package with its plug-in. Nothing is
# installed into the running system.
#
#   check-install.sh BUILD_DIR VERSION
set -euo pipefail

build=$(cd "$1" && pwd)
version=$2
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

failures=0
fail() {
    echo "FAIL: $*" >&2
    failures=$((failures + 1))
}
need_file() {
    [ -s "$1" ] || fail "missing or empty: ${1#"$tmp"/}"
}
# The width and height of a PNG, from its IHDR chunk.
png_size() {
    od -An -tu1 -j16 -N8 "$1" | awk '{ printf "%dx%d\n", $1*16777216+$2*65536+$3*256+$4, $5*16777216+$6*65536+$7*256+$8 }'
}
sizes="16 22 24 32 48 64 128 256"
type_icons="application-x-korvane-account application-x-korvane-passcard application-x-korvane-template"

# Every installed file a desktop program needs, under a root that holds usr/.
check_tree() {
    local root=$1 usr=$1/usr
    need_file "$usr/bin/korvex"
    need_file "$usr/bin/korvex-cli"
    need_file "$usr/lib/korvane/Plugins/Encryption/XChaCha20-Argon2id.so"
    need_file "$usr/lib/korvane/Plugins/FloatingPanels/DefaultKVPanel.so"
    need_file "$usr/share/korvane/Language/eng.lng"
    need_file "$usr/share/korvane/Language/deu.lng"
    need_file "$usr/share/korvane/Dictionaries/dic.dic"
    need_file "$usr/share/korvane/Images/Logo.jpg"
    need_file "$usr/share/applications/korvane.desktop"
    need_file "$usr/share/mime/packages/korvane.xml"
    need_file "$usr/share/metainfo/org.example.korvane.metainfo.xml"
    need_file "$usr/share/doc/korvane/copyright"
    need_file "$usr/share/icons/hicolor/scalable/apps/korvane.svg"
    local size icon
    for icon in $type_icons; do
        need_file "$usr/share/icons/hicolor/scalable/mimetypes/$icon.svg"
    done
    for size in $sizes; do
        for icon in "apps/korvane" $(printf 'mimetypes/%s ' $type_icons); do
            local png="$usr/share/icons/hicolor/${size}x${size}/$icon.png"
            need_file "$png"
            [ -s "$png" ] && [ "$(png_size "$png")" != "${size}x${size}" ] &&
                fail "${png#"$root"/} is $(png_size "$png"), not ${size}x${size}"
        done
    done
    local page
    for page in korvex korvex-cli; do
        local gz="$usr/share/man/man1/$page.1.gz"
        need_file "$gz"
        if [ -s "$gz" ]; then
            gzip -t "$gz" || fail "$page.1.gz is not a whole gzip file"
            local title=${page^^}
            zcat "$gz" | grep -q "^\.TH ${title//-/\\\\-} 1 " || fail "$page.1.gz has no .TH line"
        fi
    done
    return 0
}

echo "== install into a temporary tree"
DESTDIR="$tmp/destdir" cmake --install "$build" --prefix /usr >"$tmp/install.log" ||
    { cat "$tmp/install.log" >&2; exit 1; }
check_tree "$tmp/destdir"
usr=$tmp/destdir/usr

echo "== desktop entry, AppStream data, file types"
desktop-file-validate "$usr/share/applications/korvane.desktop" || fail "desktop-file-validate"
grep -qx 'Exec=korvex %f' "$usr/share/applications/korvane.desktop" || fail "Exec is not 'korvex %f'"
grep -q '^MimeType=.*application/x-korvane-account;' "$usr/share/applications/korvane.desktop" ||
    fail "the desktop entry does not open account files"
appstreamcli validate --no-net "$usr/share/metainfo/org.example.korvane.metainfo.xml" ||
    fail "appstreamcli validate"
grep -q "<release version=\"$version\"" "$usr/share/metainfo/org.example.korvane.metainfo.xml" ||
    fail "the AppStream data has no release $version"
if command -v xmllint >/dev/null; then
    xmllint --noout "$usr/share/mime/packages/korvane.xml" || fail "xmllint korvane.xml"
fi

# The shared-mime-info database built from our types alone, as the package's trigger builds it.
data=$tmp/data
mkdir -p "$data/mime/packages" "$tmp/config" "$tmp/files"
cp "$usr/share/mime/packages/korvane.xml" "$data/mime/packages/"
# (It notes that the folder is not on the search path; that is the point.)
update-mime-database "$data/mime" 2>/dev/null || fail "update-mime-database"
cp -r "$usr/share/applications" "$data/"
update-desktop-database "$data/applications" || fail "update-desktop-database"
for pair in pwd:account passcard:passcard tmpl:template; do
    extension=${pair%%:*}
    type=application/x-korvane-${pair#*:}
    grep -qx "[0-9]*:$type:\*\.$extension" "$data/mime/globs2" || fail "the database has no *.$extension for $type"
    : >"$tmp/files/Home.$extension"
done
# What xdg-open asks: the type of a file and its default application.
desktop_env=(env -u XDG_CURRENT_DESKTOP -u DESKTOP_SESSION -u KDE_FULL_SESSION -u GNOME_DESKTOP_SESSION_ID
             XDG_DATA_HOME="$data" XDG_DATA_DIRS="$data" XDG_CONFIG_HOME="$tmp/config" XDG_CONFIG_DIRS="$tmp/config")
if command -v mimetype >/dev/null; then
    got=$("${desktop_env[@]}" xdg-mime query filetype "$tmp/files/Home.pwd" 2>/dev/null || true)
    [ "$got" = application/x-korvane-account ] || fail "xdg-mime gives '$got' for Home.pwd"
else
    echo "note: no 'mimetype' program, so xdg-mime cannot read the database; checked globs2 only"
fi
got=$("${desktop_env[@]}" xdg-mime query default application/x-korvane-account 2>/dev/null || true)
[ "$got" = korvane.desktop ] || fail "xdg-mime gives '$got' as the handler of account files"

echo "== manual pages"
# Every command the usage offers has its entry in the manual page.
commands=$("$usr/bin/korvex-cli" --help | awk '/^commands:/ { on = 1; next } on && /^  [a-z]/ { print $1 }' | sort -u)
[ -n "$commands" ] || fail "no commands in korvex-cli --help"
manual=$(zcat "$usr/share/man/man1/korvex-cli.1.gz")
for command in $commands; do
    grep -q "^\\\\fB${command//-/\\\\-}\\\\fR" <<<"$manual" || fail "korvex-cli.1 lacks the command $command"
done
# The import formats its help names are in the manual page as well.
formats=$("$usr/bin/korvex-cli" import --help | awk '/^FORMAT:/ { on = 1; next } on && /^  / { print $1 }')
[ -n "$formats" ] || fail "korvex-cli import --help names no format"
for format in $formats; do
    grep -qF "${format//-/\\-}" <<<"$manual" || fail "korvex-cli.1 lacks the import format $format"
done
if command -v man >/dev/null; then
    MANWIDTH=80 man -l "$usr/share/man/man1/korvex.1.gz" 2>&1 >/dev/null | grep . && fail "man warns on korvex.1"
    MANWIDTH=80 man -l "$usr/share/man/man1/korvex-cli.1.gz" 2>&1 >/dev/null | grep . && fail "man warns on korvex-cli.1"
fi

echo "== Debian package"
cpack --config "$build/CPackConfig.cmake" -B "$tmp/package" >"$tmp/cpack.log" 2>&1 ||
    { cat "$tmp/cpack.log" >&2; exit 1; }
deb=$tmp/package/korvane_${version}_amd64.deb
[ -s "$deb" ] || { ls -l "$tmp/package" >&2; fail "no korvane_${version}_amd64.deb"; exit 1; }
control=$(dpkg-deb -f "$deb")
for field in "Package: korvane" "Version: $version" "Architecture: amd64" "Section: utils" "Maintainer: " \
    "Homepage: " "Description: "; do
    grep -q "^$field" <<<"$control" || fail "control lacks '$field'"
done
depends=$(dpkg-deb -f "$deb" Depends)
for package in libqt6core6 libqt6gui6 libqt6widgets6 libqt6svg6 libsodium23 shared-mime-info \
    desktop-file-utils xdg-utils; do
    grep -Eq "(^|, )$package( |,|$)" <<<"$depends" || fail "Depends lacks $package: $depends"
done
listing=$(dpkg-deb -c "$deb" | awk '{ print $6 }')
grep -qvE '^\./(usr(/.*)?)?$' <<<"$listing" && fail "files outside /usr: $(grep -vE '^\./(usr(/.*)?)?$' <<<"$listing" | head -3)"
grep -qx './usr/bin/korvex-cli' <<<"$listing" || fail "the package has no /usr/bin/korvex-cli"

dpkg-deb -x "$deb" "$tmp/root"
check_tree "$tmp/root"
for binary in usr/bin/korvex usr/bin/korvex-cli usr/lib/korvane/Plugins/Encryption/XChaCha20-Argon2id.so \
              usr/lib/korvane/Plugins/FloatingPanels/DefaultKVPanel.so; do
    readelf -S "$tmp/root/$binary" | grep -q '\.debug_info' && fail "$binary is not stripped"
    ldd "$tmp/root/$binary" | grep -q 'not found' && fail "$binary needs a library that is missing"
done

echo "== korvex-cli from the unpacked package"
home=$tmp/home
mkdir -p "$home" "$tmp/run"
chmod 700 "$tmp/run"
user_env=(env HOME="$home" XDG_DATA_HOME="$home/data" XDG_CONFIG_HOME="$home/config" XDG_RUNTIME_DIR="$tmp/run"
          KORVANE_FIXED_KEY_COST=1)
cli=$tmp/root/usr/bin/korvex-cli
"${user_env[@]}" "$cli" plugins | grep -q $'^XChaCha20-Argon2id\t' ||
    fail "korvex-cli does not find its plug-in under usr/lib/korvane: $("${user_env[@]}" "$cli" plugins 2>&1)"
account=$home/Home.pwd
printf 'secret\n' | "${user_env[@]}" "$cli" create "$account" >/dev/null || fail "korvex-cli create"
"${user_env[@]}" "$cli" info "$account" | grep -q 'XChaCha20-Argon2id' || fail "the new account is not strongly enciphered"
printf 'secret\n' | "${user_env[@]}" "$cli" add-group "$account" Web >/dev/null || fail "korvex-cli add-group"
printf 'secret\n' | "${user_env[@]}" "$cli" ls "$account" | grep -q '\[G\] Web' || fail "korvex-cli ls does not show the group"
# korvex itself starts from there: -unload in a copy that runs alone ends at once.
QT_QPA_PLATFORM=offscreen "${user_env[@]}" "$tmp/root/usr/bin/korvex" -unload || fail "korvex -unload"

if [ "$failures" -gt 0 ]; then
    echo "$failures check(s) failed" >&2
    exit 1
fi
echo "all checks passed"
