#pragma once

// What the layer-based tree support of one object needs to keep its branches
// clear of the object: simplified layer outlines, their running union from
// the bottom up, the planned support layers, and two caches keyed by branch
// radius and layer: collision areas (where a branch of that radius touches
// the layer) and avoidance areas (where it could no longer escape the object
// on its way down). Made for one generation: its avoidance areas go once the
// branches are grown, the rest when the generation ends.

#include "engine/geometry/ExPolygon.hpp"
#include "engine/support/tree/RunIndexedAreas.hpp"

#include <oneapi/tbb/concurrent_unordered_map.h>

#include <cstddef>
#include <cstdint>
#include <limits>
#include <mutex>
#include <utility>
#include <vector>

namespace Plyvex {

class PrintObject;

// One planned support layer; a height below 1e-4 marks a skipped layer.
struct PlannedLayer {
    double print_z = 0;
    double height = 0;
    // The next lower used layer, where nodes of this one drop to; 0 for none.
    size_t next_layer_nr = 0;
};

// One node of the branch graph record_node_graph records. A node links to one
// child and one parent at most, so each is an index (-1: none) rather than a
// list: a large tree records hundreds of thousands of nodes.
struct TreeSupportGraphNode {
    float x = 0;
    float y = 0;
    float z = 0;
    int32_t child = -1;
    int32_t parent = -1;
};

// A cache key; `recursions` rides along for the avoidance recursion only and
// takes no part in equality or the hash.
struct AvoidanceKey {
    double radius = 0;
    size_t layer_nr = 0;
    int32_t recursions = 0;

    bool operator==(const AvoidanceKey& other) const {
        return radius == other.radius && layer_nr == other.layer_nr;
    }
};

struct AvoidanceKeyHash {
    size_t operator()(const AvoidanceKey& key) const;
};

// An avoidance area grown by a margin (scaled units, as the offset takes it).
struct GrownAvoidanceKey {
    double radius = 0;
    size_t layer_nr = 0;
    float margin = 0;

    bool operator==(const GrownAvoidanceKey& other) const = default;
};

struct GrownAvoidanceKeyHash {
    size_t operator()(const GrownAvoidanceKey& key) const;
};

class TreeSupportData {
public:
    // Throws InvalidArgument for a resolution that is not positive.
    TreeSupportData(const PrintObject& object, double xy_distance, double max_move,
                    double radius_resolution);
    TreeSupportData(const TreeSupportData&) = delete;
    TreeSupportData& operator=(const TreeSupportData&) = delete;

    // Rounded up to a whole number of resolution steps; a radius less than
    // 1e-4 above a step is kept as it is.
    double quantise_radius(double radius) const;
    // The references stay valid for the life of this object.
    const ExPolygons& get_collision(double radius, size_t layer_nr);
    const ExPolygons& get_avoidance(double radius, size_t layer_nr, int32_t recursions = 0);
    // The avoidance with its outline runs, for the nearest-point and inside
    // tests of every branch; the runs stay until free_runs.
    const RunIndexedAreas& get_indexed_avoidance(double radius, size_t layer_nr);
    // Computes the avoidance of each radius on `layer_nr` and every planned
    // layer below it, radii side by side and each radius bottom up, so that
    // later look-ups find them; the areas are the ones get_avoidance makes.
    void prefill_avoidance(const std::vector<double>& radii, size_t layer_nr);
    // Whether the avoidance of the radius on the layer is made already.
    bool has_avoidance(double radius, size_t layer_nr) const;
    // The avoidance grown by `margin_units`: branches pushed out of the
    // avoidance ask for the same few margins over and over.
    const ExPolygons& get_grown_avoidance(double radius, size_t layer_nr, float margin_units);
    const RunIndexedAreas& get_indexed_grown_avoidance(double radius, size_t layer_nr,
                                                       float margin_units);
    // Computes the grown avoidance of each (radius, margin) pair on `layer_nr`
    // side by side, so that the pushes of a layer's branches find them; the
    // areas are the ones get_grown_avoidance makes.
    void prefill_grown_avoidance(const std::vector<std::pair<double, float>>& radius_margins,
                                 size_t layer_nr);
    // Frees the outline runs the indexed look-ups made, the areas kept: a
    // layer's branches search the avoidance of the next layer down alone.
    // Only while no other thread searches them.
    void free_runs();
    // Frees the avoidance areas and their grown copies: once the branches are
    // grown nothing asks for them again. Only while no other thread looks them up.
    void release_avoidance();
    // Frees the avoidance areas, their grown copies and the collision areas
    // of every layer from `layer_nr` up: branches growing down never ask for
    // them again, and they would add to the peak beside the nodes. Only while
    // no other thread reads the areas of those layers; other layers may be
    // looked up and made meanwhile. The entries stay, empty, until
    // forget_released.
    void release_layers_from(size_t layer_nr);
    // Drops the entries release_layers_from emptied, so that a later look-up
    // makes them again. Only while no other thread uses the caches.
    void forget_released();
    // Contours and holes of a layer's outline, flat.
    Polygons outline_polygons(size_t layer_nr) const;

    size_t layer_count() const { return m_layer_outlines.size(); }
    const ExPolygons& layer_outlines(size_t layer_nr) const { return m_layer_outlines[layer_nr]; }
    // The union of the layer's outline and every outline below it.
    const ExPolygons& outlines_below(size_t layer_nr) const;
    double xy_distance() const { return m_xy_distance; }
    double max_move() const { return m_max_move; }
    double radius_resolution() const { return m_radius_resolution; }
    size_t avoidance_cache_size() const { return m_avoidance_cache.size(); }

    // Written by each generation.
    std::vector<PlannedLayer> layer_heights;
    // Written only when asked for (TreeSupportGenerator::record_node_graph).
    std::vector<TreeSupportGraphNode> node_graph;
    bool is_slim = false;

private:
    using Cache =
        oneapi::tbb::concurrent_unordered_map<AvoidanceKey, RunIndexedAreas, AvoidanceKeyHash>;
    // Collisions are only clipped with, not searched.
    using CollisionCache =
        oneapi::tbb::concurrent_unordered_map<AvoidanceKey, ExPolygons, AvoidanceKeyHash>;

    const RunIndexedAreas& avoidance_entry(double radius, size_t layer_nr, int32_t recursions);
    const RunIndexedAreas& grown_avoidance_entry(double radius, size_t layer_nr,
                                                 float margin_units);
    const RunIndexedAreas& calculate_avoidance(const AvoidanceKey& key);
    const RunIndexedAreas& store(const AvoidanceKey& key, ExPolygons areas);
    const RunIndexedAreas& with_runs(const RunIndexedAreas& entry);
    // Records the radius (and margin) of an entry about to be made, for
    // release_layers_from to find the entries of a layer by.
    void note_key(double radius, float margin = 0);

    double m_xy_distance;
    double m_max_move;
    double m_radius_resolution;
    std::vector<ExPolygons> m_layer_outlines;
    mutable std::vector<ExPolygons> m_outlines_below;
    mutable std::once_flag m_outlines_below_made;
    CollisionCache m_collision_cache;
    Cache m_avoidance_cache;
    oneapi::tbb::concurrent_unordered_map<GrownAvoidanceKey, RunIndexedAreas, GrownAvoidanceKeyHash>
        m_grown_avoidance_cache;
    // The entries whose runs the indexed look-ups made since free_runs.
    std::mutex m_runs_made_mutex;
    std::vector<const RunIndexedAreas*> m_runs_made;
    // The radii and margins of the entries made, each once.
    std::mutex m_keys_mutex;
    std::vector<double> m_radii;
    std::vector<float> m_margins;
    // The lowest layer whose entries release_layers_from emptied.
    size_t m_released_from = std::numeric_limits<size_t>::max();
};

// Installs the factory through which print objects build their tree support data.
void install_tree_support_data();

} // namespace Plyvex
