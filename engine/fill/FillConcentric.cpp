/*
 * Fills regions with loops that run along the outline, one nested in the other. The fixed-width
 * way insets the region step by step until nothing is left; the variable-width way hands the
 * outline to the wall generator, which adapts the bead widths to close gaps. Both cut a clip
 * length off the end of their lines and drop what is left with fewer than two points. A solid
 * fixed-width fill also writes the member `spacing`, so a caller that needs the spacing used has
 * to read it after the fill.
 */
#include "engine/fill/FillConcentric.hpp"

#include "engine/config/static/PrintConfig.hpp"
#include "engine/geometry/ExPolygonOutlines.hpp"
#include "engine/geometry/Tolerances.hpp"
#include "engine/geometry/ops/BooleanFamilies.hpp"
#include "engine/geometry/ops/OffsetFamilies.hpp"
#include "engine/slicing/ExtrusionEntityCollection.hpp"
#include "engine/slicing/ThickPolylineExtrusion.hpp"
#include "engine/utils/Exception.hpp"
#include "engine/walls/arachne/WallToolPaths.hpp"

#include <algorithm>
#include <cmath>
#include <memory>

namespace Plyvex {

namespace {

// Densities above this count as solid. Staying just below 1 keeps a full density that rounding
// left slightly short on the solid path.
constexpr float concentric_solid_density = 0.9999f;

// The wall count that surely fills the region: its larger extent in lines.
size_t concentric_wall_count(const ExPolygon& region, int32_t width) {
    // Walls come in from both sides, so one line per width across the longer extent is more than
    // enough. An extent of 10,000,000 units at a width of 450,000 gives 22 + 1 = 23.
    const Point extent = region.contour.extents().extent();
    return size_t(std::max(extent.x, extent.y) / width + 1);
}

// The wall settings of the smallest nozzle; a transition length of 0 takes
// the nozzle diameter.
Arachne::WallParams concentric_wall_params(const PrintConfig* config, float transition_length) {
    const std::vector<double>* nozzles = config ? &config->nozzle_diameter.values : nullptr;
    if (nozzles == nullptr || nozzles->empty())
        throw RuntimeError("The variable-width concentric infill needs the nozzle diameters of "
                           "the print");
    const double d = *std::min_element(nozzles->begin(), nozzles->end());
    Arachne::WallParams s;
    // For a 0.4 mm nozzle this gives a minimum bead of 0.34 mm, a minimum feature of 0.1 mm and a
    // transition filter of 0.1 mm.
    s.min_bead_width = float(0.85 * d);
    s.min_feature_size = float(0.25 * d);
    s.wall_transition_length = transition_length > 0 ? transition_length : float(d);
    s.wall_transition_angle = 10.f;
    s.wall_transition_filter_deviation = float(0.25 * d);
    s.wall_distribution_count = 1;
    return s;
}

// Appends the variable-width walls filling the outline (beads of
// line_width, no outer inset) with two junctions or more as thick
// polylines; a closed one starts at its point nearest the reference, which
// then moves to the end of the line when `follow` is set.
void concentric_append_walls(const Polygons& outline, int32_t line_width, size_t wall_count,
                             double layer_height, const Arachne::WallParams& params,
                             ThickPolylines& out, bool follow) {
    Arachne::WallToolPaths paths(outline, line_width, line_width, wall_count, 0, layer_height,
                                 params);
    // Without `follow` this stays at the origin, so closed lines then start at their point nearest
    // the origin.
    Point reference(0, 0);
    for (const Arachne::VariableWidthLines& wall : paths.toolpaths())
        for (const Arachne::ExtrusionLine& line : wall) {
            if (line.junctions.size() < 2)
                continue;
            ThickPolyline thick = Arachne::toThickPolyline(line);
            if (line.is_closed)
                thick.start_at_index(nearest_point_index(reference, thick.points));
            if (follow)
                reference = thick.points.back();
            out.push_back(std::move(thick));
        }
}

// Shortens the lines from first on by the clip length at their end; lines
// left with fewer than two points go.
void concentric_shorten_thick(ThickPolylines& lines, size_t first, int32_t clip_length) {
    for (size_t i = first; i < lines.size(); ++i) {
        lines[i].shorten_end(double(clip_length));
        // Two widths belong to each segment, so 5 remaining points keep 8. The guard matters:
        // without any point the unsigned count would wrap.
        if (lines[i].points.size() >= 2)
            lines[i].width.resize(2 * (lines[i].points.size() - 1));
    }
    // The search starts at `first`, so lines the caller already had are kept.
    lines.erase(std::remove_if(lines.begin() + std::ptrdiff_t(first), lines.end(),
                               [](const ThickPolyline& l) { return l.points.size() < 2; }),
                lines.end());
}

} // namespace

ThickPolylines polylines_to_thick_polylines(Polylines&& polylines, double width) {
    ThickPolylines out;
    out.reserve(polylines.size());
    for (Polyline& p : polylines) {
        ThickPolyline& thick = out.emplace_back();
        thick.points = std::move(p.points);
        // A line of 4 points gets 6 widths and a single point none; an empty one is handled apart
        // because the unsigned subtraction would wrap.
        thick.width.assign(thick.points.empty() ? 0 : 2 * (thick.points.size() - 1), width);
    }
    polylines.clear();
    return out;
}

void FillConcentric::fill_region(const InfillParams& params, unsigned int, const FillDirection&,
                                 ExPolygon region, Polylines& out) {
    const double width_units = spacing / mm_per_unit;
    // Written as a negated range check so that a NaN, which fails these comparisons, ends the fill
    // here too.
    if (!(width_units >= 1. && width_units <= double(int32_t(1) << 30)) || !(params.density > 0.f))
        return;
    const auto line_width = int32_t(width_units);
    // A width of 450,000 at a density of 0.25 puts the loops 1,800,000 units apart.
    const float distance_f = float(line_width) / params.density;
    if (!(distance_f >= 1.f && distance_f <= float(int32_t(1) << 30)))
        return;
    auto distance = int32_t(distance_f);
    if (params.density > concentric_solid_density && !params.keep_spacing) {
        // `line_width` keeps its value, while `spacing` stays changed after the call: a second
        // fill with this object starts from the fitted spacing.
        distance = fit_spacing_to_width(region.contour.extents().extent().x, distance);
        spacing = double(distance) * mm_per_unit;
    }

    // Taken before the region is moved from below. The region's own outline is the first loop.
    Polygons loops = expolygon_to_polygons(region);
    ExPolygons working{std::move(region)};
    // The two offsets add up to an inset of `distance`, but shrinking half a line too far first
    // removes parts that would end up narrower than a line. A width of 450,000 and a distance of
    // 1,800,000 give -2,025,000, then +225,000.
    const auto shrink = -float(distance + line_width / 2);
    const auto grow = float(line_width / 2);
    for (;;) {
        working = offset_twice_expolygons(working, shrink, grow);
        if (working.empty())
            break;
        for (const ExPolygon& e : working) {
            const Polygons rings = expolygon_to_polygons(e);
            loops.insert(loops.end(), rings.begin(), rings.end());
        }
    }
    loops = union_nested_outside_in(loops);

    const size_t first = out.size();
    Point reference(0, 0);
    for (const Polygon& loop : loops) {
        if (loop.points.empty())
            continue;
        out.push_back(loop.open_at(nearest_point_index(reference, loop.points)));
        // Read before any shortening, so the next loop lines up with the full end of this one and
        // not with the clipped end.
        reference = out.back().points.back();
    }
    for (size_t i = first; i < out.size(); ++i)
        out[i].shorten_end(double(loop_clip_length));
    out.erase(std::remove_if(out.begin() + std::ptrdiff_t(first), out.end(),
                             [](const Polyline& l) { return l.points.size() < 2; }),
              out.end());
}

void FillConcentric::fill_region_variable_width(const InfillParams& params,
                                                unsigned int thickness_layers,
                                                const FillDirection& direction, ExPolygon region,
                                                ThickPolylines& out) {
    const double width_units = spacing / mm_per_unit;
    if (!(width_units >= 1. && width_units <= double(int32_t(1) << 30)))
        return;
    const auto line_width = int32_t(width_units);
    if (params.density > concentric_solid_density && !params.keep_spacing) {
        const size_t walls = concentric_wall_count(region, line_width);
        // The beads lie inside the outline they are given. Growing it by half a line puts the
        // centre of the outermost bead roughly on the region's edge, where the fixed-width loops
        // begin too.
        const Polygons outline = offset_polygons(region, float(line_width * 0.5));
        const size_t first = out.size();
        concentric_append_walls(outline, line_width, walls, params.layer_height,
                                concentric_wall_params(print_config, 0.f), out, true);
        concentric_shorten_thick(out, first, loop_clip_length);
        // The whole list is passed, so lines that were in `out` before the call take part in the
        // chaining.
        chain_thick_polylines(out);
        return;
    }
    Polylines loops;
    fill_region(params, thickness_layers, direction, std::move(region), loops);
    // `line_width` still fits: the one case in which fill_region changes `spacing` has returned
    // above.
    append_thick_polylines_moving(out, polylines_to_thick_polylines(std::move(loops), line_width));
}

void FillConcentricInternal::generate_extrusions(const Surface&, const InfillParams& params,
                                                 ExtrusionEntitiesPtr& out) {
    ThickPolylines lines;
    const double width_units = double(params.flow.spacing()) / mm_per_unit;
    if (width_units >= 1. && width_units <= double(int32_t(1) << 30)) {
        const auto line_width = int32_t(width_units);
        for (const ExPolygon& region : no_overlap_areas) {
            const size_t first = lines.size();
            concentric_append_walls(expolygon_to_polygons(region), line_width,
                                    concentric_wall_count(region, line_width), params.layer_height,
                                    concentric_wall_params(print_config, 0.4f), lines, false);
            // Starting at `first` keeps the lines of earlier regions from being clipped a second
            // time.
            concentric_shorten_thick(lines, first, loop_clip_length);
            chain_thick_polylines(lines);
        }
    }
    auto collection = std::make_unique<ExtrusionEntityCollection>();
    collection->no_sort = keeps_path_order();
    if (!lines.empty())
        thick_polylines_to_extrusions(lines, params.role, params.flow.with_spacing(float(spacing)),
                                      collection->entities);
    // An empty collection is freed by its unique_ptr on return; a filled one is released to the
    // list as a raw pointer.
    if (collection->entities.empty())
        return;
    out.push_back(collection.release());
}

} // namespace Plyvex
