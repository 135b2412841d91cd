#!/bin/sh
# Checks where an installed Orvanta's files land, from `cmake --install` into a scratch prefix
# ("install") or from the Debian package unpacked into a scratch root ("deb").
#   check-layout.sh install|deb <build-dir> <desktop-id>
set -eu

mode=$1
build=$2
id=$3

scratch=$(mktemp -d "${TMPDIR:-/tmp}/orvanta-layout.XXXXXX")
trap 'rm -rf "$scratch"' EXIT

fail() {
    echo "FAIL: $*" >&2
    exit 1
}

case "$mode" in
install)
    cmake --install "$build" --prefix "$scratch/usr" >"$scratch/install.log" 2>&1 ||
        { cat "$scratch/install.log" >&2; fail "cmake --install failed"; }
    ;;
deb)
    (cd "$scratch" && cpack -G DEB --config "$build/CPackConfig.cmake" -B "$scratch/out") \
        >"$scratch/cpack.log" 2>&1 || { cat "$scratch/cpack.log" >&2; fail "cpack failed"; }
    set -- "$scratch"/out/*.deb
    [ -f "$1" ] || fail "cpack made no .deb"
    deb=$1
    depends=$(dpkg-deb -f "$deb" Depends)
    echo "Depends: $depends"
    for package in jhead libqt6widgets6 libqt6gui6 libqt6dbus6 libqt6core6 libjpeg62-turbo \
        libseccomp2 libwayland-client0 libxcb1; do
        echo "$depends" | tr ',' '\n' | sed 's/^ *//; s/ .*//' | grep -qx "$package" ||
            fail "the package does not depend on $package"
    done
    recommends=$(dpkg-deb -f "$deb" Recommends)
    echo "Recommends: $recommends"
    echo "$recommends" | tr ',' '\n' | sed 's/^ *//; s/ .*//' | grep -qx qt6-wayland ||
        fail "the package does not recommend qt6-wayland"
    [ "$(dpkg-deb -f "$deb" Version)" = "1.0.2.1" ] || fail "package version is not 1.0.2.1"
    dpkg -x "$deb" "$scratch"
    ;;
*)
    echo "usage: $0 install|deb <build-dir> <desktop-id>" >&2
    exit 2
    ;;
esac

root="$scratch/usr"
for file in \
    "bin/orvanta" \
    "libexec/orvanta/orvanta-confine" \
    "share/applications/$id.desktop" \
    "share/icons/hicolor/32x32/apps/$id.png" \
    "share/icons/hicolor/scalable/apps/$id.svg" \
    "share/metainfo/$id.metainfo.xml"; do
    [ -f "$root/$file" ] || fail "$file is missing under $root"
done
[ -x "$root/bin/orvanta" ] || fail "bin/orvanta is not executable"
# jhead runs through the launcher beside the program, found from the program's own path.
[ -x "$root/libexec/orvanta/orvanta-confine" ] || fail "the jhead launcher is not executable"

launcher="$root/share/applications/$id.desktop"
grep -qx 'Exec=orvanta' "$launcher" || fail "the launcher does not start orvanta without arguments"
grep -qx "Icon=$id" "$launcher" || fail "the launcher's icon is not $id"
# The program reads no arguments, so the launcher must not offer it under "Open with".
if grep -q '^MimeType=' "$launcher"; then fail "the launcher declares MIME types"; fi
grep -q "<id>$id</id>" "$root/share/metainfo/$id.metainfo.xml" || fail "the metainfo id is not $id"
grep -q 'release version="1.0.2.1"' "$root/share/metainfo/$id.metainfo.xml" ||
    fail "the metainfo has no 1.0.2.1 release"
file "$root/share/icons/hicolor/32x32/apps/$id.png" | grep -q 'PNG image data, 32 x 32' ||
    fail "the 32x32 icon is not a 32 x 32 PNG"

# Nothing else may be installed outside the standard places.
unexpected=$(cd "$scratch" && find usr -type f | grep -v -e '^usr/bin/orvanta$' \
    -e '^usr/libexec/orvanta/orvanta-confine$' \
    -e "^usr/share/applications/$id.desktop\$" -e "^usr/share/icons/hicolor/" \
    -e "^usr/share/metainfo/$id.metainfo.xml\$" || true)
[ -z "$unexpected" ] || fail "unexpected files installed: $unexpected"
echo "layout ok ($mode)"
