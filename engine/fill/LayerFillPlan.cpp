#include "engine/fill/LayerFillPlan.hpp"

#include "engine/fill/Fill.hpp"
#include "engine/geometry/OutlineHash.hpp"
#include "engine/geometry/Tolerances.hpp"
#include "engine/geometry/ops/BooleanFamilies.hpp"
#include "engine/geometry/ops/BoxCropping.hpp"
#include "engine/print/Layer.hpp"
#include "engine/print/PrintObject.hpp"

#include <algorithm>
#include <array>
#include <bit>

namespace Plyvex {

namespace {

// Every field of the key as raw words, floats by their bits, so that equal
// means identical.
std::array<uint64_t, 9> words_of(const FillGroupParams& p) {
    return {uint64_t(p.extruder) << 32 | uint32_t(p.pattern),
            bits_of(p.spacing),
            bits_of(p.overlap),
            bits_of(p.angle, p.bridge_angle),
            bits_of(p.density, p.anchor_length),
            bits_of(p.anchor_length_max, p.flow.width()),
            bits_of(p.flow.height(), p.flow.spacing()),
            uint64_t(std::bit_cast<uint32_t>(p.flow.nozzle_diameter())) << 16 |
                uint64_t(p.flow.bridge()) << 8 | uint64_t(p.bridge),
            uint64_t(p.role) << 32 | p.index};
}

bool same_surface(const Surface& a, const Surface& b) {
    return a.surface_type == b.surface_type && bits_of(a.thickness) == bits_of(b.thickness) &&
           a.thickness_layers == b.thickness_layers &&
           bits_of(a.bridge_angle) == bits_of(b.bridge_angle) &&
           a.extra_perimeters == b.extra_perimeters && a.expolygon == b.expolygon;
}

// The parity of the surface's layer step, which the narrow split reads.
uint8_t parity_of(const Layer& layer, const Surface& surface) {
    const uint64_t step = std::max<uint64_t>(surface.thickness_layers, 1);
    return uint8_t((layer.layer_id / step) % 2);
}

bool splits_narrow(const Layer& layer) {
    return layer.object->config().detect_narrow_internal_solid_infill.value;
}

// Only the concentric fill of narrow areas and the gap fill read the
// no-overlap parts, and the gap fill runs at full density alone (a bridge's
// own density stands in for it only on groups of full density): the parts of
// a sparse area are never read, and that area is the largest of the layer.
bool fill_reads_no_overlap(const FillGroup& group) {
    return group.params.pattern == ipConcentricInternal || group.params.density > 99;
}

} // namespace

LayerFillPlan make_layer_fill_plan(const Layer& layer, const std::vector<KeyedSurface>& keyed) {
    LayerFillPlan plan;
    plan.groups = group_fill_surfaces(layer, keyed);
    split_narrow_solid_groups(layer, plan.groups);
    plan.no_overlap_areas.resize(plan.groups.size());
    for (size_t g = 0; g < plan.groups.size(); ++g) {
        const FillGroup& group = plan.groups[g];
        std::vector<ExPolygons>& on_areas = plan.no_overlap_areas[g];
        if (!fill_reads_no_overlap(group)) {
            on_areas.resize(group.areas.size());
            continue;
        }
        on_areas.reserve(group.areas.size());
        for (const ExPolygon& area : group.areas) {
            if (group.areas.size() == 1) {
                on_areas.push_back(
                    clip_intersect_expolygons(group.no_overlap_areas, area, SafetyOffset::Yes));
            } else {
                // Only the outlines near the area reach the intersection: the
                // others cannot meet it, and they are those of the whole layer.
                BoundingBox near_area = area.contour.extents();
                near_area.inflate(ops::safety_offset_delta + scaled_geometry_epsilon);
                on_areas.push_back(clip_intersect_expolygons(
                    crop_expolygons_to_box(group.no_overlap_areas, near_area, true), area,
                    SafetyOffset::Yes));
            }
        }
    }
    return plan;
}

const LayerFillPlanMemo::Stored*
LayerFillPlanMemo::find(uint64_t hash, const Layer& layer,
                        const std::vector<KeyedSurface>& keyed) const {
    const bool split_narrow = splits_narrow(layer);
    for (const Stored& stored : m_stored) {
        if (stored.hash != hash || stored.split_narrow != split_narrow ||
            stored.surfaces.size() != keyed.size() ||
            stored.no_overlap.size() != layer.layer_regions.size())
            continue;
        bool same = true;
        for (size_t i = 0; same && i < keyed.size(); ++i) {
            const StoredSurface& s = stored.surfaces[i];
            const KeyedSurface& k = keyed[i];
            same = s.region == k.region && s.parity == parity_of(layer, *k.surface) &&
                   words_of(s.params) == words_of(k.params) && same_surface(s.surface, *k.surface);
        }
        for (size_t r = 0; same && r < layer.layer_regions.size(); ++r)
            same = stored.no_overlap[r] == layer.layer_regions[r]->fill_no_overlap_expolygons;
        if (same)
            return &stored;
    }
    return nullptr;
}

std::shared_ptr<const LayerFillPlan> LayerFillPlanMemo::find_or_make(const Layer& layer) {
    const std::vector<KeyedSurface> keyed = keyed_fill_surfaces(layer);
    size_t points = 0;
    OutlineHash hasher;
    hasher.mix(uint64_t(splits_narrow(layer)));
    hasher.mix(keyed.size());
    for (const KeyedSurface& k : keyed) {
        const Surface& surface = *k.surface;
        hasher.mix(k.region);
        hasher.mix(uint64_t(surface.surface_type) << 8 | parity_of(layer, surface));
        for (const uint64_t word : words_of(k.params))
            hasher.mix(word);
        hasher.mix(surface.expolygon);
        points += outline_point_count(surface.expolygon);
    }
    hasher.mix(layer.layer_regions.size());
    for (const RegionLayer* region : layer.layer_regions) {
        const ExPolygons& no_overlap = region->fill_no_overlap_expolygons;
        hasher.mix(no_overlap.size());
        for (const ExPolygon& expolygon : no_overlap) {
            hasher.mix(expolygon);
            points += outline_point_count(expolygon);
        }
    }
    if (points > stored_points_max)
        return std::make_shared<const LayerFillPlan>(make_layer_fill_plan(layer, keyed));
    const uint64_t hash = hasher.h;
    {
        std::lock_guard lock(m_mutex);
        if (const Stored* stored = find(hash, layer, keyed))
            return stored->plan;
    }
    auto plan = std::make_shared<const LayerFillPlan>(make_layer_fill_plan(layer, keyed));
    Stored made{hash, {}, {}, splits_narrow(layer), plan};
    made.surfaces.reserve(keyed.size());
    for (const KeyedSurface& k : keyed)
        made.surfaces.push_back({k.region, *k.surface, k.params, parity_of(layer, *k.surface)});
    for (const RegionLayer* region : layer.layer_regions)
        made.no_overlap.push_back(region->fill_no_overlap_expolygons);
    std::lock_guard lock(m_mutex);
    // Another layer may have stored the same input meanwhile: the same plan.
    if (find(hash, layer, keyed) != nullptr)
        return plan;
    if (m_stored.size() == stored_count)
        m_stored.pop_front();
    m_stored.push_back(std::move(made));
    return plan;
}

LayerFillPlanMemo& LayerFillPlanMemo::shared() {
    static LayerFillPlanMemo memo;
    return memo;
}

} // namespace Plyvex
