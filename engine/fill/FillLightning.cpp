#include "engine/fill/FillLightning.hpp"

#include "engine/utils/Exception.hpp"

#include <atomic>

namespace Plyvex {

namespace {

std::atomic<FillLightning::GeneratorFactory> installed_factory{nullptr};

} // namespace

void FillLightning::set_generator_factory(GeneratorFactory factory) {
    installed_factory.store(factory);
}

std::unique_ptr<FillLightning::TreeBuilder>
build_lightning_generator(const PrintObject& object, const std::function<void()>& cancel) {
    const FillLightning::GeneratorFactory factory = installed_factory.load();
    if (!factory)
        throw RuntimeError("The lightning infill generator is not available");
    return factory(object, cancel);
}

void FillLightning::Filler::fill_region(const InfillParams&, unsigned int, const FillDirection&,
                                        ExPolygon, Polylines&) {
    throw_pattern_not_built("lightning");
}

} // namespace Plyvex
