#include "engine/print/PrintObject.hpp"

#include "engine/geometry/ops/BooleanFamilies.hpp"
#include "engine/geometry/ops/OffsetFamilies.hpp"
#include "engine/print/Layer.hpp"
#include "engine/print/LayerPassLoop.hpp"
#include "engine/print/ObjectPassInputs.hpp"
#include "engine/print/Print.hpp"
#include "engine/print/PrintRegion.hpp"
#include "engine/print/SameSurfaces.hpp"
#include "engine/print/SharedLayerResults.hpp"
#include "engine/slicing/SurfaceLists.hpp"
#include "engine/utils/LogLine.hpp"

#include <algorithm>
#include <cstdio>
#include <mutex>
#include <utility>
#include <vector>

namespace Plyvex {

namespace {

// Overhangs print as ordinary bottoms only when automatic support holds
// them up without a gap.
bool overhangs_supported(const PrintObjectConfig& c) {
    if (!(c.enable_support.value || c.enforce_support_layers.value > 0))
        return false;
    if (c.support_top_z_distance.value != 0)
        return false;
    switch (c.support_type.value) {
    case stNormalAuto:
        return !c.bridge_no_support.value;
    case stTreeAuto:
        return c.support_interface_top_layers.value >= 1 && c.max_bridge_length.value == 0 &&
               !c.support_critical_regions_only.value;
    default:
        return false;
    }
}

ExPolygons opening(const ExPolygons& regions, float d) {
    return offset_twice_expolygons(regions, -d, d, JoinType::Miter, 3.0);
}

Surfaces retyped_copy(const Surfaces& surfaces, SurfaceType type) {
    Surfaces out = surfaces;
    for (Surface& s : out)
        s.surface_type = type;
    return out;
}

// The surfaces of `pieces` whose box meets the box of one of `others`, in
// order: one farther off shares no area with any of them and leaves their
// difference with it as it is.
SurfacesPtr pieces_near(Surfaces& pieces, const Surfaces& others) {
    std::vector<BoundingBox> boxes;
    boxes.reserve(others.size());
    for (const Surface& s : others)
        boxes.push_back(s.expolygon.contour.extents());
    SurfacesPtr near;
    for (Surface& s : pieces) {
        const BoundingBox box = s.expolygon.contour.extents();
        if (std::any_of(boxes.begin(), boxes.end(),
                        [&box](const BoundingBox& b) { return boxes_overlap(b, box); }))
            near.push_back(&s);
    }
    return near;
}

// Each layer's outlines grown by the safety offset, made once when the first
// neighbour asks: the layer above and the one below clip by the same growth.
class GrownOutlines {
public:
    explicit GrownOutlines(const LayerPtrs& layers)
        : m_layers(layers), m_made(layers.size()), m_grown(layers.size()) {}

    const ops::Paths& of(size_t i) const {
        std::call_once(m_made[i], [&] {
            m_grown[i] = ops::safety_offset(ops::path_source(m_layers[i]->sliced_polygons));
        });
        return m_grown[i];
    }

private:
    const LayerPtrs& m_layers;
    mutable std::vector<std::once_flag> m_made;
    mutable std::vector<ops::Paths> m_grown;
};

// Whether the surfaces' outlines are the list, in order.
bool outlines_are(const Surfaces& surfaces, const ExPolygons& list) {
    return std::equal(surfaces.begin(), surfaces.end(), list.begin(), list.end(),
                      [](const Surface& s, const ExPolygon& e) { return s.expolygon == e; });
}

// Groups of layers that classify alike (see SharedLayerResults): a layer whose
// neighbours above and below both have its slices as outlines is all
// internal, made from its slices alone, so a run of such layers with equal
// slices shares the result. Comparing layers with the region's merged fill
// surfaces (counterbore bridging) or with the neighbour's region (interface
// shells) is left to each layer.
std::vector<size_t> enclosed_run_leaders(const LayerPtrs& layers, size_t region, size_t count,
                                         bool interface_mode) {
    const auto enclosed = [&](size_t i) {
        const RegionLayer& lm = *layers[i]->layer_regions[region];
        return !interface_mode &&
               lm.region().config().counterbore_hole_bridging.value != chbSacrificialLayer &&
               i > 0 && i + 1 < layers.size() &&
               outlines_are(lm.slices.surfaces, layers[i + 1]->sliced_polygons) &&
               outlines_are(lm.slices.surfaces, layers[i - 1]->sliced_polygons);
    };
    std::vector<size_t> leader(count);
    bool previous_enclosed = false;
    for (size_t i = 0; i < count; ++i) {
        const bool now = enclosed(i);
        leader[i] = now && previous_enclosed &&
                            same_surfaces(layers[i]->layer_regions[region]->slices.surfaces,
                                          layers[i - 1]->layer_regions[region]->slices.surfaces)
                        ? leader[i - 1]
                        : i;
        previous_enclosed = now;
    }
    return leader;
}

// Groups of layers whose typed slices and infill areas are equal: their fill
// surfaces are equal too.
std::vector<size_t> equal_fill_leaders(const LayerPtrs& layers, size_t region) {
    std::vector<size_t> leader(layers.size());
    for (size_t i = 0; i < layers.size(); ++i) {
        const auto same_as_previous = [&] {
            const RegionLayer& lm = *layers[i]->layer_regions[region];
            const RegionLayer& previous = *layers[i - 1]->layer_regions[region];
            return lm.fill_expolygons == previous.fill_expolygons &&
                   same_surfaces(lm.slices.surfaces, previous.slices.surfaces);
        };
        leader[i] = i > 0 && same_as_previous() ? leader[i - 1] : i;
    }
    return leader;
}

struct Classification {
    const LayerPtrs& layers;
    const GrownOutlines& grown;
    size_t region;
    bool interface_mode;
    SurfaceType overhang_kind;
    // One list per layer in interface mode, else none.
    std::vector<Surfaces>& new_lists;
    // The internal part, shared by the layers of a run of equal enclosed ones.
    SharedLayerResults<ExPolygons>& internal_parts;

    void classify(size_t i) const {
        Layer& layer = *layers[i];
        RegionLayer& lm = *layer.layer_regions[region];
        const Layer* upper = i + 1 < layers.size() ? layers[i + 1] : nullptr;
        const Layer* lower = i > 0 ? layers[i - 1] : nullptr;
        const float d = float(scaled_flow_length(lm.flow(FlowRole::OuterWall).width())) / 10.f;

        ExPolygons slices = lm.slices.to_expolygons();
        if (lm.region().config().counterbore_hole_bridging.value == chbSacrificialLayer)
            slices = clip_union_expolygons(slices, lm.fill_surfaces.to_expolygons());

        // Where the neighbour's outlines are these very slices, the
        // difference with them grown by the safety offset is empty.
        const auto same_as = [&slices](const Layer& other) {
            return other.sliced_polygons == slices;
        };
        Surfaces top;
        if (upper && !interface_mode && same_as(*upper)) {
            // Nothing uncovered above.
        } else if (upper) {
            const ExPolygons uncovered =
                interface_mode
                    ? clip_diff_expolygons(slices, upper->layer_regions[region]->slices.surfaces,
                                           SafetyOffset::Yes)
                    : clip_diff_expolygons(slices, grown.of(i + 1));
            surfaces_append_moved(top, opening(uncovered, d), SurfaceType::Top);
        } else {
            top = retyped_copy(lm.slices.surfaces, SurfaceType::Top);
        }

        Surfaces bottom;
        if (lower && !interface_mode && same_as(*lower)) {
            // Nothing overhangs the layer below.
        } else if (lower) {
            surfaces_append_moved(bottom, opening(clip_diff_expolygons(slices, grown.of(i - 1)), d),
                                  overhang_kind);
            if (interface_mode) {
                // Standing on another region of the layer below.
                const Polygons on_lower = clip_intersect(slices, lower->sliced_polygons);
                surfaces_append_moved(
                    bottom,
                    opening(clip_diff_expolygons(on_lower,
                                                 lower->layer_regions[region]->slices.surfaces,
                                                 SafetyOffset::Yes),
                            d),
                    SurfaceType::Bottom);
            }
        } else {
            bottom = retyped_copy(lm.slices.surfaces, SurfaceType::Bottom);
        }

        // A membrane both top and bottom stays bottom.
        if (!top.empty() && !bottom.empty()) {
            ExPolygons top_only =
                clip_diff_expolygons(surfaces_to_polygons(top), pieces_near(bottom, top));
            top.clear();
            surfaces_append_moved(top, std::move(top_only), SurfaceType::Top);
        }

        Surfaces& out = interface_mode ? new_lists[i] : lm.slices.surfaces;
        ExPolygons previous;
        if (interface_mode) {
            previous = std::move(slices);
        } else {
            Surfaces backup = std::move(lm.slices.surfaces);
            lm.slices.surfaces.clear();
            previous.reserve(backup.size());
            for (Surface& s : backup)
                previous.push_back(std::move(s.expolygon));
        }
        Polygons classified = surfaces_to_polygons(top);
        const Polygons bottom_outlines = surfaces_to_polygons(bottom);
        classified.insert(classified.end(), bottom_outlines.begin(), bottom_outlines.end());
        ExPolygons internal =
            internal_parts.of(i, [&] { return clip_diff_expolygons(previous, classified); });
        // The list lives until the layer is written: room for exactly its surfaces, not
        // the slack of growing appends (about 45% of the elephant's).
        out.reserve(out.size() + internal.size() + top.size() + bottom.size());
        surfaces_append_moved(out, std::move(internal), SurfaceType::Internal);
        for (Surfaces* part : {&top, &bottom})
            out.insert(out.end(), std::make_move_iterator(part->begin()),
                       std::make_move_iterator(part->end()));
    }
};

} // namespace

void PrintObject::detect_solid_surfaces() {
    PrintObject& object = *this;
    log_line_printf("Detecting solid surfaces...");
    const Print& print = owning_print_of(object);
    const LayerPtrs& layers = object.layers();
    const size_t layer_count = layers.size();
    const size_t region_count = printing_region_count(object);
    const bool spiral = print.config().spiral_mode.value;
    const bool interface_mode = object.config().interface_shells.value && !spiral;
    if (region_count == 0) {
        object.set_typed_slices(true);
        return;
    }
    const size_t vase_count =
        spiral ? std::min(layer_count,
                          size_t(std::max(
                              0, printing_region(object, 0).config().bottom_shell_layers.value)))
               : layer_count;
    const SurfaceType overhang_kind =
        overhangs_supported(object.config()) ? SurfaceType::Bottom : SurfaceType::BottomBridge;

    // The pass leaves the layers' outlines as they are: every region clips by
    // the same growth of them.
    const GrownOutlines grown(layers);
    for (size_t r = 0; r < region_count; ++r) {
        log_line_printf("Detecting solid surfaces for region %zu in parallel - start", r);
        std::vector<Surfaces> new_lists(interface_mode ? vase_count : 0);
        const size_t classified =
            spiral ? (vase_count > 1 ? vase_count - 1 : vase_count) : layer_count;
        SharedLayerResults<ExPolygons> internal_parts(
            enclosed_run_leaders(layers, r, classified, interface_mode));
        const Classification pass{layers,    grown,         r, interface_mode, overhang_kind,
                                  new_lists, internal_parts};
        parallel_for_layers(classified, 1, [&](size_t i) {
            print.raise_if_canceled();
            pass.classify(i);
        });
        print.raise_if_canceled();
        if (interface_mode)
            for (size_t i = 0; i < vase_count; ++i)
                layers[i]->layer_regions[r]->slices.surfaces = std::move(new_lists[i]);
        if (spiral) {
            auto retype = [&](size_t i, SurfaceType type) {
                for (Surface& s : layers[i]->layer_regions[r]->slices.surfaces)
                    s.surface_type = type;
            };
            if (vase_count > 1)
                retype(vase_count - 1, SurfaceType::Top);
            for (size_t i = vase_count; i < layer_count; ++i)
                retype(i, SurfaceType::Internal);
        }
        log_line_printf("Detecting solid surfaces for region %zu - clipping in parallel - start",
                        r);
        SharedLayerResults<Surfaces> fill_surfaces(equal_fill_leaders(layers, r));
        parallel_for_layers(layer_count, 1, [&](size_t i) {
            print.raise_if_canceled();
            RegionLayer& lm = *layers[i]->layer_regions[r];
            lm.fill_surfaces.surfaces =
                fill_surfaces.of(i, [&] { return lm.slices_clipped_by_type(); });
        });
        print.raise_if_canceled();
        log_line_printf("Detecting solid surfaces for region %zu - clipping in parallel - end", r);
    }
    object.set_typed_slices(true);
}

} // namespace Plyvex
