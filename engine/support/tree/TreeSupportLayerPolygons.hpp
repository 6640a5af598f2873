#pragma once

// The polygons of one tree support layer drawn from its nodes: an area per
// node sorted into base, roof, first roof and roof gap, cleared of the
// object, with floors where the support stands on the object, listed as area
// groups to extrude. The values every layer shares are drawn up once.

#include "engine/geometry/ExPolygon.hpp"
#include "engine/geometry/Polygon.hpp"

#include <oneapi/tbb/concurrent_unordered_map.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>

namespace Plyvex {

class Layer;
class TreeSupportGenerator;

// The object's islands grown by the support's clearance, per object layer and
// made once per drawing: neighbouring support layers clear the same object
// layers. Safe to use from several threads at once.
class GrownObjectIslands {
public:
    // `clearance` and `fallback`: scaled offsets of islands near a support
    // layer and of the others.
    GrownObjectIslands(size_t layer_count, float clearance, float fallback);

    float clearance() const { return m_clearance; }
    // Layer `layer_nr`'s islands grown, in island order, as for a support
    // layer it overlaps (`near`) or not.
    const Polygons& grown(const Layer& layer, size_t layer_nr, bool near);

private:
    struct Grown {
        std::once_flag made;
        Polygons islands;
    };
    float m_clearance;
    float m_fallback;
    // Near and far per layer.
    std::unique_ptr<Grown[]> m_grown;
    size_t m_layer_count;
};

// The overhangs the nodes cover, grown for drawing, each made once per
// drawing: the nodes of one overhang cover it on several layers. Safe to use
// from several threads at once.
class GrownOverhangs {
public:
    explicit GrownOverhangs(double xy_distance) : m_xy_distance(xy_distance) {}

    double xy_distance() const { return m_xy_distance; }
    // The overhang as drawn: itself when complex, else grown by the xy distance.
    const ExPolygons& grown(const ExPolygon& overhang);

private:
    double m_xy_distance;
    // Looked up only, never iterated.
    oneapi::tbb::concurrent_unordered_map<const ExPolygon*, ExPolygons> m_grown;
};

// Every island of the layer grown by `clearance`, or by `fallback` where the
// support layer is not near, appended in island order.
void append_grown_islands(const Layer& layer, bool near, float clearance, float fallback,
                          Polygons& out);

struct TreeDrawInputs {
    // Closed template round the origin: 100 points, or a turned square.
    Polygon circle_template;
    // mm, and scaled.
    double circle_radius = 0;
    double circle_radius_scaled = 0;
    double radius_growth = 0;
    double layer_height = 0;
    int32_t top_interface_layers = 0;
    int32_t bottom_interface_layers = 0;
    bool on_build_plate_only = false;
    // Layers whose areas also become the layer's islands (brim and skirt).
    size_t island_layers = 0;
    bool print_has_brim = false;
    bool square_circles = false;
    // mm.
    double support_width = 0;
    int32_t gap_layers = 0;
    // Shared by the layers of one drawing; null where the generator has no
    // support data yet.
    std::shared_ptr<GrownObjectIslands> object_islands;
    std::shared_ptr<GrownOverhangs> overhangs;
};

// The values of the generator's object every layer shares.
TreeDrawInputs tree_draw_inputs(const TreeSupportGenerator& generator);

// Each subject's difference with the clip, of which only the piece with the
// largest net area is kept (the first among equal ones); nothing where no
// piece has a positive area. A subject no part of the clip comes near is
// kept as it is: the subjects are the clipper's own output, which it would
// hand back unchanged.
ExPolygons diff_keep_largest(const ExPolygons& subject, const ExPolygons& clip);
ExPolygons diff_keep_largest(const ExPolygons& subject, const Polygons& clip);

} // namespace Plyvex
