// A branch element's state step, its layer heights, the coordinate range
// checks and the tip line tests.

#include "engine/support/organic/BranchElement.hpp"

#include "engine/geometry/PolygonList.hpp"
#include "engine/geometry/clipper/ClipperException.hpp"
#include "engine/print/SlicingParameters.hpp"
#include "engine/support/layered/SupportGenLayer.hpp"
#include "engine/support/organic/OrganicTreeParameters.hpp"

#include <cstdlib>

namespace Plyvex {

// Supplies the small operations on organic branch data: stepping a state down one layer, setting a
// support layer's heights, rejecting coordinates too large for clipping, testing and splitting tip
// lines, and copying elements into the form used for drawing. A step down carries over whatever it
// does not reset, so growth code adjusts the copy afterwards. Splitting takes its test from the
// caller and range-checks both results before handing them back.
BranchState BranchState::step_down() const {
    BranchState out = *this;
    // radius_height is left as it was: growth raises it separately, which is how it can lag behind
    // distance_to_top. A state at layer 12 with distance 3 becomes layer 11 with distance 4.
    ++out.distance_to_top;
    --out.on_layer;
    // The centre found for the layer above does not apply here, so result_point_set() is false
    // again until one is chosen.
    out.result_point = Point{unset_coordinate, unset_coordinate};
    out.keep_round = false;
    return out;
}

void layer_init_z(SupportGenLayer& layer, const ObjectSlicingParams& slicing,
                  const OrganicTreeParameters& params, int64_t layer_index) {
    const OrganicLayerZ heights(slicing, params.raft_layers_z());
    layer.print_z = heights.layer_print_z(layer_index);
    // Taking the print_z of the layer below makes neighbouring layers meet without a gap. Layer 0
    // has none below and starts at 0.
    layer.lower_z = layer_index == 0 ? 0. : heights.layer_print_z(layer_index - 1);
    layer.height = layer.print_z - layer.lower_z;
}

void check_point(const Point& p) {
    // Beyond this the clipper's integer products overflow.
    constexpr int64_t limit = int64_t(1) << 30;
    // Widening to 64 bits comes before the absolute value, since the lowest int32_t has no
    // positive counterpart in 32 bits. Exactly 2^30 still passes; unset_coordinate is larger, so
    // an unset point throws.
    if (std::llabs(int64_t(p.x)) > limit || std::llabs(int64_t(p.y)) > limit)
        throw ClipperLib::clipperException("Coordinate outside allowed range");
}

void check_polylines(const Polylines& polylines) {
    for (const Polyline& line : polylines)
        for (const Point& p : line.points)
            check_point(p);
}

void check_tip_lines(const TipLines& lines) {
    for (const TipLine& line : lines)
        for (const TipPoint& tip : line)
            check_point(tip.point);
}

// Works from the strictest goal to the loosest. A tip outside the plate avoidance is valid
// whatever its status; failing that, only a tip allowed to end on the model gets a second test,
// against the to-model avoidance if gracious and against the bare collision otherwise.
bool tip_valid_below(const TreeCollisionCache& cache, const OrganicTreeParameters& params,
                     int32_t layer, const TipPoint& tip) {
    const int32_t r = params.radius_at(0, 0);
    const bool min_xy = params.xy_gap_min() < params.xy_gap();
    const TipStatus t = tip.status;
    const AvoidanceKind plate_kind =
        t == TipStatus::ToBuildplateSafe ? AvoidanceKind::fast_holefree : AvoidanceKind::fast;
    if (!polygons_contain_point(cache.avoidance(r, layer - 1, plate_kind, false, min_xy), tip.point,
                                true))
        return true;
    if (!params.may_rest_on_model() || t == TipStatus::ToBuildplate ||
        t == TipStatus::ToBuildplateSafe)
        return false;
    if (t == TipStatus::ToModelGracious || t == TipStatus::ToModelGraciousSafe) {
        const AvoidanceKind kind = t == TipStatus::ToModelGraciousSafe
                                       ? AvoidanceKind::fast_holefree
                                       : AvoidanceKind::fast;
        return !polygons_contain_point(cache.avoidance(r, layer - 1, kind, true, min_xy), tip.point,
                                       true);
    }
    return !polygons_contain_point(cache.collision(r, layer - 1, min_xy), tip.point, true);
}

std::pair<TipLines, TipLines> split_tip_lines(const TipLines& lines,
                                              const std::function<bool(const TipPoint&)>& test) {
    std::pair<TipLines, TipLines> out;
    for (const TipLine& line : lines) {
        bool keep = true;
        TipLine run;
        // Files the current run under the value keep has now, so it must be called before keep is
        // flipped. An empty run is dropped, which covers a line whose first tip fails the test.
        // Results true, true, false, true give two runs in first and one in second.
        const auto flush = [&] {
            if (!run.empty())
                (keep ? out.first : out.second).push_back(std::move(run));
            // A moved-from vector has no guaranteed content, so it is cleared before reuse.
            run.clear();
        };
        for (const TipPoint& tip : line) {
            if (test(tip) != keep) {
                flush();
                keep = !keep;
            }
            run.push_back(tip);
        }
        flush();
    }
    check_tip_lines(out.first);
    check_tip_lines(out.second);
    return out;
}

OrganicElementLayers organic_element_view(const BranchLayers& layers) {
    OrganicElementLayers out(layers.size());
    for (size_t k = 0; k < layers.size(); ++k) {
        out[k].reserve(layers[k].size());
        // Elements are copied one for one, removed ones included, because parent_indices refer to
        // positions in the layer above; skipping an element would shift them.
        for (const BranchElement& e : layers[k]) {
            OrganicElement v;
            v.layer = e.state.on_layer;
            v.effective_height = e.state.radius_height;
            v.layers_to_tip = e.state.distance_to_top;
            v.position = e.state.result_point;
            v.foot_widening = e.state.elephant_foot_increases;
            v.parent_indices.assign(e.parents.begin(), e.parents.end());
            v.rests_on_model = e.state.to_model_gracious;
            v.hangs_free = e.state.lost;
            out[k].push_back(std::move(v));
        }
    }
    return out;
}

} // namespace Plyvex
