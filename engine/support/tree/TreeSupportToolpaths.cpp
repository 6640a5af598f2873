// The extrusions of the layer-based tree support: the raft, then every
// support layer's area groups as walls, infill and interface fills, and the
// lightning lines of the base.

#include "engine/fill/Fill.hpp"
#include "engine/fill/FillLightning.hpp"
#include "engine/fill/InfillParams.hpp"
#include "engine/fill/LightningGenerator.hpp"
#include "engine/fill/PolylinePaths.hpp"
#include "engine/geometry/ops/OffsetFamilies.hpp"
#include "engine/geometry/order/OrderingOperations.hpp"
#include "engine/print/FirstLayerFootprint.hpp"
#include "engine/print/Print.hpp"
#include "engine/print/PrintObject.hpp"
#include "engine/print/SupportLayer.hpp"
#include "engine/slicing/ExtrusionEntitiesFromLines.hpp"
#include "engine/slicing/ExtrusionEntityCollection.hpp"
#include "engine/slicing/ExtrusionOrdering.hpp"
#include "engine/support/tree/TreeSupportAreaFilling.hpp"
#include "engine/support/tree/TreeSupportGenerator.hpp"
#include "engine/utils/TranslateText.hpp"

#include <boost/format.hpp>
#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <numbers>

namespace Plyvex {
namespace {

// Turns the planned areas of the support layers into extrusions. One pass on the calling thread
// works out the flows and densities and prints the raft layers; the layers above the raft are then
// filled in parallel. The flows stored on the generator and the prepared fillers must be complete
// before the parallel part starts, since its tasks read them without a lock. Within a layer the
// area groups come first, then the lightning lines, and last a reordering of the whole list.
constexpr uint64_t loops_until_used_up = uint64_t(-1);

double radians(double degrees) {
    return degrees * std::numbers::pi / 180.;
}

// Converts millimetres to coordinate units of 1e-6 mm, cutting off the fraction. A float holds
// whole numbers exactly up to 16777216, about 16.8 mm here; longer lengths are rounded.
float scaled(double mm) {
    return float(int64_t(mm / 1e-6));
}

} // namespace

// Values worked out once per run and passed as const to the layer tasks. The two fillers are
// prototypes: a task clones them before setting a spacing, an angle or a layer number.
struct TreeToolpathInputs {
    float nozzle = 0;
    float toolpath_width = 0;
    uint64_t wall_count = 0;
    float top_density = 0;
    float bottom_density = 0;
    std::unique_ptr<Fill> interface_filler;
    std::unique_ptr<Fill> first_roof_filler;
    BoundingBox box{Point(-1000000, -1000000), Point(1000000, 1000000)};
};

// The filament setting counts from 1, so 2 reads index 1, and 0 is raised to 1 and reads index 0.
// An index past the end falls back to the first nozzle, and an empty list gives 0.
float TreeSupportGenerator::support_nozzle() const {
    const std::vector<double>& nozzles = object->print()->config().nozzle_diameter.values;
    const size_t filament = size_t(std::max(object_config->support_filament.value, 1) - 1);
    return nozzles.empty() ? 0.f
                           : float(filament < nozzles.size() ? nozzles[filament] : nozzles.front());
}

// A width that is not positive means none was set, so the default for the support nozzle is used.
double TreeSupportGenerator::toolpath_width() const {
    return support_extrusion_width > 0
               ? support_extrusion_width
               : double(Flow::default_extrusion_width(FlowRole::SupportBase, support_nozzle()));
}

// Does nothing without support layers. Otherwise the flows are set first, because both the raft
// and the layer tasks draw with them.
void TreeSupportGenerator::generate_toolpaths() {
    PrintObject& obj = *object;
    const Print& print = *obj.print();
    const PrintObjectConfig& config = *object_config;
    const SupportLayerPtrs& support_layers = obj.support_layers();
    if (support_layers.empty())
        return;

    TreeToolpathInputs in;
    in.nozzle = support_nozzle();
    in.toolpath_width = float(toolpath_width());
    in.wall_count = uint64_t(std::max(config.tree_support_wall_count.value, 0));
    // This flow is for the object's nominal layer height; a support layer of another height makes
    // its own in layer_toolpaths.
    interface_flow =
        PrintObject::make_support_interface_flow(obj, float(slicing_params.layer_height));
    bottom_interface_flow = interface_flow;
    first_layer_flow = Plyvex::first_layer_flow(print);
    const float s = interface_flow.spacing();
    // Density is the share of the line pitch that the line covers: a spacing of 0.4 with a gap of
    // 0.4 gives 0.5, and a gap of 0 gives a solid 1.
    in.top_density = std::min(1.f, s / (s + float(config.support_interface_spacing.value)));
    const float bottom = bottom_interface_flow.spacing();
    in.bottom_density =
        std::min(1.f, bottom / (bottom + float(config.support_bottom_interface_spacing.value)));

    // The first-layer outline: the object's islands and the tree's areas.
    ExPolygons first = obj.layers().empty() ? ExPolygons{} : obj.layers().front()->sliced_polygons;
    // Index raft_layers is the first layer above the raft, or layer 0 when there is no raft. Its
    // areas join the outline so that the raft also reaches under the tree.
    if (raft_layers < support_layers.size()) {
        const SupportLayer& l = *support_layers[raft_layers];
        for (const ExPolygons* areas : {&l.floor_areas, &l.roof_areas, &l.base_areas})
            first.insert(first.end(), areas->begin(), areas->end());
    }
    ExPolygons outline =
        offset_to_expolygons(first, scaled(config.raft_first_layer_expansion.value));

    if (raft_layers > 0 && !outline.empty()) {
        const Flow flow0 = first_layer_flow;
        // With no base layers the raft consists of interface layers alone, so its outline takes
        // the interface role as well.
        const ExtrusionRole outline_role = slicing_params.raft_base_layer_count == 0
                                               ? ExtrusionRole::SupportInterface
                                               : ExtrusionRole::Support;
        Polygons loops;
        // Holes are traced like contours, so the raft gets an edge around its openings too.
        for (const ExPolygon& area : outline) {
            loops.push_back(area.contour);
            loops.insert(loops.end(), area.holes.begin(), area.holes.end());
        }
        extrusion_entities_append_loops(support_layers[0]->support_fills.entities, std::move(loops),
                                        outline_role, flow0.mm3_per_mm(), flow0.width(),
                                        flow0.height());
        // The loops run along the outline itself. Half a line spacing is taken off before filling,
        // to make room for the inner half of that line.
        outline = offset_to_expolygons(outline, -scaled(flow0.spacing()) / 2);
        // Raft layers above the first are drawn 1 mm further in. A part of the outline narrower
        // than 2 mm disappears from them.
        const ExPolygons smaller = offset_to_expolygons(outline, -1000000.f);
        for (size_t j = 0; j < raft_layers && j < support_layers.size(); ++j) {
            SupportLayer& layer = *support_layers[j];
            // The base layers lie at the bottom: with 3 raft layers of which 2 are base, layers 0
            // and 1 are base and layer 2 is interface.
            const bool base = j < slicing_params.raft_base_layer_count;
            const float height = float(layer.height);
            const Flow flow =
                base && j == 0 ? flow0
                               : Flow(in.toolpath_width, height,
                                      Flow::spacing(in.toolpath_width, height), in.nozzle, false);
            std::unique_ptr<Fill> filler = Fill::create_for_pattern(ipZigZag);
            // The lowest base layer runs at 90 degrees and the others at 0, so layer 1 crosses the
            // lines of a base layer 0.
            filler->angle = base && j == 0 ? float(std::numbers::pi / 2) : 0.f;
            filler->spacing = in.toolpath_width;
            filler->bounding_box = in.box;
            const float density =
                base ? float(config.raft_first_layer_density.value / 100.) : in.top_density;
            const InfillParams params = tree_support_fill_params(density);
            for (const ExPolygon& area : j == 0 ? outline : smaller)
                fill_support_area(layer.support_fills.entities, area, *filler, params,
                                  base ? ExtrusionRole::Support : ExtrusionRole::SupportInterface,
                                  flow);
        }
    }

    // The interface is turned 90 degrees from the base pattern, which uses support_angle itself,
    // so that its lines cross those beneath.
    const float angle = float(radians(config.support_angle.value + 90.));
    in.interface_filler = Fill::create_for_pattern(interface_pattern);
    in.first_roof_filler = Fill::create_for_pattern(ipZigZag);
    for (Fill* filler : {in.interface_filler.get(), in.first_roof_filler.get()}) {
        filler->bounding_box = in.box;
        filler->angle = angle;
    }
    // The raft layers are already filled, so the range starts above them. A task adds extrusions
    // just to the layer of its own index, which is why the lists need no lock.
    tbb::parallel_for(tbb::blocked_range<size_t>(raft_layers, support_layers.size(), 1),
                      [&](const tbb::blocked_range<size_t>& range) {
                          for (size_t k = range.begin(); k < range.end(); ++k)
                              layer_toolpaths(k, in);
                      });
}

// Fills one layer above the raft; k counts the raft layers too. A cancelled print returns before
// anything is added, so a cancelled run can leave some layers filled and others empty.
void TreeSupportGenerator::layer_toolpaths(size_t k, const TreeToolpathInputs& in) {
    const Print& print = *object->print();
    if (print.canceled())
        return;
    const PrintObjectConfig& config = *object_config;
    print.report_status(
        70,
        boost::str(boost::format(translate_text("Support: generate toolpath at layer %1%")) % k));
    SupportLayer& layer = *object->support_layers()[k];
    const float height = float(layer.height);
    const Flow layer_base_flow(in.toolpath_width, height, Flow::spacing(in.toolpath_width, height),
                               in.nozzle, false);
    // The same rule as for the interfaces, with the base's own gap: a spacing of 0.4 and a gap of
    // 2 give 0.4 / 2.4, about 0.17.
    const float base_density = std::min(
        1.f, layer_base_flow.spacing() /
                 (layer_base_flow.spacing() + float(config.support_base_pattern_spacing.value)));
    ExtrusionEntitiesPtr& out = layer.support_fills.entities;
    layer.support_fills.no_sort = false;
    // This layer's own fillers: what it sets on them stays its own.
    const std::unique_ptr<Fill> interface_filler = in.interface_filler->clone();
    const std::unique_ptr<Fill> first_roof_filler = in.first_roof_filler->clone();
    const Flow& first_flow = first_layer_flow;
    // Interfaces fill the layer's whole height, as the base does: a layer
    // planned thicker or thinner than the object's would otherwise leave a gap
    // under its lines or squash them.
    const Flow layer_interface_flow =
        std::abs(height - interface_flow.height()) < 1e-5f
            ? interface_flow
            : PrintObject::make_support_interface_flow(*object, height);
    // The parallel range starts at raft_layers, so k is 0 just when there is no raft and this
    // layer lies on the bed.
    const bool first_layer = k == 0;
    const Flow& flow_of_base = first_layer && raft_layers == 0 ? first_flow : layer_base_flow;

    for (const AreaGroup& group : layer.area_groups) {
        const ExPolygon& area = *group.area;
        if (group.type != AreaGroup::Base) {
            ExPolygons shaped{area};
            if (first_layer) {
                // Walls start half a spacing inside the area and the fill a whole one: with a
                // spacing of 0.5 mm, that is 0.25 mm and 0.5 mm from the edge.
                const float half = scaled(first_flow.spacing()) / 2;
                make_nested_loops(out, offset_to_expolygons(area, -half, JoinType::Square),
                                  group.type == AreaGroup::Roof ? ExtrusionRole::SupportInterface
                                                                : ExtrusionRole::Support,
                                  in.wall_count, first_flow);
                shaped = offset_to_expolygons(area, -scaled(first_flow.spacing()));
            }
            InfillParams params = tree_support_fill_params(in.top_density);
            if (group.type == AreaGroup::FirstRoof) {
                first_roof_filler->spacing = layer_interface_flow.spacing();
                // The wall and its fill are kept in a collection of their own, marked no_sort so
                // that they stay in the order they were made. An empty collection is deleted here;
                // otherwise the layer's list takes the pointer.
                auto* collection = new ExtrusionEntityCollection();
                fill_area_with_walls(collection->entities, area, 1, layer_interface_flow,
                                     ExtrusionRole::Support, *first_roof_filler, in.top_density,
                                     false);
                collection->no_sort = true;
                if (collection->entities.empty())
                    delete collection;
                else
                    out.push_back(collection);
            } else if (group.type == AreaGroup::Floor) {
                // Floors use the bottom interface gap, so the top density set above is replaced.
                params.density = in.bottom_density;
                interface_filler->spacing = layer_interface_flow.spacing();
                for (const ExPolygon& piece : shaped)
                    fill_support_area(out, piece, *interface_filler, params,
                                      ExtrusionRole::SupportInterface, layer_interface_flow);
            } else {
                interface_filler->spacing = layer_interface_flow.spacing();
                // The grid drops the 90 degree turn and keeps the order in which the filler makes
                // its lines. The angle is set on this layer's clone, so other layers don't see it.
                if (config.support_interface_pattern.value == smipGrid) {
                    interface_filler->angle = float(radians(config.support_angle.value));
                    params.keep_order = true;
                }
                // The layer number is counted from the top of the support, in steps of this
                // layer's height. A distance of 0.6 at height 0.2 gives 3; rounding matters
                // because the floating-point quotient can fall just below 3.
                if (config.support_interface_pattern.value == smipRectilinearInterlaced)
                    interface_filler->layer_id =
                        uint64_t(std::lround(group.dist_to_top / layer.height));
                for (const ExPolygon& piece : shaped)
                    fill_support_area(out, piece, *interface_filler, params,
                                      ExtrusionRole::SupportInterface, layer_interface_flow);
            }
            continue;
        }
        // A base holds what the layer above prints on it: its walls and the
        // base pattern inside them (a lightning base its lightning lines). A
        // hollow base would leave roofs and branches that stand inside it, or
        // whose own branch below merged into it, in mid-air.
        if (first_layer) {
            // The count passed is the largest uint64_t, so the number of walls is set by the room
            // in the area and not by the configured wall count.
            make_area_walls(out, area, loops_until_used_up, flow_of_base, ExtrusionRole::Support);
            continue;
        }
        uint64_t walls = in.wall_count;
        // Near the top the count depends on the distance. With 0 configured walls, a distance of 4
        // gives 1, 7 gives 2 and 12 gives 0; with 3 configured, they give 1, 3 and 3. The hybrid
        // style keeps the configured count throughout.
        if (group.dist_to_top < 10 && support_style != smsTreeHybrid)
            walls = group.dist_to_top < 5 ? 1 : std::max<uint64_t>(2, in.wall_count);
        // Just the walls are made here. The lightning lines are added after the loop, for all base
        // areas of the layer together.
        if (base_pattern == ipLightning) {
            make_area_walls(out, area, walls, flow_of_base, ExtrusionRole::Support);
            continue;
        }
        std::unique_ptr<Fill> filler = Fill::create_for_pattern(base_pattern);
        filler->bounding_box = in.box;
        filler->angle = float(radians(config.support_angle.value));
        // With a density of 0.4 / 2.4 and a gap of 2 this is about 0.33. A gap of 0 makes it 0,
        // which the next check replaces with the flow's own spacing.
        filler->spacing = base_density * config.support_base_pattern_spacing.value;
        if (!(filler->spacing > 0))
            filler->spacing = layer_base_flow.spacing();
        // Without walls, a narrow area could catch too few pattern lines to hold together, so it
        // gets one. With a spacing of 0.33 and a gap of 2, the test distance is 1.5 * 2.33, about
        // 3.5 mm.
        if (walls == 0 &&
            shrinks_away(area, double(scaled(1.5 * (filler->spacing +
                                                    config.support_base_pattern_spacing.value)))))
            walls = 1;
        fill_area_with_walls(out, area, walls, flow_of_base, ExtrusionRole::Support, *filler,
                             base_density, true);
    }

    if (base_pattern == ipLightning) {
        const auto found = lightning_layer_by_print_z.find(layer.print_z);
        // The trees are looked up by the exact print_z. A layer with no entry, or a run with no
        // generator, ends here and keeps its extrusions in group order, without the chaining
        // below.
        if (found == lightning_layer_by_print_z.end() || !lightning_generator)
            return;
        const FillLightning::LayerTrees& trees =
            lightning_generator->trees_for_layer(found->second);
        // Lines are limited to the base areas shrunk by one line spacing, which leaves the edge to
        // the walls made above.
        for (const ExPolygon& area :
             offset_to_expolygons(layer.base_areas, -scaled(flow_of_base.spacing()))) {
            Polygons limit{area.contour};
            limit.insert(limit.end(), area.holes.begin(), area.holes.end());
            Polylines lines = trees.layer_polylines(limit, 0);
            // Short lines are dropped before chaining, so that the order is worked out for the
            // lines that will be printed.
            drop_short_lightning_lines(lines);
            append_polylines_as_paths(out, order_polylines_by_chaining(std::move(lines)),
                                      ExtrusionRole::Support, flow_of_base.mm3_per_mm(),
                                      flow_of_base.width(), flow_of_base.height(), true);
        }
    }
    // This comes last so that walls, fills and lightning lines are ordered together and travel
    // between them is shortened.
    if (!layer.support_fills.no_sort)
        reorder_extrusion_entities_by_chaining(out);
}

} // namespace Plyvex
