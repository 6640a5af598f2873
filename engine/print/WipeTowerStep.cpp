/*
 * Checks a print for filaments of clashing temperature classes and carries out its wipe tower
 * step. The step rebuilds the tool plan, gives layers that hold nothing but tower a support layer,
 * then walks the layers upwards to offer each purge to the objects and book the rest with the
 * tower. Generating the tower comes next, and its blocks and measurements go into
 * m_wipe_tower_results and m_wipe_tower_footprint. Order matters: the extruders are set before
 * planning, planning precedes generation, and the final purge comes last.
 */
#include "engine/print/FilamentInfo.hpp"
#include "engine/print/Print.hpp"
#include "engine/print/PrintObject.hpp"
#include "engine/print/PurgeTower.hpp"
#include "engine/print/SupportLayer.hpp"
#include "engine/utils/Exception.hpp"
#include "engine/utils/TranslateText.hpp"

#include <algorithm>
#include <cmath>
#include <iterator>

namespace Plyvex {

ValidationResult Print::check_filament_temperature_mix() const {
    const PrintConfig& config = m_config;
    bool high = false;
    bool low = false;
    for (unsigned int extruder : collect_extruders(false)) {
        // Classes 2 and 3 set neither flag, so they mix with anything: 0, 2 and 3 together pass,
        // while 0 and 1 together give the message.
        const int type = get_filament_temp_type(config.filament_type.get_at(extruder));
        high |= type == 0;
        low |= type == 1;
    }
    ValidationResult out;
    if (high && low)
        out.message = translate_text(
            "Can not print multiple filaments which have large difference of temperature "
            "together. Otherwise, the extruder and nozzle may be blocked or damaged during "
            "printing");
    return out;
}

void Print::make_wipe_tower() {
    m_wipe_tower_results.clear();
    const std::vector<double>& matrix = m_config.flush_volumes_matrix.values;
    // The matrix is flat, one row per old extruder. The small addend keeps a root that lands just
    // under a whole number from being truncated: 16 values give side 4.
    const size_t side = size_t(std::sqrt(double(matrix.size())) + 1e-4);
    // A matrix too small for an extruder purges nothing for it.
    const auto flush_volume = [&](uint32_t from, uint32_t to) {
        // With side 4, a change from 1 to 3 reads entry 7. Both indices are checked against the
        // side because a `to` of 4 from row 0 would otherwise read the first entry of row 1.
        const size_t at = size_t(from) * side + to;
        return from < side && to < side && at < matrix.size() ? float(matrix[at]) : 0.f;
    };
    m_tool_plan = ToolChangePlan(*this, NO_EXTRUDER, false);
    if (m_tool_plan.layers.empty() || m_tool_plan.first_extruder == NO_EXTRUDER ||
        !m_tool_plan.layers.front().prints_tower)
        return;

    // Tower layers above the objects and their support stand on support layers of their own.
    std::vector<LayerToolSet>& layers = m_tool_plan.layers;
    const auto stands_alone = [](const LayerToolSet& layer) {
        return layer.prints_tower && !layer.prints_object && !layer.prints_support;
    };
    const auto alone = std::find_if(layers.begin(), layers.end(), stands_alone);
    if (alone != layers.end() && !m_objects.empty()) {
        PrintObject& object = *m_objects.front();
        const SupportLayerPtrs& supports = object.support_layers();
        // The tolerance places a support layer of the same height before the new one. An index is
        // kept, not an iterator, since inserting may invalidate iterators.
        size_t position = size_t(std::find_if(supports.begin(), supports.end(),
                                              [&](const SupportLayer* s) {
                                                  return s->print_z - 1e-4 >= alone->print_z;
                                              }) -
                                 supports.begin());
        for (auto it = alone; it != layers.end() && stands_alone(*it); ++it) {
            it->prints_support = true;
            // The new layer fills the gap down to the layer below: 10.2 above 10.0 gives height
            // 0.2 and a middle at 10.1. The very first layer measures from 0.
            const double height =
                it == layers.begin() ? it->print_z : it->print_z - std::prev(it)->print_z;
            position = object.insert_support_layer(position, -1, 0, height, it->print_z,
                                                   it->print_z - height / 2) +
                       1;
        }
    }
    raise_if_canceled();

    // The vendor's printers change filament with their own G-code; the G-code export
    // splices the tower the same way.
    const bool mirel = m_vendor_printer;
    std::unique_ptr<PurgeTower> tower =
        make_purge_tower(*this, mirel, m_tool_plan.first_extruder, float(layers.back().print_z));
    for (size_t i = 0; i < side; ++i)
        tower->set_extruder(i, m_config);
    const bool smooth = m_config.timelapse_type.value == tlSmooth;
    const float prime_volume = float(m_config.prime_volume.value);
    const float multiplier = float(m_config.flush_multiplier.value);
    // Carried across layers: a layer whose first extruder is the one that ended the layer below
    // needs no change.
    uint32_t current = m_tool_plan.first_extruder;
    bool planned_any = false;
    for (size_t i = 0; i < layers.size(); ++i) {
        LayerToolSet& layer = layers[i];
        if (!layer.prints_tower)
            continue;
        const float z = float(layer.print_z);
        const float h = float(layer.tower_layer_height);
        layer.purge_plan.layer = &layer;
        // Equal extruders and zero volumes announce the layer itself, so the tower hears of its
        // height even when no change follows.
        tower->plan_tool_change(z, h, current, current, 0.f, 0.f);
        planned_any = true;
        for (const uint32_t extruder : layer.extruders) {
            if (extruder == current)
                continue;
            const float volume = flush_volume(current, extruder) * multiplier;
            float purge = 0;
            if (mirel) {
                purge = layer.purge_plan.mark_purge_targets(*this, current, extruder, volume);
                tower->plan_tool_change(z, h, current, extruder, prime_volume, purge);
            } else {
                if (m_config.purge_in_prime_tower.value) {
                    const std::vector<double>& minimal =
                        m_config.filament_minimal_purge_on_wipe_tower.values;
                    // An extruder beyond the end of the list uses the first entry; an empty list
                    // means no minimum.
                    const float least =
                        minimal.empty() ? 0.f
                                        : float(minimal[extruder < minimal.size() ? extruder : 0]);
                    // The minimum is held back from the objects and added again afterwards. With
                    // volume 140 and minimum 15, 125 is offered; if 25 of that comes back, the
                    // tower purges 40.
                    purge = layer.purge_plan.mark_purge_targets(*this, current, extruder,
                                                                volume - least) +
                            least;
                } else {
                    purge = prime_volume;
                }
                tower->plan_tool_change(z, h, current, extruder, purge, purge);
            }
            current = extruder;
        }
        // Has to follow the loop above, because it hands out the collections that no change of
        // this layer has taken.
        layer.purge_plan.ensure_wall_infill_order(*this);
        // A smooth timelapse on these printers keeps planning through the layers without
        // partitions, so the stop below is skipped.
        if (mirel && smooth) {
            if (layer.tower_partitions == 0 && planned_any)
                tower->set_last_layer_fill(false);
            continue;
        }
        // Partitions of 2, 1, 0 end the planning after the second layer.
        if (i + 1 == layers.size() || layers[i + 1].tower_partitions == 0)
            break;
    }

    m_wipe_tower_results.tool_changes.reserve(layers.size());
    tower->generate(m_wipe_tower_results.tool_changes);
    m_wipe_tower_results.depth = tower->depth();
    m_wipe_tower_results.brim_width = tower->brim_width_used();
    if (!mirel) {
        m_wipe_tower_results.z_and_depth_pairs = tower->depth_by_height();
        m_wipe_tower_results.height = tower->height();
    }
    const double h = m_objects.empty() ? 0. : m_objects.front()->config().layer_height.value;
    const LayerToolSet& last = layers.back();
    // The final purge is printed at the last layer's own height if that has no partitions. If it
    // has some and the tower's layer is full, the purge moves one object layer up, for example
    // from 20 to 20.2.
    if (last.tower_partitions == 0)
        tower->move_to_layer(float(last.print_z), float(h));
    else if (tower->layer_full())
        tower->move_to_layer(float(last.print_z + h), float(h));
    m_wipe_tower_results.final_purge =
        std::make_unique<ToolChangeBlock>(tower->final_tool_change());
    // Read after the final purge was made, so that anything it adds is included.
    m_wipe_tower_results.used_filament = tower->used_filament();
    m_wipe_tower_results.tool_change_count = tower->tool_change_count();

    WipeTowerFootprint& footprint = m_wipe_tower_footprint;
    footprint.position_x = tower->position().first;
    footprint.position_y = tower->position().second;
    footprint.width = tower->width();
    footprint.height = tower->height();
    footprint.depth = m_wipe_tower_results.depth;
    footprint.brim_width = m_wipe_tower_results.brim_width;
    if (mirel) {
        footprint.layer_height = tower->layer_height();
        // One scaled unit is 1e-6 of the origin's unit: 200 becomes 200,000,000.
        footprint.plate_origin_x = m_plate_origin.x() / 1e-6;
        footprint.plate_origin_y = m_plate_origin.y() / 1e-6;
    } else {
        footprint.layer_height = float(m_config.initial_layer_print_height.value);
        footprint.z_and_depth_pairs = m_wipe_tower_results.z_and_depth_pairs;
        footprint.rotation_angle = float(m_config.wipe_tower_rotation_angle.value);
        footprint.cone_angle = float(m_config.wipe_tower_cone_angle.value);
        footprint.plate_origin_x = footprint.plate_origin_y = 0;
    }
}

} // namespace Plyvex
