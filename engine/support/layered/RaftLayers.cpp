// Raft layers and the first-layer support base.

#include "engine/support/layered/RaftLayers.hpp"

#include "engine/geometry/ops/BooleanFamilies.hpp"
#include "engine/geometry/ops/OffsetFamilies.hpp"
#include "engine/print/Layer.hpp"
#include "engine/print/PrintObject.hpp"
#include "engine/support/layered/SupportGenParams.hpp"
#include "interfaces/scrivo/KVLog.h"

#include <algorithm>
#include <cmath>

namespace Plyvex {
namespace {

// Builds the raft beneath the support or, without a raft, fits the lowest support layers to the
// bed. It picks the lowest contact, interface, base interface and column layer if they reach down
// to the raft, and merges the first three, slightly grown, into one interface area. Without a raft
// it edits those layers in place and returns an empty list. With one it stacks new layers from the
// bed upwards, the first widened for the bed. Heights are in mm and areas in units of 1e-6 mm;
// this tolerance absorbs rounding when heights are compared.
constexpr double raft_epsilon = 1e-4;

// The zone of the object's first-layer brim, which first-layer support keeps out of.
Polygons brim_zone(const PrintObject& object, bool classic) {
    const PrintObjectConfig& config = object.config();
    if (!object.has_brim() || object.layers().empty())
        return {};
    // The classic variant keeps only the gap clear, the other the brim's width as well: with a 5
    // mm brim and a 0.1 mm gap, 100000 against 5100000 units.
    const float d = classic
                        ? float(config.brim_object_gap.value / 1e-6)
                        : float((config.brim_width.value + config.brim_object_gap.value) / 1e-6);
    const BrimType type = config.brim_type.value;
    const bool outer = type == btOuterOnly || type == btOuterAndInner;
    const bool inner = type == btInnerOnly || type == btOuterAndInner;
    Polygons zone;
    const auto add = [&zone](const Polygons& more) {
        zone.insert(zone.end(), more.begin(), more.end());
    };
    for (const ExPolygon& island : object.layers().front()->sliced_polygons) {
        if (outer && inner) {
            add(offset_polygons(island, d));
        } else if (outer) {
            // An outer brim grows only the outline; the holes go in at their own size.
            add(offset_polygons(island.contour, d, JoinType::Round, 100000.));
            add(island.holes);
        } else if (inner) {
            zone.push_back(island.contour);
            for (Polygon hole : island.holes) {
                // A hole winds the opposite way to an outline, so it is turned round for the
                // negative offset to shrink it, then turned back to count as a hole again. A 10 mm
                // wide hole with a distance of 1 mm stays open for 8 mm; one narrower than twice
                // the distance disappears and is covered whole.
                std::reverse(hole.points.begin(), hole.points.end());
                for (Polygon shrunk : offset_polygons(hole, -d, JoinType::Round, 100000.)) {
                    std::reverse(shrunk.points.begin(), shrunk.points.end());
                    zone.push_back(std::move(shrunk));
                }
            }
        } else {
            // With any other brim type the zone is the island itself.
            zone.push_back(island.contour);
            add(island.holes);
        }
    }
    return clip_union(zone);
}

SupportGenLayer* first_if(const SupportGenLayerPtrs& layers, bool keep) {
    return !layers.empty() && keep ? layers.front() : nullptr;
}

// True when the lowest layer starts at or below the raft's interface top: print_z 0.5 and height
// 0.2 start at 0.3, which meets a top of 0.3.
bool bottom_at_raft(const SupportGenLayerPtrs& layers, double raft_interface_top) {
    return !layers.empty() &&
           layers.front()->print_z - layers.front()->height <= raft_interface_top + raft_epsilon;
}

} // namespace

// At least five steps, and more once a step would exceed a line width: 4000000 units at a width of
// 400000 give 10. The width must be positive.
int raft_widening_steps(float inflation, float line_width) {
    return int(std::max(5.f, std::ceil(inflation / line_width)));
}

SupportGenLayerPtrs build_raft_layers(const PrintObject& object, const SupportGenParams& params,
                                      const SupportGenLayerPtrs& top_contacts,
                                      const SupportGenLayerPtrs& interface_layers,
                                      const SupportGenLayerPtrs& base_interface_layers,
                                      const SupportGenLayerPtrs& intermediate_layers,
                                      SupportGenLayerStorage& storage) {
    const bool classic = params.variant == SupportGenVariant::Classic;
    const PrintObjectConfig& config = object.config();
    const ObjectSlicingParams& slicing = object.slicing_parameters();
    const uint64_t base_layers = slicing.raft_base_layer_count;
    const uint64_t interface_count = slicing.raft_interface_layer_count;
    // A raft needs two layers in total; a single one is handled as support standing directly on
    // the bed.
    const bool raft = base_layers + interface_count >= 2;
    const Polygons brim = brim_zone(object, classic);

    const double fine_inflation = raft ? 0.5 : 1e-4;
    // The fine growth is taken off the configured expansion, because interface areas receive both:
    // with a raft, 2 mm becomes 0.5 and then 1.5. An expansion smaller than the fine growth gives
    // zero.
    const float first_inflation = std::max(
        0.f, float(config.raft_first_layer_expansion.value / 1e-6) - float(fine_inflation / 1e-6));

    // Contacts are judged by their top, the other three layers by their bottom. A layer that does
    // not qualify stays null and is skipped from here on.
    SupportGenLayer* contacts =
        first_if(top_contacts, !top_contacts.empty() && top_contacts.front()->print_z <=
                                                            std::max(slicing.first_layer_height,
                                                                     slicing.raft_contact_top) +
                                                                raft_epsilon);
    SupportGenLayer* interface =
        first_if(interface_layers, bottom_at_raft(interface_layers, slicing.raft_interface_top));
    SupportGenLayer* base_interface = first_if(
        base_interface_layers, bottom_at_raft(base_interface_layers, slicing.raft_interface_top));
    SupportGenLayer* columns = first_if(
        intermediate_layers, bottom_at_raft(intermediate_layers, slicing.raft_interface_top));

    Polygons interface_area;
    for (const SupportGenLayer* layer : {contacts, interface, base_interface})
        if (layer != nullptr && !layer->polygons.empty()) {
            const Polygons grown = offset_polygons(layer->polygons, float(fine_inflation / 1e-6),
                                                   JoinType::Square, 0.);
            interface_area.insert(interface_area.end(), grown.begin(), grown.end());
        }
    interface_area = clip_union(interface_area);

    SupportGenLayerPtrs raft_layers;
    if (!raft) {
        if (columns != nullptr) {
            const LayerPtrs& layers = object.layers();
            // In the classic variant the brim's own gap replaces the xy gap when the object has a
            // brim.
            const double gap =
                classic && object.has_brim() ? config.brim_object_gap.value : params.xy_gap;
            const Polygons trimming =
                layers.empty() ? Polygons()
                               : offset_polygons(layers.front()->sliced_polygons, float(gap / 1e-6),
                                                 JoinType::Square, 0.);
            const float line = std::floor(float(params.first_layer_flow.width() / 1e-6));
            // A width that rounds down to zero units would be a divisor in the step count, so the
            // widening is skipped with a warning.
            if (first_inflation > 100.00000000000001 && !(line > 0.f))
                scrivo::KVLog::Instance().warn(
                    "Support: the first layer's support line width {} mm gives no step; its "
                    "columns are not widened by {} mm",
                    params.first_layer_flow.width(), config.raft_first_layer_expansion.value);
            if (first_inflation > 100.00000000000001 && line > 0.f) {
                const int steps = raft_widening_steps(first_inflation, line);
                // Widens in small steps and cuts the object away after each, so the area flows
                // around walls; one big offset could come out on their far side. An expansion of 2
                // mm leaves 1999900 units, which at a 0.4 mm line makes five steps of 39998 times
                // ten units.
                for (int i = 0; i < steps; ++i)
                    columns->polygons = clip_diff(
                        offset_polygons(columns->polygons, first_inflation / float(steps)),
                        trimming);
            } else {
                // Even without widening the columns must keep their distance from the object.
                columns->polygons = clip_diff(columns->polygons, trimming);
            }
            // Cut only after the widening, which would otherwise push the columns back into the
            // interface.
            if (!interface_area.empty())
                columns->polygons = clip_diff(columns->polygons, interface_area);
        }
        // Comes last, so that widened columns are kept out of the brim zone as well.
        if (!brim.empty())
            for (SupportGenLayer* layer : {columns, contacts, interface, base_interface})
                if (layer != nullptr)
                    layer->polygons = clip_diff(layer->polygons, brim);
        return raft_layers;
    }

    Polygons base_area;
    Polygons column_area;
    Polygons on_bed;
    if (columns != nullptr) {
        // The columns were picked for starting no higher than the interface top, so in the tree
        // variant this holds only if they start right at it, within the tolerance, and thus stand
        // on the raft.
        if (classic ||
            columns->print_z - columns->height > slicing.raft_interface_top - raft_epsilon) {
            base_area = columns->polygons;
            column_area = columns->polygons;
            // The base still carries the full columns; only the area handed to the interface
            // layers leaves out what the interface covers.
            if (!interface_area.empty())
                column_area = clip_diff(column_area, interface_area);
        } else {
            // Tree areas standing on the bed join the raft's first layer.
            on_bed = columns->polygons;
        }
    }
    // Base layers also have to carry the interface above them, not just the columns.
    if (!interface_area.empty())
        base_area = clip_union(base_area, interface_area);

    // With no base layers the first raft layer counts as the first interface layer.
    SupportGenLayer& first = storage.allocate_unguarded(
        base_layers == 0 ? SupportGenLayerType::RaftInterface : SupportGenLayerType::RaftBase);
    first.print_z = first.height = slicing.first_layer_height;
    first.lower_z = 0;
    // Only this layer takes in the areas standing on the bed and the first-layer widening; the
    // base layers above use the plain base area.
    first.polygons = on_bed.empty() ? base_area : clip_union(base_area, on_bed);
    if (first_inflation > 0)
        first.polygons = offset_polygons(first.polygons, first_inflation);
    raft_layers.push_back(&first);
    // Each further raft layer stacks on the one below.
    const auto stack_layer = [&](SupportGenLayerType type, double height, const Polygons& area) {
        SupportGenLayer& layer = storage.allocate_unguarded(type);
        layer.lower_z = raft_layers.back()->print_z;
        layer.height = height;
        layer.print_z = layer.lower_z + height;
        layer.polygons = area;
        raft_layers.push_back(&layer);
        return &layer;
    };
    // Both loops start at 1 because the first layer is already in place. Two base and three
    // interface layers give the first, one more base and two interface layers, four in all.
    for (uint64_t i = 1; i < base_layers; ++i)
        stack_layer(SupportGenLayerType::RaftBase, slicing.raft_base_layer_height, base_area);
    // Each interface layer gets its own copy of the column area, the part of the columns outside
    // the interface.
    for (uint64_t i = 1; i < interface_count; ++i)
        stack_layer(SupportGenLayerType::RaftInterface, slicing.raft_interface_layer_height,
                    interface_area)
            ->contact_area = std::make_unique<Polygons>(column_area);
    return raft_layers;
}

} // namespace Plyvex
