/*
 * Supplies the lightning infill of one layer from trees that an installed factory builds for the
 * whole object. The factory sits in an atomic pointer and must be set before
 * build_lightning_generator is called. Each Filler then reads its layer from a generator it does
 * not own, and chains or joins the clipped branches.
 */
#include "engine/fill/FillLightning.hpp"

#include "engine/geometry/Tolerances.hpp"
#include "engine/geometry/order/OrderingOperations.hpp"
#include "engine/utils/Exception.hpp"

#include <atomic>
#include <iterator>

namespace Plyvex {

namespace {

std::atomic<FillLightning::GeneratorFactory> installed_factory{nullptr};

} // namespace

void FillLightning::set_generator_factory(GeneratorFactory factory) {
    installed_factory.store(factory);
}

std::unique_ptr<FillLightning::TreeBuilder>
build_lightning_generator(const PrintObject& object, const std::function<void()>& cancel) {
    // Loaded once, so the test and the call use the same pointer even if another thread replaces
    // it.
    const FillLightning::GeneratorFactory factory = installed_factory.load();
    if (!factory)
        throw RuntimeError("The lightning infill generator is not available");
    return factory(object, cancel);
}

void FillLightning::Filler::fill_region(const InfillParams& params, unsigned int,
                                        const FillDirection&, ExPolygon region, Polylines& out) {
    if (!generator || layer_id >= generator->layer_count())
        return;
    const LayerTrees& trees = generator->trees_for_layer(size_t(layer_id));
    Polygons limit;
    limit.reserve(region.holes.size() + 1);
    limit.push_back(region.contour);
    limit.insert(limit.end(), region.holes.begin(), region.holes.end());
    // The reach is half a line less the overlap: 0.4 mm spacing with 0.1 mm overlap gives 0.1 mm.
    Polylines lines =
        trees.layer_polylines(limit, int32_t((spacing * 0.5 - overlap) / mm_per_unit));
    if (params.joins_disabled() || lines.size() < 2) {
        Polylines ordered = order_polylines_by_chaining(std::move(lines));
        out.insert(out.end(), std::make_move_iterator(ordered.begin()),
                   std::make_move_iterator(ordered.end()));
        return;
    }
    join_infill_ends(std::move(lines), region, out, spacing, params);
}

} // namespace Plyvex
