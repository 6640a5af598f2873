#pragma once

// Dynamic overhang speed of walls and bridges: how far each stretch of a path hangs beyond
// the edge of its object's layer below, and the speed and overlap that follow from it,
// slowed further next to wall pieces of that layer that curl up. The generator prepares the
// estimator with every object layer it starts, in print order, so that the layer below of
// an object is always the one of that object printed before.

#include "engine/config/options/ConfigOptionVectors.hpp"
#include "engine/gcode/OverhangLayerAhead.hpp"
#include "engine/gcode/OverhangSpeedProfile.hpp"
#include "engine/geometry/Line.hpp"
#include "engine/geometry/LineD.hpp"
#include "engine/geometry/Point.hpp"
#include "engine/geometry/Vec.hpp"
#include "engine/print/LineAabbIndex.hpp"

#include <cstdint>
#include <mutex>
#include <unordered_map>
#include <vector>

namespace Plyvex {

class ExtrusionPath;
class Layer;
class PrintObject;

struct OverhangPoint {
    // mm.
    Vec2d position = Vec2d::Zero();
    // mm the extrusion reaches beyond the lower layer's edge: 0 with its outer edge on that
    // edge, one width hanging completely beyond it; below 0 over material, +infinity
    // without a layer below.
    float distance = 0;
};

// The points of a path (scaled) with their distances against `lower` (the lower layer's
// island edges, mm) for an extrusion `width` mm wide, in path order. A point exactly on the
// edge is added where the path crosses it, and long segments near the edge get points
// where the distance starts and stops changing fast. Path points found in `known`, signed
// distances measured against the same edges before, are not measured again.
std::vector<OverhangPoint> measure_path_overhang(const Points& points,
                                                 const LineAabbIndex<LineD>& lower, float width,
                                                 const KnownDistances& known = {});

class OverhangEstimator {
public:
    // The object's current layer becomes its layer below and `layer` its current one; a
    // null layer (support only) changes nothing. The work handed over with add_ahead for
    // `layer` is taken instead of being done again.
    void prepare_for_layer(const PrintObject* object, const Layer* layer);

    // Keeps the work done ahead for a layer until prepare_for_layer takes it. Thread-safe.
    void add_ahead(OverhangLayerAhead&& ahead);
    // Drops the work done ahead for `layer`, which does without it.
    void drop_ahead(const Layer* layer);
    // Drops the work done ahead that no layer took.
    void clear_ahead();

    // One speed (mm/s) and overlap per measured point of `path` against the layer below of
    // current_object. The speed comes from a table of (distance, speed): the distance
    // (1 - level / 100) × width for each overlap level, the speed each entry's (mm/s, or
    // percent of `reference_speed`); up to the first distance the path keeps `path_speed`.
    // With `slow_down_for_curled`, curled pieces of the layer below near a segment count
    // as extra overhang. Levels or entries beyond the shorter list count for nothing. One
    // thread at a time: the profiles share the estimator's working room.
    std::vector<ProcessedPoint> speed_profile(const ExtrusionPath& path,
                                              const ConfigOptionPercents& levels,
                                              const ConfigOptionFloatsOrPercents& entries,
                                              float reference_speed, float path_speed,
                                              bool slow_down_for_curled);
    // The same, or nothing when every point would take `path_speed`: no point reaches past
    // the table's first distance, nor gets points added at an edge crossing or near the edge
    // on a long segment, and no curled piece below counts. Most walls and bridges keep their
    // speed, and this tells them apart without the profile.
    std::vector<ProcessedPoint> changing_speed_profile(const ExtrusionPath& path,
                                                       const ConfigOptionPercents& levels,
                                                       const ConfigOptionFloatsOrPercents& entries,
                                                       float reference_speed, float path_speed,
                                                       bool slow_down_for_curled);

    // The object whose paths are written now.
    const PrintObject* current_object = nullptr;

    // By object id: the island edges and the curled pieces of its layer below and its
    // current layer.
    std::unordered_map<uint64_t, LineAabbIndex<LineD>> prev_boundaries;
    std::unordered_map<uint64_t, LineAabbIndex<LineD>> next_boundaries;
    std::unordered_map<uint64_t, CurledLinesIndex> prev_curled;
    std::unordered_map<uint64_t, CurledLinesIndex> next_curled;
    // By object id: the current layer, and the distances of its points to the island
    // edges of the layer below when they were measured ahead.
    std::unordered_map<uint64_t, const Layer*> current_layers;
    std::unordered_map<uint64_t, KnownDistances> prev_known;

private:
    // speed_profile, or changing_speed_profile with `changing_only`.
    std::vector<ProcessedPoint> profile(const ExtrusionPath& path,
                                        const ConfigOptionPercents& levels,
                                        const ConfigOptionFloatsOrPercents& entries,
                                        float reference_speed, float path_speed,
                                        bool slow_down_for_curled, bool changing_only);

    // The profile's working points, kept from path to path: fresh room for each wall was a
    // page fault of the generation in every few paths once the heap's free pages went back.
    struct Scratch {
        std::vector<OverhangPoint> at_points;
        std::vector<OverhangPoint> crossing;
        std::vector<OverhangPoint> measured;
    };
    Scratch scratch_;

    std::mutex ahead_mutex_;
    // By layer, looked up only.
    std::unordered_map<const Layer*, OverhangLayerAhead> ahead_;
};

} // namespace Plyvex
