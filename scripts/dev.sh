#!/bin/sh
# Sets up a Debian 12 machine for Orvanta, builds it, then starts it ("run") or runs the whole
# test suite ("test"). Safe to run again: it installs only what is missing.
set -eu

mode=${1:-run}
top=$(cd "$(dirname "$0")/.." && pwd)
build="$top/build"

packages="cmake g++ make qt6-base-dev libgl-dev libjpeg62-turbo-dev libgtest-dev jhead \
fonts-liberation2 xvfb xauth x11-utils xdotool xclip imagemagick clang libclang-rt-14-dev \
libbenchmark-dev libjpeg-turbo-progs desktop-file-utils appstream dpkg-dev"

missing=""
for package in $packages; do
    if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "ok installed"; then
        missing="$missing $package"
    fi
done

if [ -n "$missing" ]; then
    if [ "$(id -u)" -eq 0 ]; then
        apt-get update
        DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends $missing
    else
        echo "Orvanta needs these Debian packages. Install them with:" >&2
        echo "  sudo apt-get install -y$missing" >&2
        exit 1
    fi
fi

cmake -S "$top" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build "$build" -j "$(nproc)"

case "$mode" in
run)
    exec "$build/orvanta"
    ;;
test)
    cd "$build"
    exec ctest --output-on-failure -j "$(nproc)"
    ;;
*)
    echo "usage: $0 run|test" >&2
    exit 2
    ;;
esac
