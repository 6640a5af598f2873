// Installs the layer-based tree support into the print objects' support step.

#include "engine/support/tree/TreeSupportInstall.hpp"

#include "engine/print/ObjectStepStages.hpp"
#include "engine/print/PrintObject.hpp"
#include "engine/support/tree/TreeSupportData.hpp"
#include "engine/support/tree/TreeSupportGenerator.hpp"

#include <mutex>

namespace Plyvex {

void install_tree_support() {
    static std::once_flag installed;
    std::call_once(installed, [] {
        install_tree_support_data();
        ObjectStepStages stages = object_step_stages();
        stages.tree_support = [](PrintObject& object) {
            TreeSupportGenerator generator(object, object.slicing_parameters());
            generator.generate();
        };
        stages.support_necessity = [](PrintObject& object) {
            // Only floating islands count as tails here: following them
            // upwards would not change the verdict, and neither would the
            // serial clustering and masking that shape the support areas.
            TreeSupportGenerator generator(object, object.slicing_parameters());
            generator.support_type = stTreeAuto;
            generator.detect_layer_overhangs();
            SupportNecessityFindings found;
            found.floating_regions = generator.has_sharp_tails;
            found.cantilever = generator.has_cantilever;
            found.max_cantilever_dist = generator.max_cantilever_dist;
            return found;
        };
        set_object_step_stages(std::move(stages));
    });
}

} // namespace Plyvex
