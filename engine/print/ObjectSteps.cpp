// The object steps the print runs: walls, infill preparation, infill,
// ironing, curled extrusions, lift overhangs and path simplification. Each
// starts its step (returning when it is done), reports progress, runs its
// per-layer work and finishes the step.

#include "engine/geometry/ops/BooleanFamilies.hpp"
#include "engine/geometry/ops/OffsetFamilies.hpp"
#include "engine/print/BridgeOverInfill.hpp"
#include "engine/print/CurledExtrusions.hpp"
#include "engine/print/InfillClosings.hpp"
#include "engine/print/Layer.hpp"
#include "engine/print/LayerPassLoop.hpp"
#include "engine/print/ObjectLayerPasses.hpp"
#include "engine/print/ObjectPassInputs.hpp"
#include "engine/print/ObjectStageWatch.hpp"
#include "engine/print/ObjectStepStages.hpp"
#include "engine/print/Print.hpp"
#include "engine/print/PrintObject.hpp"
#include "engine/print/PrintRegion.hpp"
#include "engine/print/SameSurfaces.hpp"
#include "engine/print/SharedLayerResults.hpp"
#include "engine/print/SupportLayersWanted.hpp"
#include "engine/print/SupportSpotsParams.hpp"
#include "engine/print/WrittenLayerRelease.hpp"
#include "engine/slicing/Flow.hpp"
#include "engine/slicing/LineRole.hpp"
#include "engine/utils/LogLine.hpp"
#include "engine/utils/TranslateText.hpp"

#include <algorithm>

namespace Plyvex {
namespace {

// Restores every layer's untyped slices, testing cancellation after each.
void restore_untyped_slices(PrintObject& object) {
    for (Layer* layer : object.layers()) {
        layer->restore_raw_region_slices();
        object.raise_if_canceled();
    }
}

// Groups of layers that classify their external surfaces alike: equal fill
// surfaces of the same region at the same height and both first or not (so
// with the same flows).
std::vector<size_t> equal_external_leaders(const LayerPtrs& layers, size_t region) {
    std::vector<size_t> leader(layers.size());
    for (size_t i = 0; i < layers.size(); ++i) {
        const auto same_as_previous = [&] {
            const Layer& layer = *layers[i];
            const Layer& previous = *layers[i - 1];
            const RegionLayer& lm = *layer.layer_regions[region];
            const RegionLayer& below = *previous.layer_regions[region];
            return (layer.layer_id == 0) == (previous.layer_id == 0) &&
                   &lm.region() == &below.region() && layer.height == previous.height &&
                   same_surfaces(lm.fill_surfaces.surfaces, below.fill_surfaces.surfaces);
        };
        // Each run of equal layers is led by its first one, so equal layers 3, 4 and 5 all get 3.
        // A layer is compared with the one before it alone: an equal layer that returns after a
        // different one opens a new run.
        leader[i] = i > 0 && same_as_previous() ? leader[i - 1] : i;
    }
    return leader;
}

} // namespace

void PrintObject::raise_if_canceled() const {
    owning_print().raise_if_canceled();
}

// slice() is called on every entry, before this step's own check, since the walls need the slices.
// A cancel anywhere below throws past mark_step_done, so the step is not recorded as finished; the
// other steps here follow the same pattern.
void PrintObject::make_perimeters() {
    slice();
    if (!mark_step_started(PrintObjectStep::Walls))
        return;
    owning_print().report_status(15, translate_text("Generating walls"));
    LogLine() << "Generating walls...";
    if (m_typed_slices) {
        restore_untyped_slices(*this);
        // Cleared after the whole loop: a cancel thrown halfway leaves the flag set, so the next
        // run restores the layers again.
        m_typed_slices = false;
    }
    LogLine() << "Generating perimeters in parallel - start";
    run_layer_pass(*this, LayerPass::BuildPerimeters);
    LogLine() << "Generating perimeters in parallel - end";
    raise_if_canceled();
    notify_object_stage(*this, ObjectStage::Walls);
    // A print processed once never remakes its walls, and without support layers nothing reads
    // the untyped copies of the slices but the export, of the first layer only.
    if (owning_print().processed_once() && !makes_support_layers(*this))
        for (size_t i = 1; i < m_layers.size(); ++i)
            release_wall_restart_slices(*m_layers[i]);
    mark_step_done(PrintObjectStep::Walls);
}

// The calls below build on one another, so their order matters: surfaces are detected and adjusted
// before the shells are discovered, external surfaces are processed before sparse infill is
// trimmed, and bridging and combining come last. Moving a call changes what the later ones start
// from.
void PrintObject::prepare_infill() {
    if (!mark_step_started(PrintObjectStep::PrepareInfill))
        return;
    owning_print().report_status(25, translate_text("Generating infill regions"));
    // Puts the untyped slices back before the detection, so a repeated run does not start from
    // types assigned earlier.
    if (m_typed_slices)
        restore_untyped_slices(*this);
    detect_solid_surfaces();
    raise_if_canceled();
    LogLine() << "Preparing fill surfaces...";
    for (Layer* layer : m_layers)
        for (RegionLayer* region : layer->layer_regions) {
            region->adjust_fill_surface_types();
            raise_if_canceled();
        }
    notify_object_stage(*this, ObjectStage::InfillRaw);
    // Kept from the vertical shells for the bridge candidates.
    InfillClosings closings(m_layers.size());
    // Collects into `closings` what bridge_over_infill takes further down, so the vertical shells
    // have to run before the bridges.
    discover_vertical_shells(closings);
    raise_if_canceled();
    discover_horizontal_shells();
    raise_if_canceled();
    process_external_surfaces();
    raise_if_canceled();
    notify_object_stage(*this, ObjectStage::InfillExternal);
    trim_sparse_infill();
    raise_if_canceled();
    notify_object_stage(*this, ObjectStage::InfillClip);
    BridgeInfillStages bridge_stages;
    bridge_stages.octrees = object_step_stages().fill_octrees;
    if (const auto& lines = object_step_stages().sparse_fill_lines)
        bridge_stages.sparse_lines = [lines, this](const Layer& layer) {
            return lines(layer, *this);
        };
    // Lets the bridge step regrow the lightning generator from the surfaces as they are then.
    // generate_infill sets it again later, once bridging and combining are through.
    if (const auto& build = object_step_stages().lightning_generator)
        bridge_stages.rebuild_lightning = [build](PrintObject& object) {
            object.set_lightning_generator(
                build(object, [&object] { object.raise_if_canceled(); }));
        };
    bridge_over_infill(bridge_stages, closings);
    raise_if_canceled();
    notify_object_stage(*this, ObjectStage::InfillBridge);
    apply_infill_combination();
    raise_if_canceled();
    notify_object_stage(*this, ObjectStage::InfillCombine);
    mark_step_done(PrintObjectStep::PrepareInfill);
}

void PrintObject::process_external_surfaces() {
    LogLine() << "Processing external surfaces...";
    for (size_t region = 0; region < printing_region_count(*this); ++region) {
        LogLine() << "Processing external surfaces for region " << region << " in parallel - start";
        // The groups are worked out before the parallel pass because they compare unclassified
        // fill surfaces; during the pass that comparison would read data being rewritten.
        SharedLayerResults<Surfaces> classified(equal_external_leaders(m_layers, region));
        parallel_for_layers_checked(
            m_layers.size(), [this] { raise_if_canceled(); },
            [&](size_t i) {
                RegionLayer& lm = *m_layers[i]->layer_regions[region];
                // The lambda classifies this layer in place and moves the surfaces out as its
                // result. The assignment puts them back, so a layer whose lambda runs has no valid
                // fill surfaces in between.
                lm.fill_surfaces.surfaces = classified.of(i, [&lm] {
                    lm.classify_external_surfaces();
                    return std::move(lm.fill_surfaces.surfaces);
                });
            });
        LogLine() << "Processing external surfaces for region " << region << " in parallel - end";
    }
}

// Calls prepare_infill on every entry, relying on it to return early when its step is done. The
// lightning generator is then set anew or reset to null, so one left from the bridge stage or an
// earlier run is not used for the fill.
void PrintObject::generate_infill() {
    prepare_infill();
    if (!mark_step_started(PrintObjectStep::Infill))
        return;
    owning_print().report_status(35, translate_text("Generating infill toolpath"));
    // Grown from the final fill surfaces, read by every layer's fill.
    if (prints_lightning_infill(*this))
        set_lightning_generator(
            required_stage(object_step_stages().lightning_generator,
                           "lightning infill generator")(*this, [this] { raise_if_canceled(); }));
    else
        set_lightning_generator(nullptr);
    LogLine() << "Filling layers in parallel - start";
    run_layer_pass(*this, LayerPass::BuildFills);
    raise_if_canceled();
    LogLine() << "Filling layers in parallel - end";
    notify_object_stage(*this, ObjectStage::Infill);
    mark_step_done(PrintObjectStep::Infill);
}

void PrintObject::ironing() {
    if (!mark_step_started(PrintObjectStep::Ironing))
        return;
    LogLine() << "Ironing in parallel - start";
    run_layer_pass(*this, LayerPass::GenerateIroning);
    raise_if_canceled();
    LogLine() << "Ironing in parallel - end";
    mark_step_done(PrintObjectStep::Ironing);
}

void PrintObject::estimate_curled_extrusions() {
    if (!mark_step_started(PrintObjectStep::CurledExtrusions))
        return;
    const Print& print = owning_print();
    // Looks at the regions of the whole print, not of this object alone: one region with overhang
    // speed enabled is enough to run the estimate here.
    const bool wanted =
        std::any_of(print.regions().begin(), print.regions().end(), [](const PrintRegion* region) {
            return region->config().enable_overhang_speed.value;
        });
    // When no region asks for it the estimate is skipped, yet the stage is still announced and the
    // step marked done.
    if (wanted) {
        // Filament types and inner wall acceleration come from the print, the latter from its
        // default object settings, while raft and brim values are this object's own.
        const SupportSpotsParams params(
            print.config().filament_type.values,
            float(print.default_object_config().inner_wall_acceleration.value),
            m_config.raft_layers.value, int32_t(m_config.brim_type.value),
            float(m_config.brim_width.value));
        SupportSpotsGenerator::estimate_curled_extrusions(m_layers, params);
        raise_if_canceled();
    }
    notify_object_stage(*this, ObjectStage::CurledExtrusions);
    mark_step_done(PrintObjectStep::CurledExtrusions);
}

void PrintObject::detect_overhangs_for_lift() {
    if (!mark_step_started(PrintObjectStep::DetectOverhangsForLift))
        return;
    const Print& print = owning_print();
    const std::vector<double>& nozzles = print.config().nozzle_diameter.values;
    const double nozzle = nozzles.empty() ? 0. : nozzles.front();
    // A percentage is taken of the first nozzle's diameter: 105 % of 0.4 mm gives 0.42 mm. Without
    // nozzle values the diameter is 0, so a percentage gives 0 too and the default width below
    // takes over.
    double line_width = m_config.line_width.percent ? nozzle * m_config.line_width.value / 100.
                                                    : m_config.line_width.value;
    // 0 stands for the default width here as everywhere else: taken as 0 mm it
    // leaves no overlap, and the rounding slivers along every layer's outline
    // became overhangs that travels lifted over.
    if (line_width == 0)
        line_width = double(
            Flow::default_extrusion_width(opt_key_to_flow_role("line_width"), float(nozzle)));
    // With a width of 0.42 mm a layer may reach 0.126 mm past the one below before it counts as
    // hanging.
    const float min_overlap = float(line_width * double(0.3f));
    // At least 1, because the loop reads the layer at `first + k - 1` as the lower one.
    const size_t first = size_t(m_slicing_params.raft_base_layer_count +
                                m_slicing_params.raft_interface_layer_count) +
                         1;
    const size_t last = m_layers.size();
    print.report_status(71, translate_text("Detect overhangs for auto-lift"));
    // Layers before `first` are not visited by the loop below, so this clearing is what removes
    // areas an earlier run left on them.
    if (m_shared_object == nullptr)
        for (Layer* layer : m_layers)
            layer->overhang_polygons.clear();
    if (first < last) {
        // Lengths go from mm to units of 1e-6 mm: for a width of 0.42 mm `grow` is about 126000
        // and `open` about 42000.
        const float grow = float(double(min_overlap) / 1e-6);
        const float open = float(0.1f * float(line_width / 1e-6));
        // An iteration writes the overhang fields of its own layer and reads sliced_polygons,
        // which no iteration changes, so the order in which layers run makes no difference.
        parallel_for_layers(last - first, 1, [&](size_t k) {
            Layer& layer = *m_layers[first + k];
            const Layer& lower = *m_layers[first + k - 1];
            // A layer sliced just like the one below lies inside that layer
            // grown, so nothing of it hangs (prismatic parts, most layers).
            if (layer.sliced_polygons == lower.sliced_polygons) {
                layer.overhang_polygons.clear();
                layer.overhang_bbox = extents_of_expolygons(layer.overhang_polygons);
                return;
            }
            const Polygons supported = offset_polygons(lower.sliced_polygons, grow);
            const ExPolygons hanging = clip_diff_expolygons(layer.sliced_polygons, supported);
            // Shrinking and growing back drops strips narrower than twice `open`, about 0.084 mm
            // for a width of 0.42 mm, while wider overhangs keep roughly their shape.
            layer.overhang_polygons = clip_union_expolygons(shrink_then_grow(hanging, open, open),
                                                            ops::FillRule::NonZero);
            layer.overhang_bbox = extents_of_expolygons(layer.overhang_polygons);
        });
    }
    mark_step_done(PrintObjectStep::DetectOverhangsForLift);
}

void PrintObject::simplify_extrusion_paths() {
    struct SubStep {
        PrintObjectStep step;
        LayerPass pass;
        const char* start;
        const char* end;
    };
    static constexpr SubStep sub_steps[] = {
        {PrintObjectStep::SimplifyWallPaths, LayerPass::SimplifyWallPaths,
         "Simplify extrusion path of object in parallel - start",
         "Simplify wall extrusion path of object in parallel - end"},
        {PrintObjectStep::SimplifyInfillPaths, LayerPass::SimplifyInfillPaths,
         "Simplify infill extrusion path of object in parallel - start",
         "Simplify infill extrusion path of object in parallel - end"},
        {PrintObjectStep::SimplifySupportPaths, LayerPass::SimplifySupportPaths,
         "Simplify extrusion path of support in parallel - start",
         "Simplify extrusion path of support in parallel - end"},
    };
    for (const SubStep& sub : sub_steps) {
        // Goes on to the next row instead of returning, since each row has a step of its own: the
        // walls may be done while the infill paths still have to be simplified.
        if (!mark_step_started(sub.step))
            continue;
        owning_print().report_status(75, translate_text("Optimizing toolpath"));
        LogLine() << sub.start;
        run_layer_pass(*this, sub.pass);
        raise_if_canceled();
        LogLine() << sub.end;
        mark_step_done(sub.step);
    }
}

} // namespace Plyvex
