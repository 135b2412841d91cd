#!/bin/sh
# Sets up a Debian 12 or Debian 13 machine for Orvanta, builds it, then starts it ("run") or runs
# the whole test suite ("test"), the normal suite on the other release included. Safe to run
# again: it installs only what is missing, and rebuilds only what a change touched.
#   sh scripts/dev.sh run
#   sh scripts/dev.sh test [normal] [asan] [tsan] [fuzz] [other]   (no stage named: all five)
set -eu

mode=${1:-run}
[ $# -gt 0 ] && shift
top=$(cd "$(dirname "$0")/.." && pwd)
# The other release's stage builds inside its own root, beside this release's build folders.
build=${ORVANTA_BUILD:-"$top/build"}

# The package names that differ between the releases, and the release the other stage runs on.
release=$(. /etc/os-release && echo "${VERSION_ID:-}")
case "$release" in
12)
    clang_runtime=libclang-rt-14-dev
    other_release=13 other_codename=trixie
    ;;
13)
    clang_runtime=libclang-rt-19-dev
    other_release=12 other_codename=bookworm
    ;;
*)
    echo "Orvanta's set-up knows Debian 12 and Debian 13; this is $(. /etc/os-release &&
        echo "${PRETTY_NAME:-another system}")." >&2
    exit 1
    ;;
esac

# What building and running the program needs; the test command adds what its tests, the
# sanitizer and fuzzing builds and the bench need, with two things every desktop has and a bare
# root lacks: time zone data (jhead's local times in several zones) and the font window
# managers draw their title bars with (the X11 screens test under openbox needs it).
run_packages="cmake g++ ninja-build pkg-config qt6-base-dev libgl-dev libjpeg62-turbo-dev \
libseccomp-dev libwayland-dev libxcb1-dev jhead qt6-wayland fonts-liberation2"
test_packages="make ccache mold libgtest-dev libbenchmark-dev libxcb-damage0-dev libjpeg-turbo-progs clang \
$clang_runtime file mmdebstrap xvfb xauth x11-utils x11-apps xdotool xclip imagemagick desktop-file-utils \
appstream dpkg-dev dbus at-spi2-core python3 python3-pyatspi sway wtype grim xwayland openbox \
x11-xserver-utils fuse3 libfuse3-dev xdg-desktop-portal xdg-desktop-portal-gtk mutter kwin-wayland \
tigervnc-standalone-server metacity xfwm4 tzdata fonts-dejavu-core orca speech-dispatcher \
speech-dispatcher-audio-plugins"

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
# A run inside the other release's root adds its times to the table of the run that started it.
times=${ORVANTA_TIMES:-$(mktemp "${TMPDIR:-/tmp}/orvanta-times.XXXXXX")}
started=$(date +%s.%N)
print_times() {
    status=$?
    [ -z "${ORVANTA_TIMES:-}" ] || exit $status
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
    stage=${ORVANTA_STAGE_NAME:-$1} part=$2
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
        --target test_picture test_windows test_picturewindow test_wait
    (cd "$tsan" &&
        TSAN_OPTIONS="halt_on_error=1:suppressions=$top/tests/tsan.supp" \
        timed tsan tests ctest --output-on-failure --no-tests=error -j "$test_jobs" \
            -L '^(picture|windows|picturewindow|wait)$' -E 'PixelMemoryTest|OverBudget')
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

# archive_of SUITE: the address this machine's apt sources give for that suite, in either format.
archive_of() {
    cat /etc/apt/sources.list /etc/apt/sources.list.d/*.list /etc/apt/sources.list.d/*.sources \
        2>/dev/null | awk -v suite="$1" '
        /^deb[ \t]/ { line = $0; sub(/\[[^]]*\]/, "", line); split(line, f); if (f[3] == suite) uri = f[2] }
        /^URIs:/ { uris = $2 }
        /^Suites:/ { for (i = 2; i <= NF; ++i) if ($i == suite) uri = uris }
        /^$/ { uris = "" }
        uri != "" { print uri; exit }'
}

# make_other_root ROOT: the other release's root, made once and kept for later runs.
make_other_root() {
    root=$1
    [ -f "$root/etc/orvanta-root" ] && return 0
    codename=$(. /etc/os-release && echo "$VERSION_CODENAME")
    archive=$(archive_of "$codename")
    security=$(archive_of "$codename-security")
    [ -n "$archive" ] || { echo "no Debian archive for $codename in the apt sources" >&2; exit 1; }
    set -- "deb $archive $other_codename main" "deb $archive $other_codename-updates main"
    [ -z "$security" ] || set -- "$@" "deb $security $other_codename-security main"
    rm -rf "$root"
    mkdir -p "$(dirname "$root")"
    mmdebstrap --variant=apt --mode=root --include=ca-certificates "$other_codename" "$root" "$@"
    touch "$root/etc/orvanta-root"
}

# in_other_root ROOT COMMAND...: runs the command in the root, with the clone at /orvanta, in
# namespaces of its own: its mounts go with it, and so does every process it leaves behind.
in_other_root() {
    root=$1
    shift
    cp /etc/resolv.conf "$root/etc/resolv.conf"
    touch "$times"
    unshare --mount --pid --fork --propagation private -- sh -c '
        set -eu
        root=$1 top=$2 times=$3
        shift 3
        # A root of its own mount, as on a machine, so that tests can make their mounts private.
        mount --bind "$root" "$root"
        mount --rbind /dev "$root/dev"
        mount -t proc proc "$root/proc"
        mount --rbind /sys "$root/sys"
        mount -t tmpfs -o mode=755 tmpfs "$root/run"
        mount -t tmpfs -o mode=1777 tmpfs "$root/tmp"
        mkdir -p "$root/orvanta"
        mount --bind "$top" "$root/orvanta"
        touch "$root/run/orvanta-times"
        mount --bind "$times" "$root/run/orvanta-times"
        exec chroot "$root" /usr/bin/env -i HOME=/root LANG=C.UTF-8 TERM="${TERM:-dumb}" \
            PATH=/usr/local/bin:/usr/bin:/bin:/usr/local/sbin:/usr/sbin:/sbin CI="${CI:-}" \
            ORVANTA_BUILD="${ORVANTA_OTHER_BUILD:-/var/cache/orvanta/build}" "$@"
    ' sh "$root" "$top" "$times" "$@"
}

# The normal suite again on the other Debian release, inside its own root.
other_stage() {
    if [ "$(id -u)" -ne 0 ]; then
        echo "The other release's stage makes and enters a root of its own, which needs root:" >&2
        echo "  sudo sh scripts/dev.sh test other   (or leave it out: test normal asan tsan fuzz)" >&2
        exit 1
    fi
    root=${ORVANTA_OTHER_ROOT:-/var/cache/orvanta/debian-$other_release}
    timed "debian$other_release" build make_other_root "$root"
    in_other_root "$root" /usr/bin/env ORVANTA_TIMES=/run/orvanta-times \
        ORVANTA_STAGE_NAME="debian$other_release" sh /orvanta/scripts/dev.sh test normal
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
    [ $# -gt 0 ] || set -- normal asan tsan fuzz other
    for stage in "$@"; do
        case "$stage" in
        normal | asan | tsan | fuzz | other) ;;
        *)
            echo "unknown stage: $stage (normal, asan, tsan, fuzz or other)" >&2
            exit 2
            ;;
        esac
    done
    install_missing $run_packages $test_packages
    for stage in "$@"; do
        "${stage}_stage"
    done
    ;;
in-other)
    # A command of one's own in the other release's root, the tree at /orvanta: a shell, say.
    [ $# -gt 0 ] || set -- bash
    install_missing mmdebstrap
    root=${ORVANTA_OTHER_ROOT:-/var/cache/orvanta/debian-$other_release}
    make_other_root "$root"
    trap - EXIT
    status=0
    in_other_root "$root" "$@" || status=$?
    rm -f "$times"
    exit $status
    ;;
*)
    echo "usage: $0 run | test [normal] [asan] [tsan] [fuzz] [other] | in-other [COMMAND...]" >&2
    exit 2
    ;;
esac
