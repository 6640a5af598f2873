#!/usr/bin/env bash
# Installs dependencies, builds the Release tree and runs the main job:
# slicing a 20 mm cube with default settings through the engine's public API
# (tools/slicecli) into build/out/cube.gcode, with its time and filament.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/env.sh"
cd "$repo_root"
bash scripts/install-deps.sh
build=build/release
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache
# Only what the main job runs: scripts/test.sh builds the tests, benchmarks are
# built by name (README).
cmake --build "$build" -j "$jobs" --target slicecli prismbake
mkdir -p build/out
"$build/tools/prismbake/prismbake" examples/shaders build/out
"$build/tools/slicecli/slicecli" --cube 20 -o build/out/cube.gcode
echo "run: sliced a 20 mm cube into $repo_root/build/out/cube.gcode"
