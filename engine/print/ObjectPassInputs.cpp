/*
 * Looks up an object's owning print and answers region questions from its first layer alone, so
 * index r is meaningful elsewhere just as long as other layers list their regions in that same
 * order.
 */
#include "engine/print/ObjectPassInputs.hpp"

#include "engine/print/Layer.hpp"
#include "engine/print/Print.hpp"
#include "engine/print/PrintRegion.hpp"
#include "engine/utils/Exception.hpp"

namespace Plyvex {

const Print& owning_print_of(const PrintObject& object) {
    const Print* print = object.print();
    if (!print)
        throw RuntimeError("The print object belongs to no print");
    return *print;
}

size_t printing_region_count(const PrintObject& object) {
    return object.layers().empty() ? 0 : object.layers().front()->layer_regions.size();
}

const PrintRegion& printing_region(const PrintObject& object, size_t index) {
    return object.layers().front()->layer_regions[index]->region();
}

bool prints_lightning_infill(const PrintObject& object) {
    // Without layers the count is 0, so the loop body is skipped and front() is not called on an
    // empty list.
    for (size_t r = 0; r < printing_region_count(object); ++r) {
        const PrintRegionConfig& c = printing_region(object, r).config();
        if (c.sparse_infill_density.value > 0 && c.sparse_infill_pattern.value == ipLightning)
            return true;
    }
    return false;
}

} // namespace Plyvex
