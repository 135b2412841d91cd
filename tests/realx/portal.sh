#!/bin/sh
# Runs the built program where the desktop offers its own file chooser through the XDG desktop
# portal, as on GNOME: a private Xvfb, a private session bus with the accessibility bus, and on
# it xdg-desktop-portal with its GTK chooser (XDG_CURRENT_DESKTOP=GNOME). portal.py drives the
# chooser with the keyboard and reads it and the program through the accessibility bus. Then
# the same where the session offers no chooser (Qt's dialog comes) and where the chooser
# cannot start (the program can still be closed).
#   portal.sh <orvanta-program>
# Exits 77 (skipped) only when no X server, session bus or accessibility bus can be started.
set -eu

program=$1
here=$(cd "$(dirname "$0")" && pwd)

# The portal tells who asks by the caller's /proc entries, which root reads whatever they allow
# and a user's portal may not: as root, the whole test runs as the unprivileged "nobody", with a
# copy of the program (its launcher beside it, where it looks) and of these scripts that nobody
# can read.
if [ "$(id -u)" -eq 0 ]; then
    copy=$(mktemp -d "${TMPDIR:-/tmp}/orvanta-portal-copy.XXXXXX")
    chmod 755 "$copy"
    mkdir -p "$copy/libexec/orvanta" "$copy/tests"
    cp "$program" "$copy/orvanta"
    cp "$(dirname "$program")/libexec/orvanta/orvanta-confine" "$copy/libexec/orvanta/"
    cp -r "$here/portal.sh" "$here/portal.py" "$here/chooser.py" "$here/desktop.py" \
        "$here/waits.py" "$here/x11.py" "$here/scenes" "$here/xsession.sh" "$copy/tests/"
    chmod -R a+rX "$copy"
    mkdir "$copy/dev"
    # The document portal mounts its folder through /dev/fuse, which a container may leave to
    # root alone: the unprivileged run gets a node of its own that anyone may open, in mounts of
    # its own.
    fuse_device="$((0x$(stat -c %t /dev/fuse))) $((0x$(stat -c %T /dev/fuse)))"
    status=0
    (cd / && exec unshare --mount --propagation private sh -c '
        mount -t tmpfs -o mode=755 tmpfs "$1/dev" &&
            mknod -m 666 "$1/dev/fuse" c '"$fuse_device"' &&
            mount --bind "$1/dev/fuse" /dev/fuse || exit 1
        exec setpriv --reuid=65534 --regid=65534 --clear-groups env -u TMPDIR \
            sh "$1/tests/portal.sh" "$1/orvanta"' sh "$copy") || status=$?
    rm -rf "$copy"
    exit "$status"
fi
scratch=$(mktemp -d "${TMPDIR:-/tmp}/orvanta-portal.XXXXXX")
. "$here/xsession.sh"
trap 'finish stop_buses stop_xvfb' EXIT
trap 'exit 1' INT TERM

need_pyatspi
need xdotool convert fusermount3
for part in /usr/libexec/xdg-desktop-portal /usr/libexec/xdg-desktop-portal-gtk \
    /usr/libexec/xdg-document-portal /usr/share/xdg-desktop-portal/portals/gtk.portal; do
    [ -e "$part" ] || fail "$part is missing (Debian packages xdg-desktop-portal, xdg-desktop-portal-gtk)"
done
start_xvfb 1280x1024x24 || skip "Xvfb could not start a display (:99 to :139 tried)"
private_home

# The folder the chooser is shown: two JPEG files in either case, a PNG, and a JPEG file whose
# name is not UTF-8.
photos="$scratch/photos"
mkdir "$photos"
convert -size 64x48 'xc:rgb(200,40,40)' -quality 90 "$photos/b.JPG"
cp "$photos/b.JPG" "$photos/a.jpg"
cp "$photos/b.JPG" "$photos/$(printf 'caf\351.jpg')"
convert -size 16x16 'xc:rgb(40,60,200)' "$photos/d.png"

# run_program: the program on the display and the buses, read through the accessibility bus.
run_program() {
    env -u QT_SCALE_FACTOR -u QT_SCREEN_SCALE_FACTORS -u QT_ACCESSIBILITY -u QT_QPA_PLATFORMTHEME \
        QT_QPA_PLATFORM=xcb QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 \
        "$program" >>"$scratch/orvanta.log" 2>&1 &
    app_pid=$!
}

# with_portals FOLDER CASE: buses whose desktop portal takes its implementations from FOLDER,
# the program, and portal.py's CASE driving it.
with_portals() {
    portals=$1
    start_buses ||
        skip "no session bus with an accessibility bus came up: $(cat "$scratch/a11y-address.log" 2>/dev/null)"
    run_program
    /usr/bin/python3 "$here/portal.py" "$2" "$app_pid" "$photos" 2>>"$scratch/portal.log" ||
        fail "$2: driving the program and its file chooser failed"
    stop_program
    stop_buses
}

export XDG_CURRENT_DESKTOP=GNOME
# The desktop portal starts the document portal, and xdg-desktop-portal 1.20 ends at once where
# that service fails to start: the real one runs, as on a desktop, its FUSE folder in the
# private runtime folder.
[ -r /dev/fuse ] && [ -w /dev/fuse ] ||
    fail "the document portal cannot mount its folder: this user may not open /dev/fuse"
mkdir "$scratch/gnome" "$scratch/none" "$scratch/broken"
cp /usr/share/xdg-desktop-portal/portals/gtk.portal "$scratch/gnome/"
# A chooser whose program is nowhere: the portal takes the request and never answers it.
printf '[portal]\nDBusName=org.freedesktop.impl.portal.desktop.orvantatest\nInterfaces=org.freedesktop.impl.portal.FileChooser;\nUseIn=gnome\n' \
    >"$scratch/broken/broken.portal"

with_portals "$scratch/gnome" desktop-chooser
with_portals "$scratch/none" no-chooser
with_portals "$scratch/broken" broken-chooser
echo "ok"
