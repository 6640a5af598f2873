// Intermediate and base support layers, and trimming support by the object.

#include "engine/support/layered/IntermediateLayers.hpp"

#include "engine/geometry/ExPolygonOutlines.hpp"
#include "engine/geometry/ops/BooleanFamilies.hpp"
#include "engine/geometry/ops/OffsetFamilies.hpp"
#include "engine/print/Layer.hpp"
#include "engine/print/Print.hpp"
#include "engine/print/PrintObject.hpp"
#include "engine/print/PrintRegion.hpp"
#include "engine/slicing/ExtrusionLoop.hpp"
#include "engine/slicing/SlicingExceptions.hpp"
#include "engine/slicing/SurfaceType.hpp"
#include "engine/support/layered/SupportGenParams.hpp"
#include "engine/support/layered/TrimmingIslands.hpp"
#include "interfaces/scrivo/KVLog.h"

#include <tbb/parallel_for.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>

namespace Plyvex {
namespace {

// Splits the height between neighbouring contacts into intermediate layers, gives those their
// areas, and cuts support back where the object or bottom contacts are in the way. The split runs
// serially, as it allocates without a lock and may change top contacts; the other passes run in
// parallel, each task writing to its own layer. Trimming skips layers without polygons, so
// intermediate layers need generate_base_layers() first. Heights are in mm, polygon offsets in
// units of 1e-6 mm.
constexpr double layers_epsilon = 1e-4;

// The z at which a contact bounds the space to fill: the underside of a top contact, the top of
// any other layer.
double extreme_z(const SupportGenLayer& layer) {
    return layer.kind == SupportGenLayerType::TopContact ? layer.lower_z : layer.print_z;
}

// Allocates without locking, so only serial code may call it. The area comes later, from
// generate_base_layers().
SupportGenLayer& add_intermediate(SupportGenLayerStorage& storage, SupportGenLayerPtrs& out,
                                  double lower_z, double print_z, double height) {
    SupportGenLayer& layer = storage.allocate_unguarded(SupportGenLayerType::Intermediate);
    layer.lower_z = lower_z;
    layer.print_z = print_z;
    layer.height = height;
    out.push_back(&layer);
    return layer;
}

// Independent spans are divided by this height, so zero, negative, infinite and NaN values have to
// stop here; NaN fails the first comparison.
void check_max_support_layer_height(const PrintObject& object, double max_height) {
    if (max_height > 0 && std::isfinite(max_height))
        return;
    const std::string name =
        object.model_object() != nullptr ? object.model_object()->name : std::string();
    throw SlicingError("Support of object \"" + name + "\": the largest support layer height " +
                           std::to_string(max_height) +
                           " mm must be above 0 to place support layers in uniform steps",
                       object.id());
}

// Bands of half their width plus the xy gap along the region's overhang walls.
void append_overhang_wall_bands(const ExtrusionEntity& entity, float xy_gap, Polygons& out) {
    if (entity.is_collection()) {
        for (const ExtrusionEntity* inner :
             static_cast<const ExtrusionEntityCollection&>(entity).entities)
            append_overhang_wall_bands(*inner, xy_gap, out);
        return;
    }
    if (entity.is_loop()) {
        for (const ExtrusionPath& path : static_cast<const ExtrusionLoop&>(entity).paths)
            append_overhang_wall_bands(path, xy_gap, out);
        return;
    }
    const auto* path = dynamic_cast<const ExtrusionPath*>(&entity);
    if (path == nullptr || path->role() != ExtrusionRole::OverhangWall)
        return;
    const Points& pts = path->polyline.points;
    // A wall 0.4 mm wide gives 200000 units to each side of its centreline, plus the gap.
    const float band = float(0.5 * double(path->width) / 1e-6) + xy_gap;
    // A closed wall becomes a ring: the repeated end point is dropped, the loop is turned
    // counter-clockwise so that a positive offset grows it, and the inner outline is reversed to
    // count as a hole. If the loop is too narrow for the inner offset, its whole inside is
    // covered.
    if (pts.size() >= 3 && pts.front() == pts.back()) {
        Polygon loop(Points(pts.begin(), pts.end() - 1));
        loop.orient_counter_clockwise();
        const Polygons outer = offset_polygons(loop, band);
        out.insert(out.end(), outer.begin(), outer.end());
        for (Polygon inner : offset_polygons(loop, -band)) {
            std::reverse(inner.points.begin(), inner.points.end());
            out.push_back(std::move(inner));
        }
    } else if (pts.size() >= 2) {
        // An open wall becomes a ribbon whose butt ends stop at the wall's end points.
        const Polygons outline =
            offset_open_paths(path->polyline, band, JoinType::Square, 0., EndType::OpenButt);
        out.insert(out.end(), outline.begin(), outline.end());
    }
}

} // namespace

SupportGenLayerPtrs place_intermediate_layers(const PrintObject& object,
                                              const SupportGenParams& params,
                                              const SupportGenLayerPtrs& bottom_contacts,
                                              const SupportGenLayerPtrs& top_contacts,
                                              SupportGenLayerStorage& storage) {
    SupportGenLayerPtrs extremes;
    extremes.reserve(top_contacts.size() + bottom_contacts.size());
    extremes.insert(extremes.end(), top_contacts.begin(), top_contacts.end());
    extremes.insert(extremes.end(), bottom_contacts.begin(), bottom_contacts.end());
    SupportGenLayerPtrs out;
    if (extremes.empty())
        return out;
    // At equal heights top contacts come first, so the span above starts from the bottom contact
    // and skips the special case for a top contact at its lower end.
    std::stable_sort(extremes.begin(), extremes.end(),
                     [](const SupportGenLayer* a, const SupportGenLayer* b) {
                         const double za = extreme_z(*a);
                         const double zb = extreme_z(*b);
                         if (za != zb)
                             return za < zb;
                         return a->kind == SupportGenLayerType::TopContact &&
                                b->kind == SupportGenLayerType::BottomContact;
                     });
    const ObjectSlicingParams& slicing = object.slicing_parameters();
    const bool independent = object.print()->config().independent_support_layer_height.value;
    const double first_height = slicing.first_layer_height;
    if (independent)
        check_max_support_layer_height(object, slicing.max_support_layer_height);
    const double max_height = slicing.max_support_layer_height;
    const auto add_first_layer = [&] {
        add_intermediate(storage, out, 0., first_height, first_height);
    };

    const LayerPtrs& layers = object.layers();
    size_t object_index = 0;
    // An extreme at the raft's top is the lower end of the first span and closes none itself, so
    // the loop starts after it.
    size_t start =
        std::abs(extreme_z(*extremes.front()) - slicing.raft_interface_top) < layers_epsilon ? 1
                                                                                             : 0;
    bool first_handled = true;
    for (size_t e = start; e < extremes.size(); ++e) {
        SupportGenLayer& upper = *extremes[e];
        double z2 = extreme_z(upper);
        // An extreme at the first layer's height needs just that layer; the check of out keeps a
        // second extreme there from adding it again.
        if (std::abs(z2 - first_height) < layers_epsilon &&
            (out.empty() || out.back()->print_z < first_height)) {
            add_first_layer();
            first_handled = false;
            continue;
        }
        double z1 =
            first_handled || e == 0 ? slicing.raft_interface_top : extreme_z(*extremes[e - 1]);
        first_handled = false;
        // A span from the bed begins with the first layer at its own height, and the rest is split
        // from there.
        if (std::abs(z1) < layers_epsilon) {
            add_first_layer();
            z1 = first_height;
        }
        if (z2 - z1 == 0)
            continue;
        if (!independent) {
            // object_index is kept between spans: the extremes ascend, so layers already passed
            // are not needed again.
            while (object_index < layers.size() &&
                   layers[object_index]->print_z < z1 + layers_epsilon)
                ++object_index;
            // Fills the gap between the raft and the object's underside, for which no object layer
            // exists.
            if (object_index == 0 && z1 == slicing.raft_interface_top)
                add_intermediate(storage, out, slicing.raft_interface_top, slicing.object_bottom_z,
                                 slicing.object_bottom_z - slicing.raft_interface_top);
            for (; object_index < layers.size() &&
                   layers[object_index]->print_z < z2 + layers_epsilon;
                 ++object_index) {
                const Layer& layer = *layers[object_index];
                const double lower = object_index > 0 ? layers[object_index - 1]->print_z
                                                      : layer.print_z - layer.height;
                add_intermediate(storage, out, lower, layer.print_z, layer.height);
            }
            continue;
        }
        // Rounding up keeps the step within max_height: 1.0 to 2.0 with a limit of 0.3 gives 4
        // layers of 0.25 mm.
        double n = std::ceil((z2 - z1) / max_height);
        double step = (z2 - z1) / n;
        const SupportGenLayer* lower_extreme = e > 0 ? extremes[e - 1] : nullptr;
        // If the first step would end below the lower contact's top, or less than the smallest
        // layer height above it, a layer matching the contact is put beside it and the rest is
        // split anew. For a contact from 1.0 to 1.2, a smallest height of 0.08 and a step of 0.25,
        // 1.28 exceeds 1.25; with z2 at 2.0 and a limit of 0.3, the remaining 0.8 mm give 3 steps
        // of about 0.267.
        if (lower_extreme != nullptr && lower_extreme->kind == SupportGenLayerType::TopContact &&
            lower_extreme->print_z + params.min_support_layer_height >
                lower_extreme->lower_z + step) {
            add_intermediate(storage, out, lower_extreme->lower_z, lower_extreme->print_z,
                             lower_extreme->height);
            z1 = lower_extreme->print_z;
            n = std::ceil((z2 - z1) / max_height);
            if (!(n > 0))
                continue;
            step = (z2 - z1) / n;
        }
        // With a gap above the support, the top contact takes the uppermost step itself: its
        // height and lower_z are rewritten and one layer fewer is placed under it. The next span
        // starts from the new lower_z, so the extremes have to be handled in rising order.
        if (!params.zero_top_gap && upper.kind == SupportGenLayerType::TopContact) {
            upper.height = step;
            upper.lower_z = upper.print_z - step;
            z2 = upper.lower_z;
            n -= 1;
            if (!(n > 0))
                continue;
        }
        const auto count = size_t(n);
        double lower = z1;
        for (size_t i = 0; i < count; ++i) {
            // The last layer ends at z2 itself and each layer starts at the previous top, so
            // rounding leaves no gaps.
            const double top = i + 1 == count ? z2 : z1 + double(i + 1) * step;
            add_intermediate(storage, out, lower, top, step);
            lower = top;
        }
    }
    return out;
}

void generate_base_layers(const PrintObject& object, const SupportGenLayerPtrs& bottom_contacts,
                          const SupportGenLayerPtrs& top_contacts,
                          const SupportGenLayerPtrs& intermediate_layers,
                          const std::vector<Polygons>& support_areas) {
    const LayerPtrs& layers = object.layers();
    tbb::parallel_for(size_t(0), intermediate_layers.size(), [&](size_t k) {
        SupportGenLayer& layer = *intermediate_layers[k];
        scrivo::KVLog::Instance().debug(
            "Support generator - generate_base_layers - creating layer {} of {}", k,
            intermediate_layers.size());
        // Gathers the contacts that span this layer's whole height; one covering only part of it
        // cuts nothing. A contact from 1.0 to 1.4 is cut from a layer from 1.0 to 1.2, but not
        // from one from 0.9 to 1.2.
        Polygons contacts;
        for (size_t j = top_contacts.size(); j-- > 0;) {
            const SupportGenLayer& contact = *top_contacts[j];
            if (contact.lower_z > layer.print_z - layers_epsilon)
                continue;
            // The list rises by print_z, so the contacts still to come end no higher.
            if (contact.print_z < layer.lower_z + layers_epsilon)
                break;
            if (contact.lower_z - layers_epsilon <= layer.lower_z &&
                layer.print_z <= contact.print_z + layers_epsilon)
                contacts.insert(contacts.end(), contact.polygons.begin(), contact.polygons.end());
        }
        for (size_t j = bottom_contacts.size(); j-- > 0;) {
            const SupportGenLayer& contact = *bottom_contacts[j];
            const double bottom = contact.print_z - contact.height;
            if (bottom > layer.print_z - layers_epsilon)
                continue;
            if (contact.print_z < layer.print_z - layer.height + layers_epsilon)
                break;
            if (bottom - layers_epsilon <= layer.lower_z &&
                layer.print_z <= contact.print_z + layers_epsilon)
                contacts.insert(contacts.end(), contact.polygons.begin(), contact.polygons.end());
        }
        Polygons base;
        // The list size stands for no object layer at or below this height. Otherwise below ends
        // as the highest such layer, and support_areas needs an entry for it.
        size_t below = layers.size();
        for (size_t i = 0;
             i < layers.size() && layers[i]->print_z <= layer.print_z + layers_epsilon; ++i)
            below = i;
        if (below < layers.size()) {
            base = support_areas[below];
        } else if (!layers.empty()) {
            // Under the first object layer the lowest area is used, joined by the top contacts
            // that end no higher than that layer.
            base = support_areas[0];
            for (const SupportGenLayer* contact : top_contacts)
                if (contact->print_z <= layers[0]->print_z + layers_epsilon)
                    base.insert(base.end(), contact->polygons.begin(), contact->polygons.end());
        }
        layer.polygons =
            contacts.empty() ? std::move(base) : clip_diff(base, contacts, SafetyOffset::Yes);
        layer.kind = SupportGenLayerType::Base;
    });
}

void trim_support_layers_by_object(const PrintObject& object, const SupportGenParams& params,
                                   const SupportGenLayerPtrs& layers, double gap_above,
                                   double gap_below, TrimmingIslands& islands) {
    const ObjectSlicingParams& slicing = object.slicing_parameters();
    SupportGenLayerPtrs selected;
    for (SupportGenLayer* layer : layers)
        if (!layer->polygons.empty() && layer->print_z >= slicing.raft_contact_top + layers_epsilon)
            selected.push_back(layer);
    scrivo::KVLog::Instance().debug(
        "PrintObjectSupportMaterial::trim_support_layers_by_object() in parallel - start");
    const LayerPtrs& object_layers = object.layers();
    const PrintConfig& print_config = object.print()->config();
    const bool bridges_trim = !params.zero_top_gap && object.config().thick_bridges.value;
    const float gap = islands.gap();
    const auto far = float(TrimmingIslands::far_distance);
    // A support layer is trimmed by the object layers it overlaps (their
    // islands grown by the gap, or far where a sharp tail is near) and by
    // those it only comes close to (grown far).
    struct Reach {
        size_t first = 0;
        size_t end = 0;
    };
    // Three ways to overlap: equal tops, the support's top inside the object layer, or the object
    // layer's top inside the support. Both passes must use this same test, because the second
    // reads the islands the first has asked for.
    const auto overlaps_layer = [](const SupportGenLayer& support, const Layer& layer) {
        const double z = support.print_z;
        return std::abs(layer.print_z - z) < layers_epsilon ||
               (z > layer.print_z - layer.height && z < layer.print_z) ||
               (layer.print_z < z && support.lower_z < layer.print_z - layers_epsilon);
    };
    std::vector<Reach> reaches(selected.size());
    // An object layer can overlap one support layer and be close to another, so its flags are
    // combined.
    std::vector<uint8_t> uses(object_layers.size(), 0);
    for (size_t s = 0; s < selected.size(); ++s) {
        const SupportGenLayer& support = *selected[s];
        const double z = support.print_z;
        size_t i = 0;
        // With print_z 2.0, height 0.2 and both gaps 0.2, object layers ending at 1.6 or lower are
        // passed over, and the range ends before the layer whose underside is at 2.2.
        while (i < object_layers.size() &&
               object_layers[i]->print_z < z - support.height - gap_below + layers_epsilon)
            ++i;
        reaches[s].first = i;
        for (; i < object_layers.size(); ++i) {
            const Layer& layer = *object_layers[i];
            if (layer.print_z - layer.height > z + gap_above - layers_epsilon)
                break;
            uses[i] |= overlaps_layer(support, layer) ? TrimmingIslands::Overlapping
                                                      : TrimmingIslands::Close;
        }
        reaches[s].end = i;
    }
    // Has to finish before the parallel loop, whose tasks fetch the islands by reference.
    islands.prepare(uses);
    tbb::parallel_for(size_t(0), selected.size(), [&](size_t s) {
        SupportGenLayer& support = *selected[s];
        const double z = support.print_z;
        const double b = support.lower_z;
        Polygons trimming;
        for (size_t k = reaches[s].first; k < reaches[s].end; ++k) {
            const Polygons& part = overlaps_layer(support, *object_layers[k])
                                       ? islands.overlapping(k)
                                       : islands.close(k);
            trimming.insert(trimming.end(), part.begin(), part.end());
        }
        size_t i = reaches[s].end;
        // Goes on above the range because a bridge can hang lower than its layer. With a reach up
        // to 2.2, a layer from 2.4 to 2.6 is too high, but a bridging height of 0.5 puts its
        // underside at 2.1.
        for (bool scanning = bridges_trim; scanning && i < object_layers.size(); ++i) {
            const Layer& layer = *object_layers[i];
            for (size_t r = 0; r < layer.layer_regions.size(); ++r) {
                const RegionLayer& region = *layer.layer_regions[r];
                double t = region.region().average_bridging_height(print_config);
                if (t <= layers_epsilon)
                    t = layer.height;
                if (layer.print_z - t > z + gap_above - layers_epsilon) {
                    if (r == 0)
                        scanning = false;
                    break;
                }
                // The test of overlaps_layer again, with the bridging height in place of the layer
                // height.
                const bool overlaps = std::abs(layer.print_z - z) < layers_epsilon ||
                                      (z < layer.print_z && z > layer.print_z - t) ||
                                      (z > layer.print_z && layer.print_z - layers_epsilon > b);
                for (const Surface& surface : region.fill_surfaces.surfaces)
                    if (surface.surface_type == SurfaceType::BottomBridge) {
                        const Polygons grown = offset_polygons(
                            surface.expolygon, overlaps ? gap : far, JoinType::Square, 0.);
                        trimming.insert(trimming.end(), grown.begin(), grown.end());
                    }
                if (region.region().config().detect_overhang_wall.value)
                    append_overhang_wall_bands(region.perimeters, gap, trimming);
            }
            if (!scanning)
                break;
        }
        support.polygons = clip_diff(support.polygons, trimming);
    });
    scrivo::KVLog::Instance().debug(
        "PrintObjectSupportMaterial::trim_support_layers_by_object() in parallel - end");
}

void clip_top_contacts_by_bottom_contacts(const SupportGenLayerPtrs& bottom_contacts,
                                          const SupportGenLayerPtrs& top_contacts) {
    tbb::parallel_for(size_t(0), top_contacts.size(), [&](size_t t) {
        SupportGenLayer& top = *top_contacts[t];
        size_t j = bottom_contacts.size();
        while (j > 0 &&
               bottom_contacts[j - 1]->print_z - bottom_contacts[j - 1]->height - layers_epsilon >
                   top.lower_z)
            --j;
        // The contacts left start at or below the top contact's underside, so those that also
        // reach its top cover its whole height. A top contact from 1.0 to 1.2 is cut by a bottom
        // contact from 0.9 to 1.2; one from 1.1 to 1.3 was passed over above, and one from 0.8 to
        // 1.1 ends the loop.
        for (; j > 0 && top.print_z < bottom_contacts[j - 1]->print_z + layers_epsilon; --j)
            top.polygons = clip_diff(top.polygons, bottom_contacts[j - 1]->polygons);
    });
}

} // namespace Plyvex
