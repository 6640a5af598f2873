#pragma once

#include <cstdint>

// Enumerations shared by both builds of the clipping engine and the offset
// engine. Their numeric values are part of the interface.
namespace Plyvex::ClipperEngine {

enum class ClipType : int32_t { Intersection = 0, Union = 1, Difference = 2, Xor = 3 };
enum class FillRule : int32_t { EvenOdd = 0, NonZero = 1, Positive = 2, Negative = 3 };
enum class PathRole : int32_t { Subject = 0, Clip = 1 };
enum class EdgeSide : int32_t { Unset = 0, Left = 1, Right = 2 };
enum class JoinType : int32_t { Square = 0, Round = 1, Miter = 2 };
enum class EndType : int32_t {
    ClosedPolygon = 0,
    ClosedLine = 1,
    OpenButt = 2,
    OpenSquare = 3,
    OpenRound = 4
};

// Box of the added paths: left (smallest X), top (smallest Y), right, bottom.
struct IntRect {
    int32_t left = 0;
    int32_t top = 0;
    int32_t right = 0;
    int32_t bottom = 0;
    friend bool operator==(const IntRect&, const IntRect&) = default;
};

// Option bits of a clipper's constructor.
inline constexpr uint32_t option_reverse_solution = 1;
inline constexpr uint32_t option_strictly_simple = 2;
inline constexpr uint32_t option_preserve_collinear = 4;
// The offset builder's union of its raw outlines: edges of one path whose
// rounded X agree keep that order, as Clipper 6 keeps it, so that offsets stay
// Clipper 6's (the exact order there moved crossings of the outlines' nearly
// parallel edges by a unit). Every other clipping takes the exact order.
inline constexpr uint32_t option_offset_outlines = 8;

// Largest magnitude of a coordinate the engine accepts: every sum or
// difference of two coordinates must fit in 32 bits.
inline constexpr int32_t coordinate_low = -(1 << 30);
inline constexpr int32_t coordinate_high = (1 << 30) - 1;

} // namespace Plyvex::ClipperEngine
