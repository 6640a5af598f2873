#pragma once

#include "engine/geometry/clipper/ClipperEnums.hpp"
#include "engine/geometry/clipper/PolyTree.hpp"

#include <cstdint>
#include <vector>

// Working records of the clipping engine, generic over the point type P
// (a struct with int32 x and y, and operator== for the build's equality).
namespace Plyvex::ClipperEngine {

// Ring indices of an edge beside real ring positions.
inline constexpr int32_t no_ring = -1;
inline constexpr int32_t skip_edge = -2; // closing edge of an open path
inline constexpr double horizontal_slope = -1.0e40;
// Below every coordinate the engine accepts.
inline constexpr int32_t no_height = INT32_MIN;

template <class P>
struct SweepEdge {
    P bottom;  // end with the larger Y
    P current; // where the edge meets the sweep line now
    P top;     // end with the smaller Y
    int32_t delta_x;
    int32_t delta_y;
    double inverse_slope; // delta X / delta Y, horizontal_slope when flat
    PathRole role;
    EdgeSide side;
    int32_t wind_delta;
    int32_t wind_count;
    int32_t wind_count_other;
    int32_t ring_index;
    SweepEdge* next;
    SweepEdge* prev;
    SweepEdge* next_in_bound;
    SweepEdge* next_active;
    SweepEdge* prev_active;
    SweepEdge* next_sorted;
    SweepEdge* prev_sorted;
    // Crossing search: X at the scanbeam top tested last (valid when
    // probe_y is that top), the run of crossing edges the edge belongs to in
    // this scanbeam (-1 none), and the last test of it against its right
    // neighbour (the height and the neighbour). index_node: the edge's node in
    // the index of the active list.
    int32_t probe_x;
    int32_t probe_y;
    int32_t group;
    int32_t tested_y;
    int32_t index_node;
    // Which added path the edge belongs to (paths are counted per clipper).
    int32_t path;
    SweepEdge* tested_next;

    bool is_horizontal() const { return delta_y == 0; }
    bool contributing() const { return ring_index >= 0; }
};

template <class P>
struct BoundPair {
    int32_t y;
    SweepEdge<P>* left;
    SweepEdge<P>* right;
};

template <class P>
struct RingPoint {
    int32_t ring_index;
    P point;
    RingPoint* next;
    RingPoint* prev;
};

template <class P, class PathT>
struct OutputRing {
    int32_t index = 0;
    bool is_hole = false;
    bool is_open = false;
    OutputRing* enclosing = nullptr;
    PolyNode<PathT>* node = nullptr;
    RingPoint<P>* points = nullptr;
    RingPoint<P>* bottom = nullptr;
    // A point at the ring's lowest position (largest Y, then smallest X) and
    // how many points lie there, kept while the sweep adds points and appends
    // rings, so that finding the bottom does not walk a large ring again on
    // every append; null when unknown (after a join relinked the ring).
    RingPoint<P>* lowest = nullptr;
    int32_t lowest_count = 0;
};

// second is null for a pending horizontal join.
template <class P>
struct RingJoin {
    RingPoint<P>* first;
    RingPoint<P>* second;
    P offset;
};

template <class P>
struct CrossingRecord {
    SweepEdge<P>* first;
    SweepEdge<P>* second;
    P point;
};

} // namespace Plyvex::ClipperEngine
