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
    cp "$here/portal.sh" "$here/portal.py" "$here/chooser.py" "$here/desktop.py" \
        "$here/xsession.sh" "$copy/tests/"
    chmod -R a+rX "$copy"
    status=0
    (cd / && exec setpriv --reuid=65534 --regid=65534 --clear-groups env -u TMPDIR \
        sh "$copy/tests/portal.sh" "$copy/orvanta") || status=$?
    rm -rf "$copy"
    exit "$status"
fi
scratch=$(mktemp -d "${TMPDIR:-/tmp}/orvanta-portal.XXXXXX")
. "$here/xsession.sh"
trap 'finish stop_buses stop_xvfb' EXIT
trap 'exit 1' INT TERM

need_pyatspi
need xdotool convert
for part in /usr/libexec/xdg-desktop-portal /usr/libexec/xdg-desktop-portal-gtk \
    /usr/share/xdg-desktop-portal/portals/gtk.portal; do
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
# The document portal, which the desktop portal starts, serves sandboxed programs only; its FUSE
# folder would show in the chooser's side bar, which GTK looks at on its main loop. A service
# of the same name in the private home comes first and does not start.
export XDG_DATA_HOME="$HOME/.local/share"
mkdir -p "$XDG_DATA_HOME/dbus-1/services"
printf '[D-BUS Service]\nName=org.freedesktop.portal.Documents\nExec=/bin/false\n' \
    >"$XDG_DATA_HOME/dbus-1/services/org.freedesktop.portal.Documents.service"
mkdir "$scratch/gnome" "$scratch/none" "$scratch/broken"
cp /usr/share/xdg-desktop-portal/portals/gtk.portal "$scratch/gnome/"
# A chooser whose program is nowhere: the portal takes the request and never answers it.
printf '[portal]\nDBusName=org.freedesktop.impl.portal.desktop.orvantatest\nInterfaces=org.freedesktop.impl.portal.FileChooser;\nUseIn=gnome\n' \
    >"$scratch/broken/broken.portal"

with_portals "$scratch/gnome" desktop-chooser
with_portals "$scratch/none" no-chooser
with_portals "$scratch/broken" broken-chooser
echo "ok"
