#pragma once

// How a circle node of the layer-based tree support moves from one layer to
// the next: its branch radius by depth, its largest step per layer, the pull
// towards neighbouring branches, the push out of the avoidance areas, and
// the cached test whether a straight move crosses the object.

#include "engine/geometry/ExPolygon.hpp"
#include "engine/geometry/Point.hpp"
#include "engine/geometry/Polygon.hpp"
#include "engine/support/tree/RunIndexedAreas.hpp"

#include <oneapi/tbb/concurrent_unordered_map.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

namespace Plyvex {

class MinimumSpanningTree;
class TreeSupportData;
class TreeSupportGenerator;
class TreeSupportNodeArena;
struct TreeSupportNode;

// `v` scaled to `length` (scaled units), each coordinate rounded; the zero
// vector stays zero.
Point with_length(const Point& v, double length);

// Moves `point` out of `areas` grown by `margin` (mm), by at most `step`
// (mm); false, leaving the point, when it cannot get out of the areas.
bool push_out_of_areas(const ExPolygons& areas, Point& point, double margin, double step);
// The offset (scaled units) by which push_out_of_areas grows the areas for `margin` (mm).
float push_margin_units(double margin);
// push_out_of_areas with the areas already grown by push_margin_units(margin).
bool push_out_of_grown_areas(const RunIndexedAreas& areas, const RunIndexedAreas& grown,
                             Point& point, double step);

class TreeBranchMovement {
public:
    // Settings of one propagation run over the nodes of `arena`. Throws
    // SlicingError naming "tree_support_branch_diameter" when the branches
    // would have no radius.
    TreeBranchMovement(const TreeSupportGenerator& generator, TreeSupportData& data,
                       const TreeSupportNodeArena& arena);

    // Branch radius (mm) at a depth (mm) below a contact point.
    double radius_for_depth(double depth) const;
    // The node's largest horizontal step per layer (mm), squared for power
    // 2; fills the node's step cache on first use, so that the node keeps
    // the step of the depth it had then.
    double max_step_of(TreeSupportNode& node, int32_t power = 1) const;

    // The layer whose outline crosses_outline tests; forgets the answers of
    // the layer before.
    void set_layer_outline(Polygons outline);
    // Whether the segment a-b runs partly inside the layer's outline. Safe
    // to call from several threads at once.
    bool crosses_outline(const Point& a, const Point& b);

    // The nodes of the group around a node: its spanning tree, the node at a
    // position (null for one that no longer continues), and whether the
    // group goes down to the build plate.
    struct Group {
        const MinimumSpanningTree* tree = nullptr;
        std::function<TreeSupportNode*(const Point&)> node_at;
        bool to_plate = false;
    };
    // The avoidance of `next_layer_nr` and its grown copies (out by a step,
    // and onto the plate with `to_plate`) at each of the radii, found by
    // radius in the moves that follow: a group's branches move side by side,
    // and each would search the caches for the same few. Moves at other radii
    // look them up as before.
    void set_move_avoidance(size_t next_layer_nr, const std::vector<double>& radii, bool to_plate);
    // Where the circle node on object layer `layer_nr` goes on layer
    // `next_layer_nr`; `movement` receives the move made. Writes only the
    // node's own caches, so different nodes may move on different threads.
    Point next_position(TreeSupportNode& node, size_t layer_nr, size_t next_layer_nr,
                        const Group& group, Point& movement);

    double plain_step() const { return m_plain_step; }

private:
    struct SegmentKey {
        int32_t ax, ay, bx, by;
        bool operator==(const SegmentKey&) const = default;
    };
    struct SegmentKeyHash {
        size_t operator()(const SegmentKey& key) const;
    };

    const TreeSupportGenerator& m_generator;
    TreeSupportData& m_data;
    const TreeSupportNodeArena& m_arena;
    double m_base_radius;
    double m_growth;
    double m_branch_angle;
    // tan(m_branch_angle).
    double m_branch_slope;
    double m_wall_factor;
    double m_plain_step;
    double m_step_cap;
    double m_wide_branch_width;
    double m_pull_height;
    bool m_top_interface;
    // Whether the segment a-b touches no outline edge, and if so, whether it
    // lies inside: the answer of the clip without clipping. Nothing when an
    // edge touches the segment (or the segment is a point).
    std::optional<bool> crosses_outline_untouched(const Point& a, const Point& b) const;

    struct MoveAvoidance {
        // Quantised.
        double radius = 0;
        const RunIndexedAreas* areas = nullptr;
        const RunIndexedAreas* pushed = nullptr;
        // Null unless set for moves to the plate.
        const RunIndexedAreas* plate = nullptr;
    };
    MoveAvoidance move_avoidance(double radius, size_t next_layer_nr, bool to_plate) const;
    // Sorted by radius.
    std::vector<MoveAvoidance> m_move_avoidance;
    size_t m_move_layer = 0;

    Polygons m_outline;
    // Per outline polygon, its extent {min x, min y, max x, max y}.
    std::vector<std::array<int32_t, 4>> m_outline_boxes;
    // The answers the clip gave, under both orders of the pair; looked up
    // only, never iterated.
    oneapi::tbb::concurrent_unordered_map<SegmentKey, bool, SegmentKeyHash> m_crossings;
};

} // namespace Plyvex
