#!/bin/sh
# Sets up a Debian 12 machine for Orvanta, builds it, then starts it ("run") or runs the whole
# test suite ("test"). Safe to run again: it installs only what is missing.
set -eu

mode=${1:-run}
top=$(cd "$(dirname "$0")/.." && pwd)
build="$top/build"

packages="cmake g++ make qt6-base-dev libgl-dev libjpeg62-turbo-dev libgtest-dev jhead \
fonts-liberation2 xvfb xauth x11-utils x11-apps xdotool xclip imagemagick clang libclang-rt-14-dev \
libbenchmark-dev libjpeg-turbo-progs desktop-file-utils appstream dpkg-dev \
dbus at-spi2-core python3 python3-pyatspi qt6-wayland sway wtype grim xwayland openbox x11-xserver-utils"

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
    (cd "$build" && ctest --output-on-failure -j "$(nproc)")

    # The whole suite again with AddressSanitizer and UndefinedBehaviorSanitizer; a leak at a
    # test's exit fails it too.
    asan="$top/build-asan"
    cmake -S "$top" -B "$asan" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DORVANTA_SANITIZE=ON
    cmake --build "$asan" -j "$(nproc)"
    (cd "$asan" &&
        ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
        ctest --output-on-failure -j "$(nproc)")

    # The tests that touch the picture workers and the windows, with ThreadSanitizer. Left out:
    # the tests of memory layout and resident memory, which its allocator and shadow memory change.
    tsan="$top/build-tsan"
    cmake -S "$top" -B "$tsan" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DORVANTA_TSAN=ON \
        -DORVANTA_BENCH=OFF
    cmake --build "$tsan" -j "$(nproc)" --target test_picture test_windows test_picturewindow
    (cd "$tsan" &&
        TSAN_OPTIONS="halt_on_error=1:suppressions=$top/tests/tsan.supp" \
        ctest --output-on-failure -j "$(nproc)" -L picture-workers -E 'PixelMemoryTest|OverBudget')

    # Each libFuzzer harness for a few seconds, from the corpus kept in fuzz/corpus, so that a
    # crashing regression shows up.
    fuzz="$top/build-fuzz"
    cmake -S "$top" -B "$fuzz" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ \
        -DORVANTA_FUZZ=ON -DBUILD_TESTING=OFF -DORVANTA_BENCH=OFF
    cmake --build "$fuzz" -j "$(nproc)" \
        --target fuzz_jpeg_picture fuzz_report_text fuzz_path_rules
    for harness in jpeg_picture report_text path_rules; do
        rm -rf "$fuzz/corpus/$harness"
        mkdir -p "$fuzz/corpus"
        cp -R "$top/fuzz/corpus/$harness" "$fuzz/corpus/$harness"
        (cd "$fuzz" && "./fuzz/fuzz_$harness" -max_total_time=10 -print_final_stats=1 \
            "corpus/$harness")
    done
    ;;
*)
    echo "usage: $0 run|test" >&2
    exit 2
    ;;
esac
