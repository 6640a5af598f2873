#pragma once

// The numbered steps of a print and of its objects, and the states a step
// goes through.

#include <cstddef>
#include <cstdint>

namespace Plyvex {

enum class PrintStep : int32_t {
    // Tool plan and wipe tower.
    WipeTower = 0,
    // Skirt, brim and the first-layer hull.
    SkirtBrim = 1,
    // Started and finished by the G-code generator itself.
    GCodeExport = 2,
    // Counted in the table; nothing starts or finishes it.
    Spare = 3,
    Reserved = Spare,
};
inline constexpr size_t print_step_count = 4;

enum class PrintObjectStep : int32_t {
    Slice = 0,
    Walls = 1,
    CurledExtrusions = 2,
    PrepareInfill = 3,
    Infill = 4,
    Ironing = 5,
    Support = 6,
    SimplifyWallPaths = 7,
    SimplifySupportPaths = 8,
    DetectOverhangsForLift = 9,
    // Never started; only reset in bulk.
    Reserved = 10,
    SimplifyInfillPaths = 11,
};
inline constexpr size_t print_object_step_count = 12;

enum class PrintStepState : int32_t {
    // Not run, or reset since.
    Fresh = 0,
    Invalid = Fresh,
    Started = 1,
    Done = 2,
};

} // namespace Plyvex
