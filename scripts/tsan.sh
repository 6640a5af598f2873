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

# The tree support's parallel stages (its shared collision and avoidance caches, the
# per-layer detection, contacts, propagation, drawing and toolpaths), from a
# ThreadSanitizer tree of the project's own build. Only on request
# (PLYVEX_TSAN_TREE=1): the system's oneTBB is not built with ThreadSanitizer, so
# the hand-over of work between its tasks is invisible to it and it reports
# thousands of races in every parallel loop, real or not; a cold tree also takes
# over 20 minutes on two jobs.
if [[ "${PLYVEX_TSAN_TREE:-0}" == 1 ]]; then
    tree="${PLYVEX_TSAN_TREE_DIR:-build/tsan-tree}"
    cmake -S . -B "$tree" -G Ninja -DCMAKE_BUILD_TYPE=Sanitize -DPLYVEX_TSAN=ON \
        -DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache \
        -DPLYVEX_BUILD_BENCH=OFF -DPLYVEX_BUILD_QT=OFF >/dev/null
    cmake --build "$tree" -j "$jobs" --target support_tests
    TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1" "$tree/support_tests" \
        --gtest_filter='TreeSupport*:TreeContact*:TreeOverhangDetection.*' --gtest_brief=1
fi
