#!/usr/bin/env bash
# Builds the fuzz targets (clang, libFuzzer, AddressSanitizer and UndefinedBehaviorSanitizer)
# and runs each one for a short, seeded session over its seed corpus. A crash leaves its input
# in the build folder and fails the script.
#   PLYVEX_FUZZ_SECONDS  time per target, for every target (default: each target's own time
#                        below, about 150 s in all)
#   PLYVEX_FUZZ_BUILD_DIR  build folder (default build/fuzz)
#   PLYVEX_FUZZ_TARGETS  targets to run (default: the configuration readers, template
#                        expansion, the G-code reader and processor, the scene file reader and
#                        the example host's STL reader, and clipper_fill, which holds clipping
#                        results to the exact fill of their inputs, kvnd_load, the stage
#                        dump reader, project_model, the project file reader, and
#                        letter_capture, the letter capture reader, comb_capture, the
#                        honeycomb capture reader, dlp_data, the resin result record's
#                        reader, and definition_loader, the printer definition loader)
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/env.sh"
cd "$repo_root"
build="${PLYVEX_FUZZ_BUILD_DIR:-build/fuzz}"
# Seconds per target: the template and processor targets have the most paths to find.
declare -A target_seconds=(
    [gcode_config]=11 [json_config]=11 [macro_template]=14 [gcode_reader]=11
    [gcode_processor]=15 [scene_file]=12 [stl_reader]=12 [clipper_fill]=18
    [definition_loader]=10 [kvnd_load]=6 [project_model]=15 [letter_capture]=6
    [dlp_data]=6 [comb_capture]=6
)
read -r -a targets <<<"${PLYVEX_FUZZ_TARGETS:-gcode_config json_config macro_template gcode_reader gcode_processor scene_file stl_reader clipper_fill kvnd_load project_model letter_capture dlp_data comb_capture definition_loader}"

# No precompiled headers: clang's hold the checkout's absolute paths, so every clone in another
# folder missed the compiler cache for each file that used one (about 400 s on two cores).
CC=clang CXX=clang++ cmake -S . -B "$build" -G Ninja \
    -DCMAKE_BUILD_TYPE=Sanitize -DPLYVEX_PCH=OFF \
    -DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache \
    -DPLYVEX_FUZZ=ON -DPLYVEX_BUILD_TESTS=OFF -DPLYVEX_BUILD_BENCH=OFF -DPLYVEX_BUILD_QT=OFF
cmake --build "$build" -j "$jobs" --target "${targets[@]/#/fuzz_}"

# The targets write each input to a scratch file: keep it in memory when possible. A small
# quarantine keeps the sanitizer from touching fresh pages on every run.
scratch=/tmp
if [[ -d /dev/shm && -w /dev/shm ]]; then
    scratch=/dev/shm
fi

# The same seed explores differently when the addresses compared in the code differ: with
# address-space randomisation, and when the arguments and environment on the stack differ in
# length (another clone's folder, another user's variables). Re-reading the corpus every
# second also runs inputs at times that depend on the machine's speed. So each fuzzer runs
# with a fixed layout, from links in its work folder, in a fixed environment, without
# re-reading: a seeded run is then repeatable on any clone, a failure replays, and a longer
# clean run covers every shorter one.
fixed_layout=()
if setarch "$(uname -m)" -R true 2>/dev/null; then
    fixed_layout=(setarch "$(uname -m)" -R)
fi

status=0
for target in "${targets[@]}"; do
    work="$build/fuzz/run_$target"
    rm -rf "$work"
    mkdir -p "$work/corpus"
    seconds="${PLYVEX_FUZZ_SECONDS:-${target_seconds[$target]:-20}}"
    echo "fuzz: $target for $seconds s"
    ln -s "$repo_root/$build/fuzz/fuzz_$target" "$work/target"
    ln -s "$repo_root/fuzz/corpus/$target" "$work/seeds"
    ln -s "$repo_root/fuzz/$target.dict" "$work/dict"
    # New inputs go to the scratch corpus; the seeds in the repository stay as written.
    if ! (cd "$work" && env -i PATH=/usr/bin:/bin TMPDIR="$scratch" \
        ASAN_OPTIONS="quarantine_size_mb=8:detect_leaks=1:abort_on_error=1" \
        UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1" \
        "${fixed_layout[@]}" ./target \
        -seed=1 -max_total_time="$seconds" -reload=0 -entropic=0 -timeout=10 -rss_limit_mb=2048 -close_fd_mask=1 \
        -print_final_stats=1 -dict=dict corpus seeds >fuzz.log 2>&1); then
        tail -n 60 "$work/fuzz.log"
        echo "fuzz: $target failed; the input is in $work"
        status=1
    else
        grep -E '^(Done|stat::number_of_executed_units|stat::new_units_added)' "$work/fuzz.log" |
            sed "s/^/fuzz: $target: /"
    fi
done
exit $status
