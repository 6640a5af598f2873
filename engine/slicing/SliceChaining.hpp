#pragma once

// Linking the unordered slice lines of one plane into closed loops: first by
// mesh topology (a line ending on an edge or vertex continues with the line
// starting there), then by repairing what stays open: chains joined where
// their end references match, first keeping their direction, then allowing
// reversal; at last across gaps shorter than 2 mm, again first keeping
// direction. What is still open after that is dropped.

#include "engine/geometry/Polygon.hpp"
#include "engine/slicing/SliceLine.hpp"

#include <cstdint>
#include <vector>

namespace Plyvex {

// The mesh vertex or mesh edge a chain end comes from (-1 = none).
struct ChainEndRef {
    int32_t vertex = -1;
    int32_t edge = -1;

    friend bool operator==(const ChainEndRef&, const ChainEndRef&) = default;
};

// A chain of lines that did not close.
struct OpenChain {
    ChainEndRef start;
    ChainEndRef end;
    // The start of every line, then the end of the last one.
    Points points;
    // Sum of the segment lengths, units.
    double length = 0;
    // Merged into another chain or emitted as a loop.
    bool consumed = false;
};
using OpenChains = std::vector<OpenChain>;

// What a closed loop keeps of the points that slide from plane to plane (see
// SliceLine::start_slides_flag).
enum class SlidingPoints {
    // Every point: the loop meets the mesh's cut edges exactly.
    Keep,
    // Not those on the straight line between two neighbours that stay put,
    // such as where the diagonal of a split planar side is crossed: the
    // layers of a prism then give the same outline.
    DropCollinear,
};

// Topology pass: appends the closed loops and the chains left open. Lines
// taken are marked used (and already used ones are skipped).
void link_slice_lines(SliceLines& lines, Polygons& loops, OpenChains& open,
                      SlidingPoints sliding = SlidingPoints::Keep);

// Joins chains whose end names the vertex or edge another chain starts at
// (with reversal, also ends at); chains that close become loops, turned
// counter-clockwise when reversal was allowed.
void join_chains_by_reference(OpenChains& open, Polygons& loops, bool allow_reversal);

// Joins each chain's end to the nearest other chain end closer than
// max_gap_mm, or closes the chain on itself when its own start is near
// enough; longest chains first.
void join_chains_across_gaps(OpenChains& open, Polygons& loops, double max_gap_mm,
                             bool allow_reversal);

// The chains not consumed, longest first (equal lengths keep their order);
// with recompute_lengths each length is measured again from the points.
std::vector<OpenChain*> chains_by_length(OpenChains& open, bool recompute_lengths);

// All four passes; open chains that survive them are dropped.
Polygons loops_from_lines(SliceLines& lines, SlidingPoints sliding = SlidingPoints::Keep);

} // namespace Plyvex
