#pragma once

// The lightning trees of a whole object, grown once from the top layer down:
// on each layer the part of the infill area whose upper neighbour has no
// infill (the overhang) is sampled, branches grow until every sample is within
// reach of a branch end, the trees carried down from above are re-anchored,
// and the layer's trees are carried to the layer below. Scaled units.

#include "engine/fill/FillLightning.hpp"
#include "engine/fill/LightningNode.hpp"

#include <cstdint>
#include <functional>
#include <memory>
#include <unordered_map>
#include <vector>

namespace Plyvex {

class PrintObject;

namespace FillLightning {

class UnsupportedSamples;

// Cell side of the node lookup and of the outline grid.
inline constexpr int32_t lightning_cell_size = 4000000;

// The nodes of a layer by 4 mm cell of the layer's outline box; nodes of one
// cell in the order they were added.
class NodeGrid {
public:
    explicit NodeGrid(const BoundingBox& box) : m_origin(box.min) {}
    Point cell_of(int64_t x, int64_t y) const;
    void insert(const NodeSPtr& node);
    // Null when the cell holds nothing.
    const std::vector<std::weak_ptr<Node>>* cell(int32_t x, int32_t y) const;

private:
    Point m_origin;
    std::unordered_map<uint64_t, std::vector<std::weak_ptr<Node>>> m_cells;
};

// Where a point hangs: exactly one of the two is set.
struct AnchorChoice {
    NodeSPtr node;
    std::optional<Point> outline_point;

    Point point() const { return node ? node->position() : *outline_point; }
};

// What one layer's growth reads.
struct LayerOutlineInput {
    const Polygons& outlines;
    // Box of the outlines, origin of the node cells.
    const BoundingBox& box;
    const SegmentGrid& grid;
    int32_t support_radius;
    int32_t wall_support_radius;
};

// The trees of one layer.
class Forest : public LayerTrees {
public:
    // Layer index, part of the seed of the branch split in layer_polylines.
    explicit Forest(size_t layer = 0) : m_layer(layer) {}

    NodeSPtrs tree_roots;

    Polylines layer_polylines(const Polygons& limit, int32_t overlap) const override;

    // Branches until every sample of the overhang is supported. Throws what
    // cancel throws, and InfillFailedException from the sampling.
    void grow_trees(const Polygons& overhang, const LayerOutlineInput& in,
                    const std::function<void()>& cancel);
    // The nearest outline point, or the cheapest node reachable without
    // crossing the outline when it is cheaper (never one of excluded's tree).
    AnchorChoice choose_anchor(const Point& p, const LayerOutlineInput& in, int32_t wall_radius,
                               const NodeGrid& nodes, const Node* excluded) const;
    // Hangs p on the anchor: a new root on an outline point, or a new child of
    // a node. Returns the child and the new root (null when none was made).
    std::pair<NodeSPtr, NodeSPtr> attach_point(const Point& p, const AnchorChoice& anchor);
    // Gives each tree carried down from above a footing on this layer.
    void reanchor_roots(const NodeSPtrs& to_reanchor, const LayerOutlineInput& in);
    NodeGrid index_nodes(const BoundingBox& box) const;

private:
    size_t m_layer;
};

// Per-layer lengths from a layer height (mm): its height scaled by tan(pi/4)
// (just below 1 in double precision), truncated.
int32_t lightning_layer_length(double layer_height);
// Support radius of the infill generator for a line width (units) and a
// density in percent; 0 for a density of 0 or less.
int32_t lightning_infill_support_radius(float line_width, double density_percent);
// Support radius of the tree-support generator; densities up to 0.15 count as 0.15.
int32_t lightning_tree_support_radius(float line_width, float density);
// Sparse infill line width of the object's first region, in units: its own
// value, else the object's line width, else the default for the largest nozzle.
float lightning_line_width(const PrintObject& object);

class Generator final : public TreeBuilder {
public:
    // The object's trees, from its sparse infill surfaces and its first
    // region's settings; a first region at 0 % density gives no trees. Throws
    // what cancel throws, and InfillFailedException from the sampling.
    Generator(const PrintObject& object, const std::function<void()>& cancel);
    // Trees for the given contours and overhangs (one list per layer, the
    // overhangs at least as many), at a density fraction.
    Generator(const PrintObject& object, const std::vector<Polygons>& contours,
              const std::vector<Polygons>& overhangs, const std::function<void()>& cancel,
              float density);

    size_t layer_count() const override { return m_layers.size(); }
    // An empty layer past the last one.
    const LayerTrees& trees_for_layer(size_t layer) const override;
    const Forest& forest(size_t layer) const;

    float line_width() const { return m_line_width; }
    int32_t support_radius() const { return m_support_radius; }
    int32_t wall_support_radius() const { return m_wall_support_radius; }
    const std::vector<Polygons>& overhangs() const { return m_overhangs; }

private:
    void set_layer_lengths(const PrintObject& object);
    void compute_overhangs(const std::vector<Polygons>& outlines,
                           const std::function<void()>& cancel);
    void build_trees(const std::vector<Polygons>& outlines, const std::function<void()>& cancel);

    float m_line_width = 0;
    int32_t m_support_radius = 0;
    int32_t m_wall_support_radius = 0;
    int32_t m_trim_length = 0;
    int32_t m_smoothing_step = 0;
    std::vector<Polygons> m_overhangs;
    std::vector<Forest> m_layers;
};

// The generator factory installed for the infill step.
std::unique_ptr<TreeBuilder> make_generator(const PrintObject& object,
                                            const std::function<void()>& cancel);

} // namespace FillLightning
} // namespace Plyvex
