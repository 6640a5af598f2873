/*
 * Replaces four callbacks in the object step stages, so that the print steps can reach the infill
 * code through them. The callbacks capture nothing and read octrees, offset and generator from the
 * object they are called with.
 */
#include "engine/fill/FillStages.hpp"

#include "engine/print/Layer.hpp"
#include "engine/print/ObjectStepStages.hpp"
#include "engine/print/PrintObject.hpp"

namespace Plyvex {

void install_fill_stages() {
    // Works on a copy of the current stages, so callbacks set for other steps are carried over
    // when it is put back.
    ObjectStepStages stages = object_step_stages();
    stages.layer_fills = [](Layer& layer, const PrintObject& object) {
        layer.build_fills(object.adaptive_fill_octree(), object.support_fill_octree(),
                          object.center_offset(), object.lightning_generator());
    };
    stages.layer_ironing = [](Layer& layer) { layer.generate_ironing(); };
    stages.sparse_fill_lines = [](const Layer& layer, const PrintObject& object) {
        return layer.sparse_fill_polylines(object.adaptive_fill_octree(),
                                           object.support_fill_octree(),
                                           object.lightning_generator(), object.center_offset());
    };
    stages.fill_octrees = [](const PrintObject& object, const BridgeBottoms& bottoms) {
        return object.prepare_adaptive_infill_data(bottoms);
    };
    set_object_step_stages(std::move(stages));
}

} // namespace Plyvex
