// Overhang detection for the organic tree support.

#include "engine/support/organic/TreeOverhangs.hpp"

#include "engine/geometry/ExPolygonOutlines.hpp"
#include "engine/geometry/ops/BooleanFamilies.hpp"
#include "engine/geometry/ops/OffsetFamilies.hpp"
#include "engine/print/Layer.hpp"
#include "engine/print/Print.hpp"
#include "engine/print/PrintObject.hpp"
#include "engine/print/RegionLayer.hpp"
#include "engine/support/layered/BridgeSubtraction.hpp"
#include "engine/support/layered/TopContacts.hpp"
#include "engine/support/organic/OrganicTreeParameters.hpp"

#include <oneapi/tbb/parallel_for.h>

#include <cmath>
#include <numbers>

namespace Plyvex {
namespace {

// Compares each object layer with the one below it and keeps what hangs over, one polygon set per
// support layer. Automatic detection widens the lower layer by an amount taken from the support
// angle or the wall width, then cuts away blockers and bridges. Enforcers start from the unwidened
// difference and are joined last, so neither of those cuts takes anything from them. Layers run in
// parallel: each iteration reads shared masks and settings and writes one slot of the result, so
// no lock is needed. Offsets are in units of 1e-6 mm.
float tree_outer_wall_width(const RegionLayer& region) {
    return float(int64_t(double(region.flow(FlowRole::OuterWall).width()) / 1e-6));
}

} // namespace

std::vector<Polygons> detect_tree_overhangs(const OrganicTreeParameters& params,
                                            const PrintObject& object, const TreeCancel& cancel) {
    const size_t raft_count = params.raft_layers_z().size();
    const size_t layer_count = object.layers().size();
    std::vector<Polygons> out(raft_count + layer_count);
    const PrintObjectConfig& config = object.config();
    const bool support_auto =
        config.enable_support.value &&
        (config.support_type.value == stNormalAuto || config.support_type.value == stTreeAuto);
    const int32_t threshold_angle = config.support_threshold_angle.value;
    const bool threshold_auto = threshold_angle == 0;
    // The tangent is that of the threshold plus one degree: 45 gives tan 46, about 1.036, so a
    // lower layer 0.2 mm high is widened by about 0.193 mm. With a threshold of 0 nothing divides
    // by the 0 stored here.
    const double tan_threshold =
        threshold_auto ? 0. : std::tan(double(threshold_angle + 1) * std::numbers::pi / 180.);
    const float enforcer_offset = float(config.tree_support_tip_diameter.value / 1e-6);
    const int64_t enforce_layers = std::max<int64_t>(0, config.enforce_support_layers.value);
    static const std::vector<Polygons> no_coverage;
    const SupportMasks masks = make_support_masks(object, no_coverage);
    // Without automatic support only layers that can be enforced are visited: 100 layers, 5
    // enforced ones and 12 enforcer masks give layers 1 to 11.
    const size_t overhang_layers =
        support_auto
            ? layer_count
            : std::min(layer_count, std::max(size_t(enforce_layers), masks.enforcer_masks.size()));
    // Layer 0 has no layer below to compare with. The result already has its full length here,
    // with empty entries.
    if (overhang_layers <= 1)
        return out;
    const PrintConfig& print_config = object.print()->config();
    tbb::parallel_for(size_t(1), overhang_layers, [&](size_t index) {
        const Layer& current = *object.layers()[index];
        const Layer& below = *object.layers()[index - 1];
        Polygons overhang;
        // Holds the unwidened difference before blockers and bridges cut it; the flag tells a
        // computed empty result from one not computed yet.
        Polygons raw;
        bool raw_known = false;
        const bool enforced_layer = int64_t(index) < enforce_layers;
        if (support_auto || enforced_layer) {
            float widening = 0;
            if (enforced_layer) {
                widening = 0;
            } else if (threshold_auto) {
                // Half the mean outer wall width of the lower layer: widths of 0.4 and 0.5 mm give
                // 0.225 mm. With no regions the widening stays 0.
                double sum = 0;
                for (const RegionLayer* region : below.layer_regions)
                    sum += double(int64_t(tree_outer_wall_width(*region)));
                if (!below.layer_regions.empty())
                    widening = float(0.5 * sum / double(below.layer_regions.size()));
            } else {
                widening = float(below.height / tan_threshold / 1e-6);
            }
            if (widening != 0) {
                overhang = clip_diff(
                    current.sliced_polygons,
                    offset_polygons(below.sliced_polygons, widening, JoinType::Miter, 3.0));
            } else {
                overhang = clip_diff(current.sliced_polygons, below.sliced_polygons);
                raw = overhang;
                raw_known = true;
            }
            // Layers inside the enforced count ignore blockers; elsewhere a blocker also clears
            // 0.2 mm around itself.
            if (!enforced_layer && index < masks.blocker_masks.size() &&
                !masks.blocker_masks[index].empty())
                overhang = clip_diff(overhang,
                                     offset_polygons(clip_union(masks.blocker_masks[index]),
                                                     200000.f, JoinType::Miter, 3.0),
                                     SafetyOffset::Yes);
            if (config.bridge_no_support.value)
                for (const RegionLayer* region : current.layer_regions)
                    subtract_bridges_from_overhangs(print_config, below, *region,
                                                    float(int64_t(tree_outer_wall_width(*region))),
                                                    overhang);
        }
        if (index < masks.enforcer_masks.size() && !masks.enforcer_masks[index].empty()) {
            const Polygons base =
                raw_known ? raw : clip_diff(current.sliced_polygons, below.sliced_polygons);
            Polygons enforced = clip_intersect(base, masks.enforcer_masks[index]);
            if (!enforced.empty()) {
                // Growing by the tip diameter can reach back over the lower layer, so the part
                // that layer holds is cut off again.
                enforced = clip_diff(
                    offset_polygons(clip_union_expolygons(enforced, ops::FillRule::NonZero),
                                    enforcer_offset, JoinType::Miter, 3.0),
                    below.sliced_polygons);
                overhang = overhang.empty() ? std::move(enforced) : clip_union(overhang, enforced);
            }
        }
        out[index + raft_count] = std::move(overhang);
        // An exception thrown here leaves through parallel_for, which cancels the remaining layers
        // and rethrows it to the caller.
        cancel();
    });
    return out;
}

} // namespace Plyvex
