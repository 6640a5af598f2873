// The driver of the layer-based tree support: the stages in their fixed
// order, with one node arena for the whole run.

#include "engine/print/Print.hpp"
#include "engine/print/PrintObject.hpp"
#include "engine/support/tree/TreeSupportData.hpp"
#include "engine/support/tree/TreeSupportDrawing.hpp"
#include "engine/support/tree/TreeSupportGenerator.hpp"
#include "engine/support/tree/TreeSupportNodeArena.hpp"
#include "engine/support/tree/TreeSupportStageTimes.hpp"
#include "engine/utils/LogLine.hpp"
#include "engine/utils/TranslateText.hpp"

#include <chrono>

namespace Plyvex {

void TreeSupportGenerator::generate() {
    if (!object_config->enable_support.value || !support_type_is_tree(support_type))
        return;
    const Print& print = *object->print();
    TreeSupportStageTimes& times = TreeSupportStageTimes::instance();
    // Every node of the run lives until the arena goes, exceptions included.
    TreeSupportNodeArena arena;
    TreeSupportNodeLists contact_nodes(object->layers().size());
    const auto run_start = std::chrono::steady_clock::now();
    auto stage_start = run_start;
    const auto stage_done = [&](TreeSupportStage stage) {
        times.set(stage, elapsed_ms_since(stage_start));
        stage_start = std::chrono::steady_clock::now();
    };

    print.report_status(55, translate_text("Support: detect overhangs"));
    detect_overhangs(false);
    stage_done(TreeSupportStage::Overhangs);
    if (!has_overhangs)
        return;

    ts_data = object->tree_support_data();
    ts_data->is_slim = is_slim;

    print.report_status(56, translate_text("Support: generate contact points"));
    generate_contact_points(contact_nodes, arena);
    stage_done(TreeSupportStage::ContactNodes);

    print.report_status(60, translate_text("Support: propagate branches"));
    drop_nodes(contact_nodes, arena);
    stage_done(TreeSupportStage::DropDownNodes);
    // Only the growth reads which nodes merged into which.
    arena.release_merged();
    // The drawing asks only for collision areas.
    ts_data->release_avoidance();

    smooth_nodes(contact_nodes);
    settle_node_heights(contact_nodes, arena);

    print.report_status(65, translate_text("Support: draw polygons"));
    draw_circles(contact_nodes, arena);
    // The areas are drawn: the nodes left, made on layers not drawn, go
    // before holding the areas from below needs its own.
    contact_nodes = TreeSupportNodeLists();
    arena.release();
    hold_from_below();
    remove_empty_support_layers(*object);
    stage_done(TreeSupportStage::DrawCircles);

    print.report_status(69, translate_text("Support: generate toolpath"));
    generate_toolpaths();
    stage_done(TreeSupportStage::Toolpaths);
    // The export needs none of the collision areas or the branch graph, and
    // the next generation's overhang detection would drop them anyway.
    ts_data.reset();
    object->drop_tree_support_data();
    times.set(TreeSupportStage::Total, elapsed_ms_since(run_start));
    LogLine(scrivo::Level::info) << "tree support time " << times.text();
}

} // namespace Plyvex
