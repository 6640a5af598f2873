#pragma once

// One move of an analysed G-code file, as the processor stores it.

#include "engine/slicing/ExtrusionRole.hpp"
#include "engine/utils/HugePageAllocator.hpp"

#include <array>
#include <cstdint>
#include <type_traits>
#include <vector>

namespace Plyvex {

enum class MoveType : uint8_t {
    Noop = 0,
    Retract = 1,
    Unretract = 2,
    Seam = 3,
    ToolChange = 4,
    ColorChange = 5,
    PausePrint = 6,
    CustomGCode = 7,
    Travel = 8,
    Wipe = 9,
    Extrude = 10,
};
inline constexpr size_t move_type_count = 11;
inline constexpr size_t extrusion_role_count = 20;

// 1 is never stored: every straight move and every other record is NotArc.
enum class MovePathType : uint8_t { NotArc = 0, ArcClockwise = 2, ArcCounterClockwise = 3 };

using Point3f = std::array<float, 3>;

// Plain data, so that lists of millions of them are copied and grown as raw memory.
struct GCodeMoveRecord {
    // Counted from 1.
    uint32_t line_no = 0;
    MoveType type = MoveType::Noop;
    ExtrusionRole extrusion_role = ExtrusionRole::Undefined;
    uint8_t extruder_id = 0;
    uint8_t color_id = 0;
    // Bed coordinates, mm.
    Point3f position{};
    float e_delta = 0;
    // mm/s.
    float feedrate = 0;
    float width = 0;
    float height = 0;
    float mm3_per_mm = 0;
    // Percent.
    float fan_speed = 0;
    float temperature = 0;
    // While stored: the move's own index; the planner replaces it by its end time.
    float time = 0;
    // While stored: the layer number; finalisation replaces it by that layer's duration, s.
    float layer_time = 0;
    Point3f arc_center{};
    // The interpolated points of an arc: a range of the result's arc point list.
    uint32_t arc_points_first = 0;
    uint16_t arc_points_count = 0;
    MovePathType path_type = MovePathType::NotArc;
};
static_assert(std::is_trivially_copyable_v<GCodeMoveRecord>);

// Files of millions of lines give lists of hundreds of megabytes, filled once.
using GCodeMoveList = std::vector<GCodeMoveRecord, HugePageAllocator<GCodeMoveRecord>>;

} // namespace Plyvex
