#pragma once

// The overhang work ahead of layers met again in one export. A prismatic part
// repeats its layers: the same islands over the same islands, with the same
// wall and bridge points, give the same edge index and the same distances,
// which are then copied instead of worked out again. The last few inputs are
// kept, those of huge layers excepted; lookups compare the whole input.

#include "engine/gcode/OverhangLayerAhead.hpp"
#include "engine/geometry/ExPolygon.hpp"

#include <cstddef>
#include <deque>
#include <mutex>
#include <optional>

namespace Plyvex {

class OverhangAheadMemo {
public:
    // Stored inputs, the oldest dropped first.
    static constexpr size_t stored_count = 4;
    // Inputs of more island and measured points are not stored.
    static constexpr size_t stored_points_max = 16384;

    // The edge index and the distances stored for the islands of a layer,
    // those of the layer below (null when nothing is measured) and the
    // measured points, copied into `ahead`; false when none are stored.
    bool find(const ExPolygons& islands, const ExPolygons* lower, const Points& points,
              OverhangLayerAhead& ahead) const;
    // Keeps the edge index and the distances of `ahead` for that input.
    void store(const ExPolygons& islands, const ExPolygons* lower, const Points& points,
               const OverhangLayerAhead& ahead);

private:
    struct Stored {
        ExPolygons islands;
        std::optional<ExPolygons> lower;
        Points points;
        LineAabbIndex<LineD> edges;
        KnownDistances distances;
    };

    const Stored* find_stored(const ExPolygons& islands, const ExPolygons* lower,
                              const Points& points) const;

    mutable std::mutex m_mutex;
    std::deque<Stored> m_stored;
};

// prepare_overhang_layer through the memo of the export. Thread-safe.
OverhangLayerAhead prepare_overhang_layer(const Layer& layer, OverhangAheadMemo& memo);

} // namespace Plyvex
