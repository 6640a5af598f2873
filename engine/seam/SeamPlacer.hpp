#pragma once

// Where every perimeter loop of every object layer starts. The G-code export
// owns one placer: it prepares it once per export, before the first layer
// (candidates on every loop, scored by visibility, overhang, embedding and
// painting, one seam per loop, aligned into strings between layers, as the
// object's "seam_position" asks), then asks it for the start of each
// perimeter loop while it writes the layers.

#include "engine/geometry/Point.hpp"
#include "engine/seam/CandidateComparator.hpp"
#include "engine/seam/SeamRecords.hpp"

#include <functional>
#include <unordered_map>

namespace Plyvex {

class ExtrusionLoop;
class Layer;
class Print;
class PrintObject;

class SeamPlacer {
public:
    // The seam data of every prepared object, found by its address (only
    // looked up, never walked, so the hashing orders nothing).
    std::unordered_map<const PrintObject*, ObjectSeamLayers> seams_by_object;

    // Forgets everything, then prepares the print's objects in order. `cancel`
    // throws the engine's cancellation to stop (between stages and objects);
    // the objects prepared before stay. Stages run in parallel over layers;
    // the result does not depend on the thread count. With `drop_models` (a
    // print exported once, never prepared again) each object's visibility
    // model made at slicing goes as soon as its candidates have read it, so
    // that the later stages' scratch takes its room.
    void prepare(Print& print, std::function<void()> cancel, bool drop_models);

    // Rotates `loop` (a perimeter loop of `layer`, an object layer) so that it
    // starts at its seam, and writes the seam's unsupported distance (mm) to
    // `seam_overhang`. Inner walls move into a concave corner near the seam;
    // with "staggered_inner_seams" they also move along the loop, forward by
    // their depth, or `distance` mm back when `backwards` is set.
    // `last_position` (scaled) is where the nozzle is, which "nearest"
    // chooses by. A loop of a layer that was not prepared starts at its point
    // nearest to `last_position`, with overhang 0. Reads the prepared data only.
    // False when `last_position` decided the start.
    bool choose_loop_start(const Layer& layer, ExtrusionLoop& loop, bool external_first,
                           const Point& last_position, float& seam_overhang, float distance,
                           bool backwards) const;

    // Frees the seam data of `layer` (an object layer whose loops are all
    // started): its loops then start near the nozzle. Alignment is over, so
    // no other layer reads it.
    void release_layer(const Layer& layer);

    // The object's entry (made when missing) with its candidates gathered.
    void gather_seam_candidates(const PrintObject& object, const SeamModelInfo& info);
    // Aligns the prepared object's seams into strings.
    void align_seam_points(const PrintObject& object, const CandidateComparator& comparator);
};

} // namespace Plyvex
