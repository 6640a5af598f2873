/*
 * Reduces the points of support paths in place, visiting them through the nested collections. The
 * print's settings, reached through the layer's object, choose one of two ways for the whole
 * collection: arc fitting or plain simplification.
 */
#include "engine/print/SupportLayer.hpp"

#include "engine/geometry/Tolerances.hpp"
#include "engine/print/Print.hpp"
#include "engine/slicing/ExtrusionPathVisitor.hpp"
#include "engine/utils/Exception.hpp"

namespace Plyvex {

void simplify_support_entity_collection(const SupportLayer& layer,
                                        ExtrusionEntityCollection& collection) {
    if (!layer.object || !layer.object->print())
        throw RuntimeError("The support layer belongs to no printed object");
    const PrintConfig& config = layer.object->print()->config();
    // Spiral mode overrides arc fitting, so such prints take the plain branch, where the
    // configured resolution is converted from mm to scaled units.
    const bool fit_arcs = config.enable_arc_fitting.value && !config.spiral_mode.value;
    visit_extrusion_paths(
        collection,
        [&](ExtrusionPath& path, bool) {
            if (fit_arcs)
                path.simplify_with_arcs(100000.);
            else
                path.simplify(config.resolution.value / mm_per_unit);
        },
        "Invalid extrusion entity supplied to simplify_support_entity_collection()");
}

} // namespace Plyvex
