/*
 * Connects the engine's stages to their implementations, so that code which only knows the hooks
 * can reach walls, supports, fills, purge towers, seams and the conflict check. Everything happens
 * in one function that may be called repeatedly; the registrations are in place once it has
 * returned.
 */
#include "engine/gcode/EngineStages.hpp"

#include "engine/fill/FillLightning.hpp"
#include "engine/fill/FillStages.hpp"
#include "engine/fill/LightningGenerator.hpp"
#include "engine/gcode/GCodeComposer.hpp"
#include "engine/gcode/GCodeProcessor.hpp"
#include "engine/gcode/ToolpathConflictDetector.hpp"
#include "engine/multimaterial/PaintedColourSegmentation.hpp"
#include "engine/multimaterial/PurgeTowerInstall.hpp"
#include "engine/multimaterial/ToolPlanConstruction.hpp"
#include "engine/print/ObjectStepStages.hpp"
#include "engine/print/PathConflictCheck.hpp"
#include "engine/print/Print.hpp"
#include "engine/seam/PreparedSeamModel.hpp"
#include "engine/support/layered/PrintObjectSupportMaterial.hpp"
#include "engine/support/organic/OrganicTreeSupport.hpp"
#include "engine/support/tree/TreeSupportInstall.hpp"
#include "engine/walls/PerimeterGenerator.hpp"

#include <mutex>

namespace Plyvex {

void install_engine_stages() {
    static std::once_flag installed;
    // Simultaneous callers wait here until the first has finished. If an install step throws, the
    // flag stays unset and the next call runs the whole list again.
    std::call_once(installed, [] {
        install_wall_generator();
        install_gcode_export();
        install_layered_support();
        install_fill_stages();
        install_tree_support();
        install_organic_tree_support();
        install_tool_plan_construction();
        install_painted_colour_segmentation();
        install_purge_towers(
            [](TowerTag tag) {
                // Indexed by the value of TowerTag, so the entries must keep the order of its
                // enumerators, and a new one needs its entry here.
                static constexpr ReservedTag reserved[] = {
                    ReservedTag::Role, ReservedTag::Height, ReservedTag::Width,
                    ReservedTag::WipeTowerStart, ReservedTag::WipeTowerEnd};
                // The text is looked up at each call, not stored at installation.
                return GCodeProcessor::tag_text(reserved[size_t(tag)]);
            },
            // The tower's tags are those of the print's G-code, as the export sets them.
            [](const Print& print) { GCodeProcessor::vendor_dialect = print.is_vendor_printer(); });
        install_path_conflict_check(ToolpathConflictDetector::find_conflict_between_objects);
        FillLightning::set_generator_factory(&FillLightning::make_generator);
        // Works on a copy of the current stages and writes it back, so that setting these two
        // members keeps the others as they were.
        ObjectStepStages stages = object_step_stages();
        stages.lightning_generator = [](const PrintObject& object,
                                        const std::function<void()>& cancel) {
            // Handed out as shared and const: its holders keep the generator alive together and
            // cannot change it through this pointer.
            return std::shared_ptr<const FillLightning::TreeBuilder>(
                build_lightning_generator(object, cancel));
        };
        stages.seam_model = prepare_seam_model;
        set_object_step_stages(std::move(stages));
    });
}

} // namespace Plyvex
