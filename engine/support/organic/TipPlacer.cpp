// Roof areas and tips from the parallel tip sampling, serialised.

#include "engine/support/organic/TipPlacer.hpp"

#include "engine/support/organic/OrganicTreeParameters.hpp"
#include "engine/support/organic/TreeSupportError.hpp"
#include "interfaces/scrivo/KVLog.h"

namespace Plyvex {

// Collects roof areas and branch tips into lists owned by the caller. place_tips_on_lines turns
// lines of points into roof circles layer by layer and passes points that can go no further, and
// those left at the end, to add_tip. Both kinds of output go either straight into the lists or
// into a TipBuffer that flush replays later. Direct calls are kept apart by two locks, one for the
// roof layers and one for the tips with their keys. The placers keep references to the lists,
// settings and storage, so these must outlive them.
RoofPlacer::RoofPlacer(const ObjectSlicingParams& slicing, size_t top_interface_count,
                       size_t top_base_interface_count, const OrganicTreeParameters& params,
                       SupportGenLayerStorage& storage, SupportGenLayerPtrs& top_contacts,
                       SupportGenLayerPtrs& interfaces, SupportGenLayerPtrs& base_interfaces)
    : m_slicing(slicing), m_top_interface_count(top_interface_count),
      m_top_base_interface_count(top_base_interface_count), m_params(params), m_storage(storage),
      m_top_contacts(top_contacts), m_interfaces(interfaces), m_base_interfaces(base_interfaces) {}

// Written out because a std::mutex cannot be copied; m_storage_lock starts fresh. Two copies
// therefore do not exclude each other, and threads placing roofs at the same time must go through
// the same object.
RoofPlacer::RoofPlacer(const RoofPlacer& o)
    : m_slicing(o.m_slicing), m_top_interface_count(o.m_top_interface_count),
      m_top_base_interface_count(o.m_top_base_interface_count), m_params(o.m_params),
      m_storage(o.m_storage), m_top_contacts(o.m_top_contacts), m_interfaces(o.m_interfaces),
      m_base_interfaces(o.m_base_interfaces) {}

// k is the index of the roof layer itself: put_roofs has already subtracted the depth, which here
// only selects the list and layer type. With 3 top interfaces of which 1 is a base interface,
// plain is 2, so depth 0 is the contact, depths 1 and 2 are interfaces and depth 3 is a base
// interface.
void RoofPlacer::put_roof(const Polygons& polygons, size_t k, size_t depth) {
    const size_t plain = m_top_interface_count >= m_top_base_interface_count
                             ? m_top_interface_count - m_top_base_interface_count
                             : 0;
    SupportGenLayerPtrs& list = depth == 0       ? m_top_contacts
                                : depth <= plain ? m_interfaces
                                                 : m_base_interfaces;
    if (k >= list.size())
        list.resize(k + 1, nullptr);
    // A reference to the list's slot, so that the layer allocated below is stored in the list and
    // found by the next call for the same k.
    SupportGenLayer*& layer = list[k];
    if (layer == nullptr) {
        layer = &m_storage.allocate_unguarded(depth == 0 ? SupportGenLayerType::TopContact
                                                         : SupportGenLayerType::TopInterface);
        layer_init_z(*layer, m_slicing, m_params, int64_t(k));
    }
    // Areas are appended without a union, so roofs from different tips may overlap within a layer.
    layer->polygons.insert(layer->polygons.end(), polygons.begin(), polygons.end());
}

void RoofPlacer::put_roofs(const std::vector<Polygons>& roofs, size_t k) {
    if (roofs.empty())
        return;
    std::lock_guard<std::mutex> guard(m_storage_lock);
    // depth <= k keeps k - depth from wrapping below zero: five roofs for k = 2 fill layers 2, 1
    // and 0, and the last two are dropped.
    for (size_t depth = 0; depth < roofs.size() && depth <= k; ++depth)
        if (!roofs[depth].empty())
            put_roof(roofs[depth], k - depth, depth);
}

// m_keys gets one set per layer here, so `layers` must already have its final length: insert_tip
// checks k against m_layers alone before it indexes both.
TipPlacer::TipPlacer(const RoofPlacer& roofs, const TreeCollisionCache& cache,
                     bool force_tip_to_roof, bool use_min_xy_dist, BranchLayers& layers)
    : RoofPlacer(roofs), m_cache(cache), m_force_tip_to_roof(force_tip_to_roof),
      m_use_min_xy_dist(use_min_xy_dist),
      m_layers(layers), // A 0.01 mm circle within 25 units of the true one.
      m_base_circle(Polygon::circle_approximation(10000, 25)), m_keys(layers.size()) {}

void TipPlacer::add_tip(const TipPoint& tip, size_t k, uint32_t hold, bool roof_above,
                        bool keep_round, TipBuffer* buffer) {
    const TipStatus t = tip.status;
    const bool to_buildplate = t == TipStatus::ToBuildplate || t == TipStatus::ToBuildplateSafe;
    const bool to_model_gracious =
        t == TipStatus::ToModelGracious || t == TipStatus::ToModelGraciousSafe || to_buildplate;
    const bool safe_radius =
        t == TipStatus::ToModelGraciousSafe || t == TipStatus::ToBuildplateSafe;
    if (!m_params.may_rest_on_model() && !to_buildplate) {
        scrivo::KVLog::Instance().debug("Tried to add an invalid support point");
        report_tree_error("Unable to add tip. Some overhang may not be supported correctly.", true);
        return;
    }
    Polygon area = m_base_circle;
    area.shift_by(tip.point);
    // Tips closer than about a tenth of the tip radius share a key; a tip
    // radius under 9 units keys the exact position.
    const int32_t q = std::max(1, (m_params.tip_radius() + 1) / 10);
    const Point key(tip.point.x / q, tip.point.y / q);
    BranchElement e;
    BranchState& s = e.state;
    s.to_buildplate = to_buildplate;
    s.to_model_gracious = to_model_gracious;
    s.safe_radius = safe_radius;
    s.use_min_xy_dist = m_use_min_xy_dist;
    s.roof_above = roof_above;
    s.keep_round = keep_round;
    s.target_height = s.on_layer = int32_t(k);
    s.target_point = s.next_point = s.result_point = tip.point;
    s.until_move = hold;
    // When tips are forced to become roof, the layers the tip holds still are also the roof layers
    // it still owes.
    s.pending_roof_layers = m_force_tip_to_roof ? hold : 0;
    e.influence_area = {std::move(area)};
    if (buffer != nullptr)
        buffer->entries.emplace_back(TipBuffer::Tip{k, key, std::move(e)});
    else
        insert_tip(k, key, std::move(e));
}

// The first tip to claim a key on its layer wins, and later ones are dropped without a report, so
// the order of insertion decides which tip survives. The range check must come first, since
// m_keys[k] is read right after it.
void TipPlacer::insert_tip(size_t k, const Point& key, BranchElement&& element) {
    std::lock_guard<std::mutex> guard(m_element_lock);
    if (k >= m_layers.size() || !m_keys[k].insert(key).second)
        return;
    m_layers[k].push_back(std::move(element));
}

void TipPlacer::put_roof_locked(const Polygons& polygons, size_t k, size_t depth,
                                TipBuffer* buffer) {
    if (buffer != nullptr) {
        buffer->entries.emplace_back(TipBuffer::Roof{polygons, k, depth});
        return;
    }
    std::lock_guard<std::mutex> guard(storage_lock());
    put_roof(polygons, k, depth);
}

void TipPlacer::put_roofs(const std::vector<Polygons>& roofs, size_t k, TipBuffer* buffer) {
    if (buffer == nullptr) {
        RoofPlacer::put_roofs(roofs, k);
        return;
    }
    for (size_t depth = 0; depth < roofs.size() && depth <= k; ++depth)
        if (!roofs[depth].empty())
            buffer->entries.emplace_back(TipBuffer::Roof{roofs[depth], k - depth, depth});
}

// Passing nullptr to put_roof_locked makes it place the roof now instead of recording it again.
// Flushing the jobs' buffers one after another in job order is what makes the surviving duplicates
// independent of thread timing.
void TipPlacer::flush(TipBuffer& buffer) {
    for (auto& entry : buffer.entries) {
        if (auto* roof = std::get_if<TipBuffer::Roof>(&entry))
            put_roof_locked(roof->polygons, roof->layer, roof->depth, nullptr);
        else {
            auto& tip = std::get<TipBuffer::Tip>(entry);
            insert_tip(tip.layer, tip.key, std::move(tip.element));
        }
    }
    buffer.entries.clear();
}

void TipPlacer::place_tips_on_lines(TipLines lines, size_t k, size_t roof_tip_layers,
                                    size_t roof_layers_above, size_t hold_layers,
                                    TipBuffer* buffer) {
    check_tip_lines(lines);
    size_t dtt = 0;
    // dtt counts the roof layers made so far. With k = 10 and roof_tip_layers = 3, roofs land on
    // layers 10, 9 and 8 and the remaining tips on layer 7. The second test ends the loop at layer
    // 0, which gets tips but no roof from here.
    while (dtt < roof_tip_layers && k - dtt != 0) {
        const size_t j = k - dtt;
        auto [valid, invalid] = split_tip_lines(lines, [&](const TipPoint& tip) {
            return tip_valid_below(m_cache, m_params, int32_t(j), tip);
        });
        lines = std::move(valid);
        // Points that cannot continue below layer j become tips there and hold for the roof layers
        // they missed: in the example above, a point failing on layer 9 gets a hold of 2.
        for (const TipLine& run : invalid)
            for (const TipPoint& tip : run)
                add_tip(tip, j, uint32_t(roof_tip_layers - dtt), dtt + roof_layers_above != 0,
                        false, buffer);
        Polygons roofs;
        // The base circle has a radius of 10,000 units, so the tip radius is the scale in whole
        // multiples: 400,000 gives 40, and the integer division makes 405,000 give 40 as well.
        const double scale = double(m_params.tip_radius() / 10000);
        for (const TipLine& run : lines)
            for (const TipPoint& tip : run) {
                Polygon circle = m_base_circle;
                circle.scale_by(scale);
                circle.shift_by(tip.point);
                roofs.push_back(std::move(circle));
            }
        put_roof_locked(roofs, j, dtt + roof_layers_above, buffer);
        ++dtt;
    }
    for (const TipLine& run : lines) {
        const bool keep_round = m_params.tip_radius() < 3 * m_params.support_line_width &&
                                roof_tip_layers == 0 && dtt == 0 && run.size() > 5;
        // Roof layers already made count towards the hold: hold_layers = 5 after 3 roof layers
        // leaves 2, and after 6 it leaves 0, where a plain unsigned subtraction would wrap.
        for (const TipPoint& tip : run)
            add_tip(tip, k - dtt, uint32_t(dtt < hold_layers ? hold_layers - dtt : 0),
                    dtt + roof_layers_above != 0, keep_round, buffer);
    }
}

} // namespace Plyvex
