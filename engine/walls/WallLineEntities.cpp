/*
 * Turns ordered wall lines into printable loops and multi-paths, splitting them where the layer
 * below gives no support. Each line is roughened if marked, then clipped against the grown lower
 * islands: the parts inside keep their wall role, and the parts outside become overhang walls. The
 * pieces are chained back into one run and assembled. Along the way the flags for reversing loops
 * are raised, and the caller applies them once all the lines are done.
 */
#include "engine/walls/WallLineEntities.hpp"

#include "engine/geometry/Tolerances.hpp"
#include "engine/geometry/ops/BooleanFamilies.hpp"
#include "engine/geometry/ops/BoxCropping.hpp"
#include "engine/geometry/ops/OffsetFamilies.hpp"
#include "engine/slicing/ExtrusionLoop.hpp"
#include "engine/slicing/ExtrusionMultiPath.hpp"
#include "engine/slicing/ExtrusionOrdering.hpp"
#include "engine/walls/FuzzySkin.hpp"
#include "engine/walls/OverhangDegrees.hpp"
#include "engine/walls/VariableWidthClip.hpp"

#include <map>

namespace Plyvex {

namespace {

using Arachne::ExtrusionLine;
using ClipperLib_Z::ZPath;
using ClipperLib_Z::ZPaths;

Polylines polylines_of(const std::vector<const ExtrusionPath*>& paths) {
    Polylines out;
    out.reserve(paths.size());
    for (const ExtrusionPath* p : paths)
        out.push_back(p->polyline);
    return out;
}

// Supported pieces grouped by width, narrowest first, in piece order.
std::map<float, std::vector<const ExtrusionPath*>> by_width(const ExtrusionPaths& pieces) {
    // The groups point into pieces, which must outlive them and not be resized meanwhile.
    std::map<float, std::vector<const ExtrusionPath*>> groups;
    for (const ExtrusionPath& p : pieces)
        groups[p.width].push_back(&p);
    return groups;
}

} // namespace

ExtrusionPaths grade_supported_pieces(const ExtrusionPaths& supported, const ExPolygons& lower,
                                      ExtrusionRole role) {
    ExtrusionPaths out;
    for (const auto& [width, group] : by_width(supported)) {
        Polylines current = polylines_of(group);
        const Polygons cropped = crop_expolygons_to_box(lower, extents_of_polylines(current), true);
        const ExtrusionPath& model = *group.front();
        // Six limits run from well inside the lower islands to just beyond them. For a width of
        // 0.5 mm the offsets are -0.2, -0.1, 0, 0.1, 0.2 and 0.3 mm. Each step grades what its
        // limit covers and passes the remainder on, so no stretch is graded twice.
        for (int32_t i = 0; i <= 5 && !current.empty(); ++i) {
            const float delta = float(((i + 0.5) * width / 5 - width / 2) / mm_per_unit);
            const Polygons limit = offset_polygons(cropped, delta);
            Polylines inside = clip_intersect_polylines(current, limit);
            append_paths_from_polylines(out, inside, role, model.mm3_per_mm, model.width,
                                        model.height, i, 0);
            current = clip_diff_polylines(current, limit);
        }
        // What lies beyond the widest limit becomes an overhang wall of the highest degree. With
        // no lower islands that is the entire group.
        append_paths_from_polylines(out, current, ExtrusionRole::OverhangWall, model.mm3_per_mm,
                                    model.width, model.height, 5, 0);
    }
    return out;
}

namespace {

// Start of an open line's chain: an end used by one piece only, preferably
// one off the overhang.
Point open_line_start(const ExtrusionPaths& pieces, size_t first_overhang, Point start) {
    struct EndpointUse {
        Point point;
        int count = 0;
        bool on_overhang = false;
    };
    // Joints between pieces are used twice and the line's true ends once, so the count tells them
    // apart without knowing the order of the pieces.
    std::vector<EndpointUse> table;
    auto use = [&table](const Point& p, bool overhang) {
        for (EndpointUse& e : table)
            if (e.point == p) {
                ++e.count;
                e.on_overhang |= overhang;
                return;
            }
        table.push_back({p, 1, overhang});
    };
    for (size_t i = 0; i < pieces.size(); ++i) {
        use(pieces[i].first_point(), i >= first_overhang);
        use(pieces[i].last_point(), i >= first_overhang);
    }
    // The first free end off the overhang stops the search. If both lie on it, the last one found
    // is taken, and without a free end the given start is kept.
    for (const EndpointUse& e : table) {
        if (e.count != 1)
            continue;
        start = e.point;
        if (!e.on_overhang)
            break;
    }
    return start;
}

// Pieces of one line split against the layer below.
// lower_boxes holds the extremes of each of g.lower_islands_grown.
ExtrusionPaths split_against_lower_layer(const PerimeterGenerator& g,
                                         const BoundingBoxes& lower_boxes,
                                         const ExtrusionLine& line, bool outer_loop,
                                         ExtrusionRole role, const Flow& flow, bool reverse_on_odd,
                                         ReverseFlags& flags) {
    const PrintRegionConfig& config = *g.region_config;
    const bool fuzzy = config.fuzzy_skin.value != fstNone;
    ZPath subject;
    subject.reserve(line.junctions.size());
    BoundingBox box;
    for (const Arachne::ExtrusionJunction& j : line.junctions) {
        subject.push_back({j.point.x, j.point.y, j.width});
        box.include(j.point);
    }
    // The margin puts the edges made by cropping outside the line, where they cannot cut it.
    box.inflate(100.00000000000001);
    ZPaths clip;
    Points cropped;
    for (size_t k = 0; k < g.lower_islands_grown.size(); ++k) {
        // Beyond one side of the box, every point of an island shares that
        // side's outcode: it crops to nothing.
        if (!boxes_overlap(lower_boxes[k], box))
            continue;
        // The buffer is reused from island to island; its points are copied out below with z 0,
        // which marks them as clip points for the width interpolation.
        crop_points_to_box(g.lower_islands_grown[k].points, box, cropped, false);
        if (cropped.empty())
            continue;
        ZPath& path = clip.emplace_back();
        path.reserve(cropped.size());
        for (const Point& p : cropped)
            path.push_back({p.x, p.y, 0});
    }
    ExtrusionPaths supported;
    Arachne::appendAsExtrusionPaths(
        supported, clip_variable_width_path(subject, clip, ClipperLib_Z::ClipType::Intersection),
        role, flow);

    // This must come before the grading, which replaces the supported pieces by finer ones with
    // other roles. Fuzzy walls raise the flag without a test.
    if (reverse_on_odd) {
        if (fuzzy && (outer_loop || config.fuzzy_skin.value != fstExternal))
            flags.of(outer_loop) = true;
        // One steep group is enough, and a flag raised by an earlier line of the same kind spares
        // the test here.
        if (!flags.of(outer_loop))
            for (const auto& [width, group] : by_width(supported)) {
                Polylines polylines = polylines_of(group);
                const BoundingBox group_box = extents_of_polylines(polylines);
                if (find_steep_overhang(config, outer_loop, group_box, width, std::move(polylines),
                                        g.lower_layer_islands, flags))
                    break;
            }
    }
    if (config.overhang_speed_classic.value && config.enable_overhang_speed.value && !fuzzy)
        supported = grade_supported_pieces(
            supported, g.lower_layer_islands ? *g.lower_layer_islands : ExPolygons(), role);

    // Pieces from this index on are overhangs. The index holds only until the chaining below
    // reorders them, so the start must be chosen first.
    const size_t first_overhang = supported.size();
    Arachne::appendAsExtrusionPaths(
        supported, clip_variable_width_path(subject, clip, ClipperLib_Z::ClipType::Difference),
        ExtrusionRole::OverhangWall, g.overhang_wall_flow);
    if (supported.empty())
        return supported;
    Point start = supported.front().first_point();
    if (!line.is_closed)
        start = open_line_start(supported, first_overhang, start);
    // Supported and unsupported pieces stand in two blocks, not in the order of the line. The
    // overhang degrees are smoothed afterwards, when neighbours in the list are neighbours on the
    // line.
    reorder_extrusion_paths_by_chaining(supported, start);
    if (config.enable_overhang_speed.value && !fuzzy)
        smooth_overhang_degrees(supported);
    return supported;
}

void assemble(ExtrusionEntityCollection& out, ExtrusionPaths&& paths, bool closed,
              bool outer_loop) {
    if (paths.empty())
        return;
    if (closed) {
        // Role 0 stands for a contour and 1 for a hole. The loop starts out counter-clockwise, the
        // direction that reorient_wall_loops later changes for flagged kinds.
        auto* loop = new ExtrusionLoop(std::move(paths), outer_loop ? 0 : 1);
        loop->make_counter_clockwise();
        out.entities.push_back(loop);
        return;
    }
    auto* multi = new ExtrusionMultiPath();
    for (ExtrusionPath& path : paths) {
        // A multi-path must be continuous, so a gap between two pieces closes the current one and
        // opens another.
        if (!multi->paths.empty() && multi->paths.back().last_point() != path.first_point()) {
            out.entities.push_back(multi);
            multi = new ExtrusionMultiPath();
        }
        multi->paths.push_back(std::move(path));
    }
    out.entities.push_back(multi);
}

} // namespace

ExtrusionEntityCollection wall_lines_to_entities(const PerimeterGenerator& g,
                                                 const std::vector<OrderedWallLine>& lines,
                                                 ReverseFlags& flags) {
    const PrintRegionConfig& config = *g.region_config;
    const bool reverse_on_odd = config.overhang_reverse.value && g.layer_id % 2 == 1;
    // Without a raft the first layer is skipped, and with 3 raft layers detection starts at layer
    // 4. No flags are raised on layers where it is off.
    const bool detect_overhangs =
        config.detect_overhang_wall.value && g.object_config->raft_layers.value < g.layer_id;
    BoundingBoxes lower_boxes;
    if (detect_overhangs) {
        // Built once for all lines, with the same indices as the grown islands.
        lower_boxes.reserve(g.lower_islands_grown.size());
        for (const Polygon& island : g.lower_islands_grown)
            lower_boxes.emplace_back(island.points);
    }
    ExtrusionEntityCollection out;
    for (const OrderedWallLine& entry : lines) {
        ExtrusionLine& line = *entry.line;
        if (line.junctions.empty())
            continue;
        // The wall index sets role and flow, while entry.outer_loop separately tells contours from
        // holes.
        const bool outer = line.wall_index == 0;
        const ExtrusionRole role = outer ? ExtrusionRole::OuterWall : ExtrusionRole::InnerWall;
        const Flow& flow = outer ? g.outer_wall_flow : g.inner_wall_flow;
        // Changes the line itself and comes before the split, so overhangs are found on the
        // roughened path.
        if (entry.apply_fuzzy_skin)
            fuzzify_wall_line(line, float(config.fuzzy_skin_thickness.value / mm_per_unit),
                              float(config.fuzzy_skin_point_distance.value / mm_per_unit));
        ExtrusionPaths paths;
        if (detect_overhangs)
            paths = split_against_lower_layer(g, lower_boxes, line, entry.outer_loop, role, flow,
                                              reverse_on_odd, flags);
        else
            Arachne::appendAsExtrusionPaths(paths, line, role, flow);
        assemble(out, std::move(paths), line.is_closed, entry.outer_loop);
    }
    return out;
}

} // namespace Plyvex
