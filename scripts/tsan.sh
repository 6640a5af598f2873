#!/usr/bin/env bash
# The tests of code that reports from several threads at once, built on their
# own with ThreadSanitizer (it cannot share a build with AddressSanitizer) and
# run; fails on any data race.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/env.sh"
cd "$repo_root"
out="${PLYVEX_TSAN_BUILD_DIR:-build/tsan}"
mkdir -p "$out"
compiler="${CXX:-c++}"
launcher=""
command -v ccache >/dev/null && launcher=ccache
flags=(-std=c++20 -O1 -g -fsanitize=thread -ffp-contract=off -Wall -Wextra
       -I. -Iengine_api/include -Iinterfaces -Imeshlib/include -I/usr/include/eigen3)
# Builds the named sources into one test binary and runs it.
run_tsan_tests() {
    local name="$1"
    shift
    local objects=()
    for source in "$@"; do
        object="$out/$(echo "$source" | tr / _).o"
        $launcher "$compiler" "${flags[@]}" -c "$source" -o "$object"
        objects+=("$object")
    done
    "$compiler" -fsanitize=thread "${objects[@]}" -o "$out/$name" -lgtest_main -lgtest -pthread
    TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1" "$out/$name"
}
# The progress bridge of the slice driver, alone with what it links.
run_tsan_tests status_bridge_tsan_tests engine_api/StatusBridge.cpp \
    engine/slicing/SlicingExceptions.cpp engine_api/tests/StatusBridgeTest.cpp
# The project backup's queue and worker.
run_tsan_tests backup_queue_tsan_tests engine/format/BackupQueue.cpp engine/format/BackupTask.cpp \
    engine/utils/LogLine.cpp interfaces/scrivo/KVLog.cpp engine/format/tests/BackupQueueTest.cpp

# oneTBB built with ThreadSanitizer from Debian's source package of the
# installed version, into the build tree. The system's libtbb is not
# instrumented: the hand-over of work between its tasks is invisible to the
# sanitizer, which then reports thousands of races in every parallel loop,
# real or not. Suppressing those would hide our own code too (every task's
# stack runs through the library), so the library is instrumented instead and
# loaded in place of the system's (same version, same ABI). Needs dpkg-dev and
# Debian's source archive; reuses a finished build.
build_tsan_tbb() {
    local dir
    dir="$(realpath -m "$1")"
    if [[ -e "$dir/lib/libtbb.so.12" ]]; then
        return 0
    fi
    local source_package version codename
    source_package="$(dpkg-query -W -f='${source:Package}' libtbb-dev)"
    version="$(dpkg-query -W -f='${source:Version}' libtbb-dev)"
    codename="$(. /etc/os-release && echo "$VERSION_CODENAME")"
    rm -rf "$dir"
    mkdir -p "$dir/apt/lists/partial" "$dir/apt/parts" "$dir/download"
    # A private source list and index, so the system's apt set-up is left alone.
    printf 'deb-src http://deb.debian.org/debian %s main
' "$codename" "$codename-updates" \
        >"$dir/apt/sources.list"
    printf 'deb-src http://deb.debian.org/debian-security %s-security main
' "$codename" \
        >>"$dir/apt/sources.list"
    local apt_options=(-q -o "Dir::Etc::SourceList=$dir/apt/sources.list"
                       -o "Dir::Etc::SourceParts=$dir/apt/parts"
                       -o "Dir::State::Lists=$dir/apt/lists")
    apt-get "${apt_options[@]}" update >"$dir/apt.log" 2>&1 || {
        echo "tsan.sh: cannot read Debian's source index for $source_package (see $dir/apt.log)" >&2
        return 1
    }
    (cd "$dir/download" &&
        apt-get "${apt_options[@]}" source --download-only "$source_package=$version" \
            >>"$dir/apt.log" 2>&1 &&
        dpkg-source -x ./*.dsc "$dir/source" >>"$dir/apt.log" 2>&1) || {
        echo "tsan.sh: cannot fetch or unpack $source_package $version (see $dir/apt.log)" >&2
        return 1
    }
    cmake -S "$dir/source" -B "$dir/build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
        -DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache \
        -DTBB_SANITIZE=thread -DTBB_TEST=OFF -DTBB_EXAMPLES=OFF -DTBBMALLOC_BUILD=OFF \
        -DTBB_STRICT=OFF >"$dir/cmake.log" 2>&1
    cmake --build "$dir/build" -j "$jobs" --target tbb >>"$dir/cmake.log" 2>&1
    local built
    built="$(find "$dir/build" -name libtbb.so.12 | head -n 1)"
    if [[ -z "$built" ]]; then
        echo "tsan.sh: the instrumented oneTBB did not build (see $dir/cmake.log)" >&2
        return 1
    fi
    ln -sfn "$(dirname "$built")" "$dir/lib"
}

# The tree support's parallel stages (its shared collision and avoidance caches, the
# per-layer detection, contacts, propagation, drawing and toolpaths; the organic
# support's caches, growth, merging and drawing) and every print-stage test (the
# layer passes that read their neighbours: shells, surface detection, bridging
# over infill, the shared results of equal layers), from a ThreadSanitizer tree of
# the project's own build, with the instrumented oneTBB. PLYVEX_TSAN_TREE=0 skips it.
if [[ "${PLYVEX_TSAN_TREE:-1}" == 1 ]]; then
    tbb_dir="${PLYVEX_TSAN_TBB_DIR:-build/tsan-tbb}"
    build_tsan_tbb "$tbb_dir"
    tree="${PLYVEX_TSAN_TREE_DIR:-build/tsan-tree}"
    cmake -S . -B "$tree" -G Ninja -DCMAKE_BUILD_TYPE=Sanitize -DPLYVEX_TSAN=ON \
        -DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache \
        -DPLYVEX_BUILD_BENCH=OFF -DPLYVEX_BUILD_QT=OFF >/dev/null
    cmake --build "$tree" -j "$jobs" --target support_tests print_tests
    export LD_LIBRARY_PATH="$PWD/$tbb_dir/lib${LD_LIBRARY_PATH:+:$LD_LIBRARY_PATH}"
    for binary in support_tests print_tests; do
        if ! ldd "$tree/$binary" | grep -q "$PWD/$tbb_dir/lib/libtbb.so.12"; then
            echo "tsan.sh: $binary does not load the instrumented oneTBB" >&2
            exit 1
        fi
    done
    # The run must still see a race in our code on the scheduler's threads.
    if TSAN_OPTIONS="halt_on_error=1" "$tree/support_tests" --gtest_also_run_disabled_tests \
        --gtest_filter='ThreadSanitizerSelfCheck.*' >"$tree/self-check.log" 2>&1 ||
        ! grep -q 'WARNING: ThreadSanitizer: data race' "$tree/self-check.log"; then
        echo "tsan.sh: the deliberate race of ThreadSanitizerSelfCheck was not reported" >&2
        cat "$tree/self-check.log" >&2
        exit 1
    fi
    TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1" "$tree/support_tests" \
        --gtest_filter='TreeSupport*:TreeContact*:TreeOverhangDetection.*:OrganicTreeSupportDriver.SameSupportOnOneAndEightThreads' \
        --gtest_brief=1
    PLYVEX_TEST_SOURCE_DIR="$PWD/engine/print/tests" \
        TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1" "$tree/print_tests" --gtest_brief=1
    # On two cores a layer meets a neighbour run by the other thread only where
    # the scheduler splits the stack: a few rounds make that likely.
    TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1" "$tree/print_tests" \
        --gtest_filter='BridgeOverInfill.*' --gtest_repeat=10 --gtest_brief=1
fi
