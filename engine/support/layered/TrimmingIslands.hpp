#pragma once

// The object's islands grown to trim support by: each object layer's growth
// is made once for all the support lists trimmed against it (bottom
// contacts, top contacts and intermediate layers reach mostly the same
// object layers).

#include "engine/geometry/Polygon.hpp"

#include <cstdint>
#include <vector>

namespace Plyvex {

class PrintObject;

class TrimmingIslands {
public:
    // What a support layer asks of an object layer: its islands grown by the
    // xy gap where it overlaps the layer (far where a sharp tail is near),
    // grown far where it only comes close.
    enum Use : uint8_t { Overlapping = 1, Close = 2 };
    // The scaled single-precision 0.2 mm that islands keep from support
    // layers not overlapping them.
    static constexpr double far_distance = 200000.00298023224;

    // `xy_gap` in mm.
    TrimmingIslands(const PrintObject& object, double xy_gap);

    // Makes what `uses` (one entry per object layer) asks for and is not
    // made yet; parallel over the layers.
    void prepare(const std::vector<uint8_t>& uses);
    // The xy gap, scaled.
    float gap() const { return m_gap; }
    // Made by prepare() before.
    const Polygons& overlapping(size_t layer) const { return m_layers[layer].overlapping; }
    const Polygons& close(size_t layer) const { return m_layers[layer].close; }

private:
    struct Grown {
        uint8_t made = 0;
        Polygons overlapping;
        Polygons close;
    };
    const PrintObject& m_object;
    float m_gap;
    std::vector<Grown> m_layers;
};

} // namespace Plyvex
