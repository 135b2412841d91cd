#!/bin/sh
# Sets up a Debian 12 machine for Orvanta, builds it, then starts it ("run") or runs the whole
# test suite ("test"). Safe to run again: it installs only what is missing, and rebuilds only
# what a change touched.
#   sh scripts/dev.sh run
#   sh scripts/dev.sh test [normal] [asan] [tsan] [fuzz]   (no stage named: all four)
set -eu

mode=${1:-run}
[ $# -gt 0 ] && shift
top=$(cd "$(dirname "$0")/.." && pwd)
build="$top/build"

# What building and running the program needs; the test command adds what its tests, the
# sanitizer and fuzzing builds and the bench need.
run_packages="cmake g++ ninja-build pkg-config qt6-base-dev libgl-dev libjpeg62-turbo-dev \
libseccomp-dev libwayland-dev libxcb1-dev jhead qt6-wayland fonts-liberation2"
test_packages="make ccache mold libgtest-dev libbenchmark-dev libjpeg-turbo-progs clang \
libclang-rt-14-dev xvfb xauth x11-utils x11-apps xdotool xclip imagemagick desktop-file-utils \
appstream dpkg-dev dbus at-spi2-core python3 python3-pyatspi sway wtype grim xwayland openbox \
x11-xserver-utils fuse3 libfuse3-dev xdg-desktop-portal xdg-desktop-portal-gtk mutter kwin-wayland \
tigervnc-standalone-server metacity xfwm4"

# install_missing PACKAGE...: installs those of them that are missing.
install_missing() {
    missing=""
    for package in "$@"; do
        if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "ok installed"; then
            missing="$missing $package"
        fi
    done
    [ -n "$missing" ] || return 0
    if [ "$(id -u)" -eq 0 ]; then
        apt-get update
        DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends $missing
    else
        echo "Orvanta needs these Debian packages. Install them with:" >&2
        echo "  sudo apt-get install -y$missing" >&2
        exit 1
    fi
}

jobs=$(nproc)
# Most tests spend their time waiting for a report or a window, not computing, so they run
# several to a core.
test_jobs=$((jobs * 3))

# Each stage's build and test times, printed at the end (also when a stage fails) so that a
# slowdown shows the day it comes.
times=$(mktemp "${TMPDIR:-/tmp}/orvanta-times.XXXXXX")
started=$(date +%s.%N)
print_times() {
    status=$?
    if [ -s "$times" ]; then
        echo
        awk -v started="$started" -v ended="$(date +%s.%N)" '
            { seconds[$1, $2] += $3; if (!($1 in seen)) { seen[$1] = 1; order[++n] = $1 } }
            END {
                printf "%-8s %9s %9s\n", "stage", "build s", "tests s"
                for (i = 1; i <= n; ++i)
                    printf "%-8s %9.1f %9.1f\n", order[i], seconds[order[i], "build"],
                           seconds[order[i], "tests"]
                printf "%-8s %19.1f\n", "total", ended - started
            }' "$times"
    fi
    rm -f "$times"
    exit $status
}
trap print_times EXIT

# timed STAGE build|tests COMMAND...: runs the command and adds its time to the stage's.
timed() {
    stage=$1 part=$2
    shift 2
    from=$(date +%s.%N)
    status=0
    "$@" || status=$?
    echo "$stage $part $(echo "$from $(date +%s.%N)" | awk '{ print $2 - $1 }')" >>"$times"
    return $status
}

# configure DIR OPTION...: Ninja for a new build folder; one made earlier keeps its generator.
configure() {
    dir=$1
    shift
    if [ ! -f "$dir/CMakeCache.txt" ] && command -v ninja >/dev/null; then
        set -- -G Ninja "$@"
    fi
    cmake -S "$top" -B "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@"
}

normal_stage() {
    timed normal build configure "$build" -DBUILD_TESTING=ON -DORVANTA_BENCH=ON
    timed normal build cmake --build "$build" -j "$jobs"
    (cd "$build" && timed normal tests ctest --output-on-failure --no-tests=error -j "$test_jobs")
}

# The whole suite again with AddressSanitizer and UndefinedBehaviorSanitizer; a leak at a test's
# exit fails it too.
asan_stage() {
    asan="$top/build-asan"
    timed asan build configure "$asan" -DORVANTA_SANITIZE=ON -DORVANTA_BENCH=OFF
    timed asan build cmake --build "$asan" -j "$jobs"
    (cd "$asan" &&
        ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
        timed asan tests ctest --output-on-failure --no-tests=error -j "$test_jobs")
}

# The test areas that run pictures through the decode workers and the windows, with
# ThreadSanitizer. Left out: the tests of memory layout and resident memory, which its allocator
# and shadow memory change.
tsan_stage() {
    tsan="$top/build-tsan"
    timed tsan build configure "$tsan" -DORVANTA_TSAN=ON -DORVANTA_BENCH=OFF
    timed tsan build cmake --build "$tsan" -j "$jobs" \
        --target test_picture test_windows test_picturewindow
    (cd "$tsan" &&
        TSAN_OPTIONS="halt_on_error=1:suppressions=$top/tests/tsan.supp" \
        timed tsan tests ctest --output-on-failure --no-tests=error -j "$test_jobs" \
            -L '^(picture|windows|picturewindow)$' -E 'PixelMemoryTest|OverBudget')
}

# Each libFuzzer harness for a few seconds, from the corpus kept in fuzz/corpus, so that a
# crashing regression shows up.
fuzz_stage() {
    fuzz="$top/build-fuzz"
    timed fuzz build configure "$fuzz" -DCMAKE_CXX_COMPILER=clang++ -DORVANTA_FUZZ=ON \
        -DBUILD_TESTING=OFF -DORVANTA_BENCH=OFF
    timed fuzz build cmake --build "$fuzz" -j "$jobs" \
        --target fuzz_jpeg_picture fuzz_report_text fuzz_path_rules
    for harness in jpeg_picture report_text path_rules; do
        rm -rf "$fuzz/corpus/$harness"
        mkdir -p "$fuzz/corpus"
        cp -R "$top/fuzz/corpus/$harness" "$fuzz/corpus/$harness"
        (cd "$fuzz" && timed fuzz tests "./fuzz/fuzz_$harness" -max_total_time=10 \
            -print_final_stats=1 "corpus/$harness")
    done
}

case "$mode" in
run)
    install_missing $run_packages
    # A build folder of the test command's keeps its tests; a new one builds the program alone.
    if [ -f "$build/CMakeCache.txt" ]; then
        configure "$build"
    else
        configure "$build" -DBUILD_TESTING=OFF -DORVANTA_BENCH=OFF
    fi
    cmake --build "$build" -j "$jobs" --target orvanta orvanta-confine
    trap - EXIT
    rm -f "$times"
    exec "$build/orvanta"
    ;;
test)
    [ $# -gt 0 ] || set -- normal asan tsan fuzz
    for stage in "$@"; do
        case "$stage" in
        normal | asan | tsan | fuzz) ;;
        *)
            echo "unknown stage: $stage (normal, asan, tsan or fuzz)" >&2
            exit 2
            ;;
        esac
    done
    install_missing $run_packages $test_packages
    for stage in "$@"; do
        "${stage}_stage"
    done
    ;;
*)
    echo "usage: $0 run | test [normal] [asan] [tsan] [fuzz]" >&2
    exit 2
    ;;
esac
