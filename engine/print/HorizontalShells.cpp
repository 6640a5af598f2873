/*
 * Spreads the top and bottom surfaces of a region layer into its neighbours as InternalSolid
 * areas, region by region and from the first layer up. For each surface kind,
 * discover_horizontal_shells gathers the seed outlines and walks away from them, down from a top
 * or up from a bottom, while project_onto rewrites the fill surfaces of each neighbour reached.
 * The outlines pass by reference, so what one neighbour trims is gone for those further out.
 * Neighbours change in place and later layers read them again, so the loops depend on their order.
 */
#include "engine/print/PrintObject.hpp"

#include "engine/geometry/ExPolygonOutlines.hpp"
#include "engine/geometry/ops/BooleanFamilies.hpp"
#include "engine/geometry/ops/OffsetFamilies.hpp"
#include "engine/print/Layer.hpp"
#include "engine/print/ObjectPassInputs.hpp"
#include "engine/print/Print.hpp"
#include "engine/print/PrintRegion.hpp"
#include "engine/slicing/SurfaceLists.hpp"
#include "engine/utils/LogLine.hpp"

#include <cstdio>
#include <cstdlib>
#include <utility>

namespace Plyvex {

namespace {

// Grows back 10 units more than it shrank, so that subtracting the result leaves the parts
// narrower than about twice the margin and no slivers along the edges of wide ones.
Polygons opening_with_margin(const Polygons& polygons, float margin) {
    return shrink_then_grow(polygons, margin, margin + 10.f, JoinType::Miter, 5.0);
}

enum class Neighbour { Stop, Next };

// Projects `solid` of region layer lm onto nm; may shrink `solid` for the
// neighbours further out.
Neighbour project_onto(const RegionLayer& lm, RegionLayer& nm, Polygons& solid) {
    const PrintRegionConfig& config = lm.region().config();
    const auto ensure = config.ensure_vertical_shell_thickness.value;
    const bool hollow = config.sparse_infill_density.value == 0;

    Polygons new_solid =
        clip_intersect(solid,
                       surface_pointers_to_polygons(nm.fill_surfaces.select_by_types(
                           {SurfaceType::Internal, SurfaceType::InternalSolid})),
                       SafetyOffset::Yes);
    // Without any overlap, hollow regions and the modes evstNone and evstCriticalOnly end the
    // walk; in other modes it goes on and may meet infill again further out.
    if (new_solid.empty())
        return hollow || ensure == evstNone || ensure == evstCriticalOnly ? Neighbour::Stop
                                                                          : Neighbour::Next;

    // Parts narrower than about 2 * f1 outer wall widths are dropped: with 0.4 mm walls, 0.8 mm in
    // a hollow region, 0.4 mm for evstNone and 0.16 mm for evstCriticalOnly. Zero skips the step.
    const float f1 = hollow                       ? 1.0f
                     : ensure == evstNone         ? 0.5f
                     : ensure == evstCriticalOnly ? 0.2f
                                                  : 0.f;
    if (f1 > 0) {
        const float margin = float(scaled_flow_length(nm.flow(FlowRole::OuterWall).width())) * f1;
        const Polygons too_narrow = clip_diff(new_solid, opening_with_margin(new_solid, margin));
        if (!too_narrow.empty()) {
            // Trimming `solid` as well keeps a dropped part from coming back on the next
            // neighbour. If nothing is left of it, the next call finds no overlap and stops.
            solid = clip_diff(new_solid, too_narrow);
            new_solid = solid;
        }
    }

    // What remains but is narrower than about 2 * f2 solid infill widths is widened, not dropped.
    // The growth goes into new_solid only, so it does not add up from neighbour to neighbour.
    const float f2 = ensure == evstNone ? 1.0f : 3.0f;
    const float margin =
        float(scaled_flow_length(lm.flow(FlowRole::InternalSolidInfill).width())) * f2;
    const Polygons too_narrow = clip_diff(new_solid, opening_with_margin(new_solid, margin));
    if (!too_narrow.empty()) {
        const Polygons widened =
            clip_intersect(offset_polygons(too_narrow, margin),
                           surface_pointers_to_polygons(nm.fill_surfaces.select_by_types(
                               {SurfaceType::Internal, SurfaceType::InternalSolid,
                                SurfaceType::InternalVoid, static_cast<SurfaceType>(7)})));
        new_solid.insert(new_solid.end(), widened.begin(), widened.end());
    }

    // The old surfaces are set aside and the list is rebuilt by precedence: solid, then Internal
    // outside it, then top and bottom surfaces outside both. The widening above reads the list, so
    // it must come before this move.
    SurfaceSet backup;
    backup.surfaces = std::move(nm.fill_surfaces.surfaces);
    nm.fill_surfaces.surfaces.clear();
    const Polygons kept_solid =
        surface_pointers_to_polygons(backup.select_by_type(SurfaceType::InternalSolid));
    new_solid.insert(new_solid.end(), kept_solid.begin(), kept_solid.end());
    ExPolygons solid_area = clip_union_expolygons(new_solid, ops::FillRule::NonZero);
    Polygons covered = expolygons_to_polygons(solid_area);
    surfaces_append_moved(nm.fill_surfaces.surfaces, std::move(solid_area),
                          SurfaceType::InternalSolid);
    ExPolygons internal = clip_diff_expolygons(backup.select_by_type(SurfaceType::Internal),
                                               covered, SafetyOffset::Yes);
    const Polygons internal_outlines = expolygons_to_polygons(internal);
    covered.insert(covered.end(), internal_outlines.begin(), internal_outlines.end());
    surfaces_append_moved(nm.fill_surfaces.surfaces, std::move(internal), SurfaceType::Internal);
    backup.keep_types({SurfaceType::Top, SurfaceType::Bottom, SurfaceType::BottomBridge});
    for (const SurfacesPtr& group : backup.group())
        append_expolygons_like(nm.fill_surfaces.surfaces, clip_diff_expolygons(group, covered),
                               *group.front());
    return Neighbour::Next;
}

} // namespace

void PrintObject::discover_horizontal_shells() {
    PrintObject& object = *this;
    log_line_printf("discover_horizontal_shells()");
    const Print& print = owning_print_of(object);
    const LayerPtrs& layers = object.layers();
    const auto layer_count = int64_t(layers.size());
    const size_t region_count = printing_region_count(object);
    for (size_t r = 0; r < region_count; ++r) {
        for (int64_t i = 0; i < layer_count; ++i) {
            print.raise_if_canceled();
            const Layer& layer = *layers[size_t(i)];
            RegionLayer& lm = *layer.layer_regions[r];
            const PrintRegionConfig& config = lm.region().config();
            if (config.ensure_vertical_shell_thickness.value == evstAll)
                continue;
            // Projected areas are InternalSolid, which is none of these kinds, so one shell never
            // seeds another.
            for (const SurfaceType kind :
                 {SurfaceType::Top, SurfaceType::Bottom, SurfaceType::BottomBridge}) {
                print.raise_if_canceled();
                const bool top = kind == SurfaceType::Top;
                const int32_t count =
                    top ? config.top_shell_layers.value : config.bottom_shell_layers.value;
                // A count of zero turns the shell off even when a thickness is set.
                if (count == 0)
                    continue;
                Polygons solid = surface_pointers_to_polygons(lm.slices.select_by_type(kind));
                const Polygons filled =
                    surface_pointers_to_polygons(lm.fill_surfaces.select_by_type(kind));
                solid.insert(solid.end(), filled.begin(), filled.end());
                if (solid.empty())
                    continue;
                const double thickness =
                    top ? config.top_shell_thickness.value : config.bottom_shell_thickness.value;
                const double bottom_z = layer.print_z - layer.height;
                for (int64_t n = top ? i - 1 : i + 1; n >= 0 && n < layer_count;
                     n += top ? -1 : 1) {
                    const Layer& neighbour = *layers[size_t(n)];
                    const double span = top ? layer.print_z - neighbour.print_z
                                            : (neighbour.print_z - neighbour.height) - bottom_z;
                    // Either limit keeps the walk going. With 0.2 mm layers, count 2 and thickness
                    // 0.6, the spans are 0.2, 0.4 and 0.6: two neighbours pass and the third fails
                    // both tests, which makes three solid layers with the seed layer. The
                    // tolerance keeps rounding from adding a fourth.
                    if (!(std::abs(i - n) < count || span < thickness - 0.0001))
                        break;
                    if (project_onto(lm, *neighbour.layer_regions[r], solid) == Neighbour::Stop)
                        break;
                }
            }
        }
    }
}

} // namespace Plyvex
