// Read-only questions about a print and its objects: instances, skirt flow,
// which features are on, the wipe tower's estimated size, layers in a height
// band and plate-relative coordinates.

#include "engine/print/Layer.hpp"
#include "engine/print/Print.hpp"
#include "engine/print/RammingFlushVolumes.hpp"

#include <algorithm>
#include <cmath>
#include <numeric>

namespace Plyvex {

namespace {

// A raft or enforced support layers count as support even when enable_support is off.
bool object_has_support(const PrintObjectConfig& c) {
    return c.enable_support.value || c.enforce_support_layers.value > 0 || c.raft_layers.value > 0;
}

} // namespace

bool PrintObject::has_brim() const {
    // Automatic brim counts even with a width of 0, since the width setting matters only for the
    // other types. Any raft layer rules a brim out.
    return m_config.brim_type.value != btNoBrim &&
           (m_config.brim_width.value > 0 || m_config.brim_type.value == btAutoBrim) &&
           m_config.raft_layers.value <= 0;
}

bool PrintObject::has_support() const {
    return object_has_support(m_config);
}

uint32_t Print::instance_count() const {
    uint32_t count = 0;
    for (const PrintObject* object : m_objects)
        count += uint32_t(object->instances().size());
    return count;
}

// Needs at least one object, because the first object supplies the fallback line width and the
// support filament.
Flow Print::skirt_flow() const {
    const PrintObjectConfig& first = m_objects.front()->config();
    ConfigOptionFloatOrPercent width = m_config.initial_layer_line_width;
    if (width.value <= 0)
        width = first.line_width;
    // Filament numbers start at 1 and nozzle entries at 0, so filament 2 reads entry 1. A support
    // filament of 0 also reads entry 0 instead of wrapping to a huge index.
    const size_t filament = size_t(std::max(first.support_filament.value - 1, 0));
    return Flow::new_from_config_width(LineRole::InnerWall, width,
                                       float(m_config.nozzle_diameter.get_at(filament)),
                                       float(m_config.initial_layer_print_height.value));
}

bool Print::any_object_has_brim() const {
    return std::any_of(m_objects.begin(), m_objects.end(),
                       [](const PrintObject* object) { return object->has_brim(); });
}

bool Print::skirt_enabled() const {
    // A draft shield is enough by itself, even with the skirt's height or loops at 0.
    return (m_config.skirt_height.value > 0 && m_config.skirt_loops.value > 0) ||
           m_config.draft_shield.value != dsDisabled;
}

bool Print::any_object_has_support() const {
    return std::any_of(m_objects.begin(), m_objects.end(),
                       [](const PrintObject* object) { return object->has_support(); });
}

bool Print::wipe_tower_enabled() const {
    // Smooth timelapse keeps the tower even with one filament or in spiral mode. Otherwise spiral
    // mode must be off and at least two filaments configured, whether or not the objects use both.
    return m_config.enable_prime_tower.value &&
           (m_config.timelapse_type.value == tlSmooth ||
            (!m_config.spiral_mode.value && m_config.filament_diameter.values.size() >= 2));
}

// Gives an estimate until the wipe tower step is done, and the stored footprint afterwards. The
// estimate overwrites depth and brim width in the member itself and leaves the position alone, so
// the returned reference changes with later calls.
const WipeTowerFootprint& Print::wipe_tower_footprint(size_t filament_count) {
    if (is_step_done(PrintStep::WipeTower) || filament_count == 0)
        return m_wipe_tower_footprint;
    const double width = m_config.prime_tower_width.value;
    float depth = 0;
    if (m_config.purge_in_prime_tower.value) {
        // The largest purge away from each filament, as the ramming tower purges it.
        const std::vector<std::vector<float>> volumes = ramming_flush_volumes(m_config);
        if (!volumes.empty()) {
            // Averages the largest value of each row and multiplies by the filament count; no row
            // may be empty. Row maxima of 300 and 100 with 2 filaments give 400, and at width 60
            // the depth is 400 * 0.6 / (0.2 * 60) = 20.
            float sum = 0;
            for (const std::vector<float>& row : volumes)
                sum += *std::max_element(row.begin(), row.end());
            const float volume = float(filament_count) * sum / float(volumes.size());
            depth = float(double(float(volume * 0.6)) / (0.2 * width));
        }
    } else {
        const double volume = m_config.prime_volume.value;
        // Smooth timelapse needs a tower even for one filament, so it gets one full prime volume.
        // Otherwise there is one fewer change than filaments: 3 filaments, volume 45 and width 60
        // give 2 * 45 / 12 = 7.5, and a single filament gives 0.
        if (filament_count == 1 && m_config.timelapse_type.value == tlSmooth)
            depth = float(volume / (0.2 * width));
        else
            depth = float(double(filament_count - 1) * volume / (0.2 * width));
    }
    m_wipe_tower_footprint.depth = depth;
    m_wipe_tower_footprint.brim_width = float(m_config.prime_tower_brim_width.value);
    return m_wipe_tower_footprint;
}

// The three output lists are emptied, then filled with one entry per object in print order, even
// for objects with no layer in the band. Only the returned indices are sorted, largest box first,
// so read the lists through them.
std::vector<size_t> Print::objects_in_z_band(float low, float high,
                                             std::vector<std::vector<Layer*>>& layers,
                                             std::vector<BoundingBox>& boxes,
                                             std::vector<Points>& instance_shifts) const {
    layers.clear();
    boxes.clear();
    std::vector<size_t> indices(m_objects.size());
    std::iota(indices.begin(), indices.end(), size_t(0));
    for (const PrintObject* object : m_objects) {
        std::vector<Layer*> band;
        BoundingBox box;
        for (Layer* layer : object->layers()) {
            if (layer->print_z < low)
                continue;
            // Layers rise in height, so the first one above the band ends the search. The small
            // margin keeps a layer at the upper limit in despite float rounding.
            if (layer->print_z > double(high) + 1e-4)
                break;
            band.push_back(layer);
            for (const BoundingBox& island : layer->sliced_bboxes)
                box.include(island);
        }
        layers.push_back(std::move(band));
        boxes.push_back(box);
    }
    auto area = [&](size_t i) {
        const BoundingBox& b = boxes[i];
        // Both sides become double before multiplying, since a product of scaled lengths could
        // overflow an integer.
        return double(b.max.y - b.min.y) * double(b.max.x - b.min.x);
    };
    // Stable, so objects with equal areas stay in print order and the result is the same on each
    // run.
    std::stable_sort(indices.begin(), indices.end(),
                     [&](size_t a, size_t b) { return area(a) > area(b); });
    instance_shifts.clear();
    for (const PrintObject* object : m_objects) {
        Points shifts;
        for (const PrintInstance& instance : object->instances())
            shifts.push_back(instance.shift);
        instance_shifts.push_back(std::move(shifts));
    }
    return indices;
}

Vec2d Print::plate_relative(const Vec2d& point) const {
    return {point.x() - m_plate_origin.x(), point.y() - m_plate_origin.y()};
}

// The point is scaled but the plate origin is not, so scaling comes first: x = 50000000 with an
// origin of 20 gives 50 - 20 = 30.
Vec2d Print::unscaled_relative(const Point& point) const {
    return {double(point.x) * 0.000001 - m_plate_origin.x(),
            double(point.y) * 0.000001 - m_plate_origin.y()};
}

} // namespace Plyvex
