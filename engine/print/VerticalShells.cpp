#include "engine/print/PrintObject.hpp"

#include "engine/geometry/ExPolygonOutlines.hpp"
#include "engine/geometry/ops/BooleanFamilies.hpp"
#include "engine/geometry/ops/BoxCropping.hpp"
#include "engine/geometry/ops/OffsetFamilies.hpp"
#include "engine/print/InfillClosings.hpp"
#include "engine/print/Layer.hpp"
#include "engine/print/LayerPassLoop.hpp"
#include "engine/print/ObjectPassInputs.hpp"
#include "engine/print/Print.hpp"
#include "engine/print/PrintRegion.hpp"
#include "engine/print/SharedLayerResults.hpp"
#include "engine/slicing/SurfaceLists.hpp"
#include "engine/utils/LogLine.hpp"

#include <algorithm>
#include <cstdio>
#include <limits>
#include <map>
#include <optional>
#include <utility>
#include <vector>

namespace Plyvex {

namespace {

struct VerticalShellCacheEntry {
    // Top and bottom slice surfaces of the layer, slightly grown.
    Polygons top;
    Polygons bottom;
    // Where the layer holds infill.
    Polygons holes;
};

struct RegionFlows {
    float solid_spacing, outer_width, outer_spacing, inner_spacing;
    explicit RegionFlows(const RegionLayer& lm) {
        solid_spacing = float(scaled_flow_length(lm.flow(FlowRole::InternalSolidInfill).spacing()));
        const Flow outer = lm.flow(FlowRole::OuterWall);
        outer_width = float(scaled_flow_length(outer.width()));
        outer_spacing = float(scaled_flow_length(outer.spacing()));
        inner_spacing = float(scaled_flow_length(lm.flow(FlowRole::InnerWall).spacing()));
    }
};

void append(Polygons& into, Polygons&& from) {
    if (into.empty())
        into = std::move(from);
    else
        into.insert(into.end(), std::make_move_iterator(from.begin()),
                    std::make_move_iterator(from.end()));
}

Polygons grown_of_types(RegionLayer& lm, std::initializer_list<SurfaceType> types, float grow) {
    return offset_polygons(lm.slices.select_by_types(types), grow);
}

void build_shared_entry(const Layer& layer, VerticalShellCacheEntry& entry) {
    float perimeter_offset = 0;
    float min_spacing = std::numeric_limits<float>::max();
    for (RegionLayer* lm : layer.layer_regions) {
        const RegionFlows f(*lm);
        const float grow = f.solid_spacing * 0.05f;
        append(entry.top, grown_of_types(*lm, {SurfaceType::Top}, grow));
        append(entry.bottom,
               grown_of_types(*lm, {SurfaceType::Bottom, SurfaceType::BottomBridge}, grow));
        int32_t perimeters = 0;
        for (const Surface& s : lm->slices.surfaces)
            perimeters = std::max<int32_t>(perimeters, s.extra_perimeters);
        perimeters += lm->region().config().wall_loops.value;
        if (perimeters != 0) {
            const float candidate =
                0.5f * (f.outer_width + f.outer_spacing) + float(perimeters - 1) * f.inner_spacing;
            perimeter_offset = std::max(perimeter_offset, candidate);
            min_spacing = std::min(min_spacing, std::min(f.outer_spacing, f.inner_spacing));
        }
        append(entry.holes, expolygons_to_polygons(lm->fill_expolygons));
    }
    entry.top = clip_union(entry.top);
    entry.bottom = clip_union(entry.bottom);
    if (perimeter_offset > 0)
        append(entry.holes, offset_twice(layer.sliced_polygons, 0.3f * min_spacing,
                                         -(perimeter_offset + 0.3f * min_spacing)));
    entry.holes = clip_union(entry.holes);
}

void build_region_entry(const Layer& layer, size_t region, VerticalShellCacheEntry& entry) {
    RegionLayer& lm = *layer.layer_regions[region];
    const float grow = RegionFlows(lm).solid_spacing * 0.05f;
    entry.top = grown_of_types(lm, {SurfaceType::Top}, grow);
    entry.bottom = grown_of_types(lm, {SurfaceType::Bottom, SurfaceType::BottomBridge}, grow);
    if (entry.holes.empty())
        for (const RegionLayer* other : layer.layer_regions)
            append(entry.holes, expolygons_to_polygons(other->fill_expolygons));
}

// The internal volume's outlines with their boxes.
struct BoxedOutlines {
    const Polygons& outlines;
    std::vector<BoundingBox> boxes;

    explicit BoxedOutlines(const Polygons& polygons) : outlines(polygons) {
        boxes.reserve(outlines.size());
        for (const Polygon& p : outlines)
            boxes.push_back(p.extents());
    }
};

// object_volume gives the layer's slices shared with both neighbours, and
// internal_volume the closed outlines of its internal surfaces; each is made
// when the first piece asks for it: a layer whose pieces are all settled by
// their area makes neither.
template <class ObjectVolume, class InternalVolume>
bool drop_regularised_piece(const ExPolygon& piece, double s, ObjectVolume&& object_volume,
                            InternalVolume&& internal_volume) {
    const double area = piece.net_area();
    if (area >= s * 1500000) {
        if (area >= s * 8000000)
            return false;
        // Only the volume within the piece's box can cover it: the outlines
        // are thinned outside the box first (the edges that reach into it
        // stay as they are).
        if (!clip_diff(piece, crop_polygons_to_box(object_volume(), piece.contour.extents()))
                 .empty())
            return false;
    }
    const Polygons grown = offset_polygons(piece, float(s));
    // Whether the grown piece splits or removes no outline of the volume. An
    // outline whose box misses the piece's comes out of the difference as
    // itself, so only those near the piece are clipped.
    BoundingBox reach;
    for (const Polygon& p : grown)
        for (const Point& q : p.points)
            reach.include(q);
    const BoxedOutlines& volume = internal_volume();
    Polygons near;
    for (size_t k = 0; k < volume.boxes.size(); ++k)
        if (boxes_overlap(volume.boxes[k], reach))
            near.push_back(volume.outlines[k]);
    return clip_diff(near, grown).size() >= near.size();
}

// The outlines of the surfaces that may become shell.
Polygons internal_polygons(RegionLayer& lm) {
    return surface_pointers_to_polygons(lm.fill_surfaces.select_by_types(
        {SurfaceType::Internal, SurfaceType::InternalVoid, SurfaceType::InternalSolid}));
}

// The neighbours whose shells reach a layer: those above from the layer up
// to top_end, those below from it down to bottom_end (both excluded). A side
// counted in the configuration (top, bottom) that reaches no neighbour takes
// the layer's own surfaces on the next one instead.
struct ShellReach {
    int64_t top_end;
    int64_t bottom_end;
    bool top = false;
    bool bottom = false;
};

ShellReach shell_reach(const LayerPtrs& layers, size_t region, size_t count, size_t index) {
    const auto i = int64_t(index);
    const auto n_layers = int64_t(count);
    const Layer& layer = *layers[index];
    const PrintRegionConfig& config = layer.layer_regions[region]->region().config();
    ShellReach reach{i + 1, i - 1};
    if (const int32_t n = config.top_shell_layers.value; n > 0) {
        reach.top = true;
        int64_t& j = reach.top_end;
        while (j < n_layers && (j < i + n || layers[size_t(j)]->print_z - layer.print_z <
                                                 config.top_shell_thickness.value - 0.0001))
            ++j;
    }
    if (const int32_t n = config.bottom_shell_layers.value; n > 0) {
        reach.bottom = true;
        const double bottom_z = layer.print_z - layer.height;
        int64_t& j = reach.bottom_end;
        while (j >= 0 &&
               (j > i - n || bottom_z - (layers[size_t(j)]->print_z - layers[size_t(j)]->height) <
                                 config.bottom_shell_thickness.value - 0.0001))
            --j;
    }
    return reach;
}

// Numbers for a list per layer, equal for equal lists: same_as_previous(k),
// asked for every layer in turn, compares layer k's list point by point with
// layer k - 1's, so equal numbers mean equal lists (a run of equal layers
// gets one number).
template <class SameAsPrevious>
std::vector<uint32_t> number_equal_runs(size_t count, SameAsPrevious&& same_as_previous) {
    std::vector<uint32_t> kind(count);
    for (size_t k = 0; k < count; ++k)
        kind[k] = same_as_previous(k) && k > 0 ? kind[k - 1] : uint32_t(k);
    return kind;
}

// The part of a layer's internal surfaces where it or a neighbour its shells
// reach holds no infill: the internal surfaces less the layer's holes
// intersected with each neighbour's, those above first. Layers that read
// equal internal surfaces and holes in the same order (a run of equal
// layers) share one result, made by whichever needs it first and dropped
// after its last use.
class BareInternal {
public:
    // internal_kind numbers the layers' internal surfaces as they are before
    // the pass.
    BareInternal(const std::vector<VerticalShellCacheEntry>& cache,
                 const std::vector<ShellReach>& reaches, const std::vector<uint32_t>& internal_kind)
        : m_cache(cache), m_reaches(reaches), m_results(leaders(internal_kind)) {}

    // internal: the layer's internal surfaces, as numbered. Whoever of a
    // group comes first reads its own lists: they equal the leader's.
    Polygons of(size_t index, const Polygons& internal) {
        return m_results.of(index, [&] { return clip_diff(internal, intersected_holes(index)); });
    }

private:
    std::vector<size_t> leaders(const std::vector<uint32_t>& internal_kind) const {
        const std::vector<uint32_t> kind = number_equal_runs(m_cache.size(), [&](size_t k) {
            return k > 0 && m_cache[k].holes == m_cache[k - 1].holes;
        });
        std::map<std::vector<uint32_t>, size_t> first;
        std::vector<size_t> leader(m_cache.size());
        for (size_t k = 0; k < m_cache.size(); ++k) {
            std::vector<uint32_t> chain{internal_kind[k], kind[k]};
            for_each_neighbour(k, [&](size_t j) { chain.push_back(kind[j]); });
            leader[k] = first.try_emplace(std::move(chain), k).first->second;
        }
        return leader;
    }

    template <class Visit>
    void for_each_neighbour(size_t index, Visit&& visit) const {
        const ShellReach& reach = m_reaches[index];
        for (int64_t j = int64_t(index) + 1; j < reach.top_end; ++j)
            visit(size_t(j));
        for (int64_t j = int64_t(index) - 1; j > reach.bottom_end; --j)
            visit(size_t(j));
    }

    Polygons intersected_holes(size_t index) const {
        Polygons holes = m_cache[index].holes;
        for_each_neighbour(index, [&](size_t j) {
            const Polygons& h = m_cache[j].holes;
            holes = holes.empty() || h.empty() ? Polygons() : clip_intersect(holes, h);
        });
        return holes;
    }

    const std::vector<VerticalShellCacheEntry>& m_cache;
    const std::vector<ShellReach>& m_reaches;
    SharedLayerResults<Polygons> m_results;
};

struct ShellStep {
    const LayerPtrs& layers;
    const std::vector<VerticalShellCacheEntry>& cache;
    const std::vector<ShellReach>& reaches;
    BareInternal& bare_internal;
    InfillClosings& closings;
    size_t region;
    size_t count; // layers handled

    void run(size_t index) const {
        const auto i = int64_t(index);
        const auto n_layers = int64_t(count);
        Layer& layer = *layers[index];
        RegionLayer& lm = *layer.layer_regions[region];
        const RegionFlows flows(lm);
        const double s = double(flows.solid_spacing) * 1.05;
        const ShellReach& reach = reaches[index];

        Polygons shell;
        auto merge_shell = [&shell](const Polygons& p) {
            if (shell.empty()) {
                shell = p;
            } else if (!p.empty()) {
                shell.insert(shell.end(), p.begin(), p.end());
                shell = clip_union(shell);
            }
        };

        for (int64_t j = i + 1; j < reach.top_end; ++j)
            merge_shell(cache[size_t(j)].top);
        if (reach.top && reach.top_end == i + 1 && i + 1 < n_layers)
            merge_shell(clip_intersect(offset_polygons(cache[index].top, flows.outer_spacing),
                                       layers[index + 1]->sliced_polygons));
        for (int64_t j = i - 1; j > reach.bottom_end; --j)
            merge_shell(cache[size_t(j)].bottom);
        if (reach.bottom && reach.bottom_end == i - 1 && i > 0)
            merge_shell(clip_intersect(offset_polygons(cache[index].bottom, flows.outer_spacing),
                                       layers[index - 1]->sliced_polygons));

        const Polygons internal = internal_polygons(lm);
        // Clipping leaves nothing of an empty subject: such a clip is not run.
        if (!shell.empty())
            shell = clip_intersect(shell, internal, SafetyOffset::Yes);
        append(shell, bare_internal.of(index, internal));
        if (shell.empty())
            return;
        append(shell, surface_pointers_to_polygons(
                          lm.fill_surfaces.select_by_type(SurfaceType::InternalSolid)));

        ExPolygons reg = clip_union_expolygons(shell, ops::FillRule::NonZero);
        reg = offset_twice_expolygons(reg, float(-0.325 * s), float(0.925 * s), JoinType::Square);
        reg = offset_to_expolygons(reg, float(-0.4 * s), JoinType::Square);

        std::optional<Polygons> object_volume;
        const auto volume = [&]() -> const Polygons& {
            if (!object_volume)
                object_volume = i > 0 && index + 1 < layers.size()
                                    ? clip_intersect(layers[index - 1]->sliced_polygons,
                                                     layers[index + 1]->sliced_polygons)
                                    : Polygons();
            return *object_volume;
        };
        std::optional<BoxedOutlines> internal_outlines;
        const auto internal_volume = [&]() -> const BoxedOutlines& {
            if (!internal_outlines)
                internal_outlines.emplace(closings.keep(index, internal));
            return *internal_outlines;
        };
        std::erase_if(reg, [&](const ExPolygon& p) {
            return drop_regularised_piece(p, s, volume, internal_volume);
        });
        if (reg.empty())
            return;

        ExPolygons new_solid = clip_intersect_expolygons(internal, reg);
        ExPolygons new_internal =
            clip_diff_expolygons(lm.fill_surfaces.select_by_type(SurfaceType::Internal), reg);
        const SurfacesPtr voids = lm.fill_surfaces.select_by_type(SurfaceType::InternalVoid);
        ExPolygons new_void = voids.empty() ? ExPolygons() : clip_diff_expolygons(voids, reg);
        lm.fill_surfaces.keep_types(
            {SurfaceType::Top, SurfaceType::Bottom, SurfaceType::BottomBridge});
        surfaces_append_moved(lm.fill_surfaces.surfaces, std::move(new_internal),
                              SurfaceType::Internal);
        surfaces_append_moved(lm.fill_surfaces.surfaces, std::move(new_void),
                              SurfaceType::InternalVoid);
        surfaces_append_moved(lm.fill_surfaces.surfaces, std::move(new_solid),
                              SurfaceType::InternalSolid);
    }
};

} // namespace

void PrintObject::discover_vertical_shells() {
    InfillClosings unused(m_layers.size());
    discover_vertical_shells(unused);
}

void PrintObject::discover_vertical_shells(InfillClosings& closings) {
    PrintObject& object = *this;
    log_line_printf("Discovering vertical shells...");
    const Print& print = owning_print_of(object);
    const LayerPtrs& layers = object.layers();
    const size_t region_count = printing_region_count(object);
    if (region_count == 0)
        return;
    const size_t count =
        print.config().spiral_mode.value
            ? std::min(layers.size(),
                       size_t(std::max(
                           0, printing_region(object, 0).config().bottom_shell_layers.value)))
            : layers.size();
    // The entries are made a layer a task: the costly layers come in runs
    // (where a model is widest), which chunks of many layers left to one
    // worker while the others waited.
    std::vector<VerticalShellCacheEntry> cache(count);
    auto ensures_all = [&](size_t r) {
        return printing_region(object, r).config().ensure_vertical_shell_thickness.value == evstAll;
    };
    const bool all_regions = region_count > 1 && !object.config().interface_shells.value;
    if (all_regions) {
        bool any = false;
        for (size_t r = 0; r < region_count; ++r)
            any = any || ensures_all(r);
        if (!any)
            return;
        log_line_printf("Discovering vertical shells in parallel - start : cache top / bottom");
        parallel_for_layers(count, 1, [&](size_t i) {
            print.raise_if_canceled();
            build_shared_entry(*layers[i], cache[i]);
        });
        print.raise_if_canceled();
        log_line_printf("Discovering vertical shells in parallel - end : cache top / bottom");
    }
    for (size_t r = 0; r < region_count; ++r) {
        if (!ensures_all(r))
            continue;
        if (!all_regions) {
            log_line_printf(
                "Discovering vertical shells for region %zu in parallel - start : cache "
                "top / bottom",
                r);
            parallel_for_layers(count, 1, [&](size_t i) {
                print.raise_if_canceled();
                build_region_entry(*layers[i], r, cache[i]);
            });
            print.raise_if_canceled();
            log_line_printf(
                "Discovering vertical shells for region %zu in parallel - end : cache top / bottom",
                r);
        }
        log_line_printf("Discovering vertical shells for region %zu in parallel - start : ensure "
                        "vertical wall thickness",
                        r);
        std::vector<ShellReach> reaches(count);
        for (size_t i = 0; i < count; ++i)
            reaches[i] = shell_reach(layers, r, count, i);
        Polygons previous;
        BareInternal bare_internal(cache, reaches, number_equal_runs(count, [&](size_t k) {
                                       Polygons current =
                                           internal_polygons(*layers[k]->layer_regions[r]);
                                       const bool same = current == previous;
                                       previous = std::move(current);
                                       return same;
                                   }));
        const ShellStep step{layers, cache, reaches, bare_internal, closings, r, count};
        parallel_for_layers(count, 1, [&](size_t i) {
            print.raise_if_canceled();
            step.run(i);
        });
        print.raise_if_canceled();
        log_line_printf("Discovering vertical shells for region %zu in parallel - end", r);
    }
}

} // namespace Plyvex
