// The polygons of one tree support layer, drawn from the layer's nodes.

#include "engine/support/tree/TreeSupportLayerPolygons.hpp"

#include "engine/geometry/Rounding.hpp"
#include "engine/geometry/Tolerances.hpp"
#include "engine/geometry/ops/BooleanFamilies.hpp"
#include "engine/geometry/ops/BoxCropping.hpp"
#include "engine/geometry/ops/ManyRegionUnion.hpp"
#include "engine/geometry/ops/OffsetFamilies.hpp"
#include "engine/print/Layer.hpp"
#include "engine/print/Print.hpp"
#include "engine/print/PrintObject.hpp"
#include "engine/print/PrintRegion.hpp"
#include "engine/print/SupportLayer.hpp"
#include "engine/support/tree/TreeSupportData.hpp"
#include "engine/support/tree/TreeSupportGenerator.hpp"
#include "engine/support/tree/TreeSupportNode.hpp"
#include "engine/support/tree/TreeSupportNodeArena.hpp"
#include "engine/utils/Exception.hpp"
#include "engine/utils/TranslateText.hpp"

#include <boost/format.hpp>

#include <algorithm>
#include <array>
#include <cmath>
#include <deque>
#include <mutex>
#include <numbers>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace Plyvex {
namespace {

// Interface areas are closed by half a millimetre each way.
constexpr float interface_closing = 500000.f;

// An overhang used as it is when complex, else grown by the xy distance.
ExPolygons overhang_area(const ExPolygon& overhang, double xy_distance) {
    if (overhang.contour.points.size() > 100 || overhang.holes.size() > 1)
        return ExPolygons{overhang};
    return offset_to_expolygons(overhang, float(xy_distance / 1e-6));
}

// Holes the drawing leaves smaller than 2 mm both ways are filled; the
// object's clearance is taken out afterwards, so that it never is.
ExPolygons without_small_holes(ExPolygons areas) {
    for (ExPolygon& area : areas)
        std::erase_if(area.holes, [](const Polygon& hole) {
            const Point size = hole.extents().extent();
            return size.x < 2000000 && size.y < 2000000;
        });
    return areas;
}

ExPolygons closed_areas(const ExPolygons& areas) {
    return offset_to_expolygons(offset_to_expolygons(areas, interface_closing), -interface_closing);
}

Polygons clip_near(const ExPolygon& area, const Polygons& clip) {
    BoundingBox box = area.contour.extents();
    box.inflate(scaled_geometry_epsilon);
    return crop_polygons_to_box(clip, box);
}

Polygons clip_near(const ExPolygon& area, const ExPolygons& clip) {
    BoundingBox box = area.contour.extents();
    box.inflate(scaled_geometry_epsilon);
    return crop_expolygons_to_box(clip, box, false);
}

// The clipper hands its own output back point for point: a difference
// with nothing, or an intersection with a convex outline the areas lie well
// inside, is not run on areas it made.
ExPolygons diff_made(ExPolygons made, const ExPolygons& clip) {
    return clip.empty() ? made : clip_diff_expolygons(made, clip);
}

bool strictly_convex_turns(const Points& points) {
    const size_t n = points.size();
    if (n < 3)
        return false;
    int sign = 0;
    for (size_t i = 0; i < n; ++i) {
        const Point& a = points[i];
        const Point& b = points[(i + 1) % n];
        const Point& c = points[(i + 2) % n];
        const int64_t cross = (int64_t(b.x) - a.x) * (int64_t(c.y) - b.y) -
                              (int64_t(b.y) - a.y) * (int64_t(c.x) - b.x);
        const int turn = cross > 0 ? 1 : cross < 0 ? -1 : 0;
        if (turn == 0 || (sign != 0 && turn != sign))
            return false;
        sign = turn;
    }
    return true;
}

// Whether the areas lie wholly inside the convex outline, off its sides:
// the box's corners inside it, and so the whole box.
bool well_inside_convex(const ExPolygons& areas, const Polygon& outline, bool outline_convex) {
    if (!outline_convex || areas.empty())
        return false;
    const BoundingBox box = extents_of_expolygons(areas);
    for (const Point& corner :
         {box.min, Point(box.max.x, box.min.y), box.max, Point(box.min.x, box.max.y)})
        if (!outline.contains_point(corner, false))
            return false;
    return true;
}

ExPolygons intersect_made(ExPolygons made, const Polygon& outline, bool outline_convex) {
    return well_inside_convex(made, outline, outline_convex)
               ? made
               : clip_intersect_expolygons(made, outline);
}

// The clip is cropped to each area's box first: the object's outline is
// large, a branch's area small, and the outline far away cannot change it.
// An area made by the clipper that nothing of the clip comes near is itself
// its only piece.
template <class Clip>
ExPolygons keep_largest_pieces(const ExPolygons& subject, const Clip& clip) {
    ExPolygons out;
    for (const ExPolygon& area : subject) {
        Polygons near = clip_near(area, clip);
        if (near.empty()) {
            if (area.net_area() > 0)
                out.push_back(area);
            continue;
        }
        ExPolygons pieces = clip_diff_expolygons(area, near);
        double best = 0;
        ExPolygon* largest = nullptr;
        for (ExPolygon& piece : pieces) {
            const double a = piece.net_area();
            if (a > best) {
                best = a;
                largest = &piece;
            }
        }
        if (largest != nullptr)
            out.push_back(std::move(*largest));
    }
    return out;
}

// The node's area: its circle stretched along its last move, when it has
// one, and the overhang it covers, when it covers one.
struct NodeArea {
    // An outline only: moved into the area lists whole (a region's move
    // copies its contour).
    std::optional<Polygon> circle;
    const ExPolygon* overhang = nullptr;
};

struct NodeAreaBuilder {
    const TreeSupportGenerator& generator;
    const TreeDrawInputs& in;

    NodeArea area(const TreeSupportNode& node, size_t layer_nr, bool& polygon_node,
                  bool& circle_node) const {
        if (node.kind == TreeSupportNode::PolygonNode || node.layers_from_tip < 0) {
            polygon_node = polygon_node || node.kind == TreeSupportNode::PolygonNode;
            return NodeArea{std::nullopt, node.overhang};
        }
        circle_node = true;
        const double d = node.mm_from_tip;
        double r = d <= in.circle_radius
                       ? d
                       : in.circle_radius + (d - in.circle_radius) * in.radius_growth;
        r = std::min(std::max(r, generator.min_branch_radius), generator.max_branch_radius);
        if (in.top_interface_layers > 0)
            r = std::max(r, in.circle_radius);
        const double u = r / in.circle_radius;
        const double v = u * in.circle_radius_scaled;
        const double wx = double(node.last_move.x) / v;
        const double wy = double(node.last_move.y) / v;
        const double a = 0.5 / (std::sqrt(wx * wx + wy * wy) + 0.01);
        // The stretch's factors and the centre, taken out of the loop by
        // hand: the points written would otherwise make the compiler read
        // the position again for every point.
        const double xx = u * (1 + a * wx * wx);
        const double xy = u * a * wx * wy;
        const double yy = u * (1 + a * wy * wy);
        const double x = node.position.x;
        const double y = node.position.y;
        const Points& unit = in.circle_template.points;
        Polygon circle;
        circle.points.resize(unit.size());
        Point* placed = circle.points.data();
        for (size_t k = 0; k < unit.size(); ++k) {
            const double px = unit[k].x;
            const double py = unit[k].y;
            placed[k] = Point(round_half_away(x + (xx * px + xy * py)),
                              round_half_away(y + (xy * px + yy * py)));
        }
        if (layer_nr == 0 && generator.raft_layers == 0) {
            const PrintObjectConfig& config = *generator.object_config;
            const double brim = config.tree_support_auto_brim.value
                                    ? 0.5 * node.layers_from_tip * in.layer_height / r
                                    : config.tree_support_brim_width.value;
            Polygons grown = offset_polygons(circle, float(brim / 1e-6));
            if (!grown.empty())
                circle = std::move(grown.front());
        }
        NodeArea out{std::move(circle), nullptr};
        // Roofs cover their whole overhang; on the build plate only too, as
        // the object's footprint is taken out of every area afterwards.
        if (in.top_interface_layers > 0 && node.roof_layers_left > 0)
            out.overhang = node.overhang;
        return out;
    }
};

// The grown areas of the overhangs a layer's nodes cover: the many nodes of
// one overhang share it, so each is grown once, and added once to each list
// (a copy more would change no union).
class LayerOverhangAreas {
public:
    // `shared` (may be null) is used when it grows by the same distance.
    LayerOverhangAreas(double xy_distance, GrownOverhangs* shared)
        : m_xy_distance(xy_distance),
          m_shared(shared != nullptr && shared->xy_distance() == xy_distance ? shared : nullptr) {}

    // Appends the overhang's area to `target` unless it is there already.
    void add_once(const ExPolygon* overhang, ExPolygons& target) {
        if (overhang == nullptr)
            return;
        const std::pair<const ExPolygon*, const ExPolygons*> key{overhang, &target};
        if (std::find(m_added.begin(), m_added.end(), key) != m_added.end())
            return;
        m_added.push_back(key);
        const ExPolygons& grown = grown_area(overhang);
        target.insert(target.end(), grown.begin(), grown.end());
    }

private:
    const ExPolygons& grown_area(const ExPolygon* overhang) {
        if (m_shared != nullptr)
            return m_shared->grown(*overhang);
        for (const auto& [known, grown] : m_grown)
            if (known == overhang)
                return grown;
        return m_grown.emplace_back(overhang, overhang_area(*overhang, m_xy_distance)).second;
    }

    double m_xy_distance;
    GrownOverhangs* m_shared;
    std::deque<std::pair<const ExPolygon*, ExPolygons>> m_grown;
    std::vector<std::pair<const ExPolygon*, const ExPolygons*>> m_added;
};

// The area list of a layer a node's area goes to.
enum class NodeList : int32_t {
    // Nodes inside the top z gap: no extrusions.
    RoofGap = 0,
    // The interface layer closest to the object above.
    FirstRoof = 1,
    // Base support.
    Base = 2,
    // The top interface below the first roof layer.
    Roof = 3,
};

NodeList node_list(const TreeSupportNode& node) {
    if (node.layers_from_tip < 0)
        return NodeList::RoofGap;
    if (node.roof_layers_left == 1)
        return NodeList::FirstRoof;
    return node.roof_layers_left < 1 ? NodeList::Base : NodeList::Roof;
}

ExPolygons& layer_list(SupportLayer& layer, NodeList list) {
    switch (list) {
    case NodeList::RoofGap:
        return layer.roof_gap_areas;
    case NodeList::FirstRoof:
        return layer.first_roof_areas;
    case NodeList::Base:
        return layer.base_areas;
    case NodeList::Roof:
        break;
    }
    return layer.roof_areas;
}

bool layers_overlap(double z, double h, double zl, double hl) {
    return std::abs(z - zl) < 1e-4 || (zl > z && z > zl - hl) || (zl < z && zl - 1e-4 > z - h);
}

// Scaled offset of object islands a support layer is not near, and of sharp tails.
constexpr float far_island_clearance = float(0.2f / 1e-6);

} // namespace

void append_grown_islands(const Layer& layer, bool near, float clearance, float fallback,
                          Polygons& out) {
    // Sharp tails keep the xy distance as every island does: support beside
    // them closer than asked fuses with them.
    for (const ExPolygon& island : layer.sliced_polygons) {
        const Polygons grown =
            offset_polygons(island, near ? clearance : fallback, JoinType::Square);
        out.insert(out.end(), grown.begin(), grown.end());
    }
}

GrownObjectIslands::GrownObjectIslands(size_t layer_count, float clearance, float fallback)
    : m_clearance(clearance), m_fallback(fallback),
      m_grown(std::make_unique<Grown[]>(2 * layer_count)), m_layer_count(layer_count) {}

const ExPolygons& GrownOverhangs::grown(const ExPolygon& overhang) {
    if (const auto found = m_grown.find(&overhang); found != m_grown.end())
        return found->second;
    // A thread that lost the race returns the winner's areas, the same ones.
    return m_grown.emplace(&overhang, overhang_area(overhang, m_xy_distance)).first->second;
}

const Polygons& GrownObjectIslands::grown(const Layer& layer, size_t layer_nr, bool near) {
    if (layer_nr >= m_layer_count)
        throw InvalidArgument("Grown object islands: layer " + std::to_string(layer_nr) +
                              " is beyond the " + std::to_string(m_layer_count) + " layers");
    Grown& grown = m_grown[2 * layer_nr + (near ? 0 : 1)];
    std::call_once(grown.made, [&] {
        append_grown_islands(layer, near, m_clearance, m_fallback, grown.islands);
    });
    return grown.islands;
}

ExPolygons diff_keep_largest(const ExPolygons& subject, const ExPolygons& clip) {
    return keep_largest_pieces(subject, clip);
}

ExPolygons diff_keep_largest(const ExPolygons& subject, const Polygons& clip) {
    return keep_largest_pieces(subject, clip);
}

TreeDrawInputs tree_draw_inputs(const TreeSupportGenerator& generator) {
    const PrintObject& object = *generator.object;
    const PrintObjectConfig& config = *generator.object_config;
    const Print& print = *object.print();
    TreeDrawInputs in;
    for (const PrintObject* other : print.objects())
        in.print_has_brim = in.print_has_brim || other->has_brim();
    in.gap_layers = int32_t(std::lround(generator.slicing_params.object_to_support_gap /
                                        generator.slicing_params.layer_height));
    in.circle_radius = config.tree_support_branch_diameter.value * 0.5;
    in.circle_radius_scaled = in.circle_radius / 1e-6;
    in.on_build_plate_only = config.support_on_build_plate_only.value;
    in.square_circles = generator.avg_node_per_layer > 200;
    in.layer_height = config.layer_height.value;
    in.top_interface_layers = config.support_interface_top_layers.value;
    in.bottom_interface_layers = config.support_interface_bottom_layers.value;
    in.radius_growth = std::tan(double(generator.branch_diameter_angle) * std::numbers::pi / 180);
    const std::vector<double>& nozzles = print.config().nozzle_diameter.values;
    const double nozzle = nozzles.empty() ? 0. : nozzles.front();
    in.support_width = config.support_line_width.percent
                           ? nozzle * config.support_line_width.value / 100.
                           : config.support_line_width.value;

    const size_t n = in.square_circles ? 4 : 100;
    in.circle_template.points.reserve(n);
    for (size_t k = 0; k < n; ++k) {
        double t = 2 * std::numbers::pi * double(k) / double(n);
        if (in.square_circles)
            t = double(generator.nodes_angle) + t + std::numbers::pi / 4;
        in.circle_template.points.emplace_back(
            int32_t(std::lround(std::cos(t) * in.circle_radius_scaled)),
            int32_t(std::lround(std::sin(t) * in.circle_radius_scaled)));
    }

    if (generator.ts_data) {
        in.object_islands = std::make_shared<GrownObjectIslands>(
            object.layers().size(), float(generator.ts_data->xy_distance() / 1e-6),
            far_island_clearance);
        in.overhangs = std::make_shared<GrownOverhangs>(generator.ts_data->xy_distance());
    }

    in.island_layers = in.print_has_brim ? 1 : 0;
    const bool prime_tower = print.wipe_tower_enabled();
    for (const PrintObject* other : print.objects()) {
        const size_t count = other->layers().size();
        in.island_layers = std::max(
            in.island_layers,
            prime_tower ? count
                        : std::min(count, size_t(std::max(0, print.config().skirt_height.value))));
    }
    return in;
}

ObjectClearance TreeSupportGenerator::object_clearance(const SupportLayer& layer, double bottom_gap,
                                                       double top_gap, double xy_distance,
                                                       GrownObjectIslands* islands) const {
    const LayerPtrs& layers = object->layers();
    const double z = layer.print_z;
    const double h = layer.height;
    const float c = float(xy_distance / 1e-6);
    const float fallback = far_island_clearance;
    if (islands != nullptr && islands->clearance() != c)
        islands = nullptr;
    ObjectClearance out;
    // Object layers from those whose tops lie within the bottom gap under the
    // support layer to those whose bottoms lie within the top gap over it.
    auto it = std::lower_bound(layers.begin(), layers.end(), z - h - bottom_gap + 1e-4,
                               [](const Layer* l, double v) { return l->print_z < v; });
    for (; it != layers.end(); ++it) {
        const Layer& l = **it;
        if (l.print_z - l.height > z + top_gap - 1e-4)
            break;
        const bool overlap = layers_overlap(z, h, l.print_z, l.height);
        Polygons& out_part = overlap ? out.beside : out.gaps;
        if (islands != nullptr) {
            const Polygons& grown = islands->grown(l, size_t(it - layers.begin()), overlap);
            out_part.insert(out_part.end(), grown.begin(), grown.end());
        } else {
            append_grown_islands(l, overlap, c, fallback, out_part);
        }
    }
    if (slicing_params.interface_soluble || !object_config->thick_bridges.value)
        return out;
    const PrintConfig& print_config = object->print()->config();
    for (bool walking = true; walking && it != layers.end(); ++it) {
        const Layer& l = **it;
        if (l.layer_regions.empty())
            break;
        for (size_t r = 0; r < l.layer_regions.size(); ++r) {
            const RegionLayer& region = *l.layer_regions[r];
            double f = region.region().average_bridging_height(print_config);
            if (l.print_z - f > z + top_gap - 1e-4) {
                if (r == 0)
                    walking = false;
                break;
            }
            if (f <= 1e-4)
                f = l.height;
            const bool near = std::abs(z - l.print_z) < 1e-4 ||
                              (l.print_z > z && z > l.print_z - f) ||
                              (l.print_z < z && l.print_z - 1e-4 > z - h);
            for (const Surface& surface : region.fill_surfaces.surfaces)
                if (surface.surface_type == SurfaceType::BottomBridge) {
                    const Polygons grown =
                        offset_polygons(surface.expolygon, near ? c : fallback, JoinType::Square);
                    out.gaps.insert(out.gaps.end(), grown.begin(), grown.end());
                }
        }
    }
    return out;
}

Polygons TreeSupportGenerator::object_footprint_below(size_t layer_nr) const {
    if (layer_nr == 0 || !ts_data)
        return {};
    // The outlines are simplified by the radius resolution: grown by it too.
    return offset_polygons(ts_data->outlines_below(layer_nr - 1),
                           float((ts_data->xy_distance() + ts_data->radius_resolution()) / 1e-6));
}

Polygons TreeSupportGenerator::object_clearance_polygons(const SupportLayer& layer,
                                                         double bottom_gap, double top_gap,
                                                         double xy_distance,
                                                         GrownObjectIslands* islands) const {
    ObjectClearance parts = object_clearance(layer, bottom_gap, top_gap, xy_distance, islands);
    parts.beside.insert(parts.beside.end(), parts.gaps.begin(), parts.gaps.end());
    return std::move(parts.beside);
}

void TreeSupportGenerator::draw_layer_areas(size_t layer_nr,
                                            const TreeSupportNodeLists& contact_nodes,
                                            const TreeSupportNodeArena& arena,
                                            const TreeDrawInputs& in) {
    const Print& print = *object->print();
    if (print.canceled())
        return;
    SupportLayer& layer = *object->support_layers()[raft_layers + layer_nr];
    const std::vector<TreeSupportNode*>& nodes = contact_nodes[layer_nr];
    if (nodes.empty()) {
        layer.print_z = 0;
        layer.height = 0;
        return;
    }
    layer.print_z = arena.placement(layer_nr).print_z;
    layer.height = arena.placement(layer_nr).height;
    if (layer.height < 1e-4)
        return;

    const double xy_distance = ts_data->xy_distance();
    const NodeAreaBuilder builder{*this, in};
    LayerOverhangAreas overhangs(xy_distance, in.overhangs.get());
    bool polygon_node = false;
    bool circle_node = false;
    double base_top = 0;
    double roof_top = 0;
    double first_roof_top = 0;
    ExPolygons islands;
    islands.reserve(nodes.size());
    // Room in each list for every node's circle and one area of its
    // overhang: a region's move copies its contour, so a list that grew
    // would copy every circle before it.
    std::array<size_t, 4> listed{};
    for (const TreeSupportNode* node : nodes)
        ++listed[size_t(node_list(*node))];
    for (size_t k = 0; k < listed.size(); ++k) {
        ExPolygons& list = layer_list(layer, NodeList(k));
        list.reserve(list.size() + 2 * listed[k]);
    }
    for (const TreeSupportNode* node : nodes) {
        if (print.canceled())
            return;
        NodeArea area = builder.area(*node, layer_nr, polygon_node, circle_node);
        if (layer_nr < in.island_layers) {
            if (area.circle)
                islands.emplace_back(*area.circle);
            overhangs.add_once(area.overhang, islands);
        }
        const NodeList kind = node_list(*node);
        ExPolygons* target = &layer_list(layer, kind);
        if (kind == NodeList::FirstRoof)
            first_roof_top = std::max(first_roof_top, node->mm_from_tip);
        else if (kind == NodeList::Base)
            base_top = std::max(base_top, node->mm_from_tip);
        else if (kind == NodeList::Roof)
            roof_top = std::max(roof_top, node->mm_from_tip);
        if (area.circle)
            target->emplace_back(std::move(*area.circle));
        overhangs.add_once(area.overhang, *target);
    }
    if (!islands.empty()) {
        // Every branch of the first layer: a union as large as the base's.
        layer.sliced_polygons = clip_union_many(islands);
        layer.sliced_bboxes.clear();
        for (const ExPolygon& island : layer.sliced_polygons)
            layer.sliced_bboxes.push_back(extents_of_expolygon(island));
    }
    print.report_status(
        65, boost::str(boost::format(translate_text("Support: generate polygons at layer %1%")) %
                       layer_nr));

    ExPolygons roof = without_small_holes(closed_areas(clip_union_many(layer.roof_areas)));
    ExPolygons first_roof =
        without_small_holes(closed_areas(clip_union_many(layer.first_roof_areas)));
    // Every kind of area keeps clear of the object: by the xy distance beside
    // it, by the z gaps over and under it.
    const ObjectClearance clearance = object_clearance(layer, slicing_params.object_to_support_gap,
                                                       slicing_params.support_to_object_gap,
                                                       xy_distance, in.object_islands.get());
    Polygons whole_clearance = clearance.beside;
    whole_clearance.insert(whole_clearance.end(), clearance.gaps.begin(), clearance.gaps.end());
    if (!roof.empty() || !first_roof.empty()) {
        if (circle_node) {
            roof = diff_keep_largest(roof, whole_clearance);
            first_roof = diff_keep_largest(first_roof, whole_clearance);
        } else {
            roof = clip_diff_expolygons(roof, whole_clearance);
            first_roof = clip_diff_expolygons(first_roof, whole_clearance);
        }
    }
    const bool bed_convex = strictly_convex_turns(bed_outline.points);
    roof = intersect_made(std::move(roof), bed_outline, bed_convex);
    first_roof = intersect_made(diff_made(std::move(first_roof), roof), bed_outline, bed_convex);

    // Thousands of circles on a layer under a large model, most deep inside
    // the others.
    const ExPolygons branches = without_small_holes(clip_union_many(layer.base_areas));
    // A branch cut by the object's side keeps its largest piece; on the first
    // layer the brim's gap replaces the xy distance.
    ExPolygons base =
        layer_nr == 0 && in.print_has_brim
            ? diff_keep_largest(branches,
                                ts_data->get_collision(object_config->brim_object_gap.value, 0))
            : diff_keep_largest(branches, clearance.beside);
    // Support that may stand on the build plate only leans over no part of the
    // object below it either.
    Polygons under;
    if (in.on_build_plate_only && layer_nr > 0) {
        under = object_footprint_below(layer_nr);
        roof = clip_diff_expolygons(roof, under);
        first_roof = clip_diff_expolygons(first_roof, under);
    }
    // The z gaps, the footprint below, the roofs and the roof gaps go from the
    // base in one difference, the region one difference after another leaves,
    // each clip cropped to the base's box.
    if (!base.empty()) {
        BoundingBox box = extents_of_expolygons(base);
        box.inflate(scaled_geometry_epsilon);
        Polygons taken = crop_polygons_to_box(clearance.gaps, box);
        for (Polygon& polygon : crop_polygons_to_box(under, box))
            taken.push_back(std::move(polygon));
        for (const ExPolygons* clip : {&roof, &first_roof, &layer.roof_gap_areas})
            for (Polygon& polygon : crop_expolygons_to_box(*clip, box, false))
                taken.push_back(std::move(polygon));
        if (!taken.empty())
            base = clip_diff_expolygons(base, taken);
    }
    base = intersect_made(std::move(base), bed_outline, bed_convex);
    // Strips narrower than a line, left between what the clearances took, print
    // on one layer and not on the next: none of them is kept.
    const auto half_line = float(0.5 * toolpath_width() / 1e-6);
    if (half_line > 0 && !base.empty())
        base = offset_to_expolygons(offset_to_expolygons(base, -half_line), half_line);
    if (in.square_circles) {
        ExPolygons simplified;
        for (const ExPolygon& area : base)
            area.simplify_into(in.support_width / 2 / 1e-6, simplified);
        base = std::move(simplified);
    }

    ExPolygons floor;
    const int32_t k = in.bottom_interface_layers + in.gap_layers;
    const LayerPtrs& object_layers = object->layers();
    if (k > 0 && int64_t(layer_nr) >= k && !base.empty()) {
        const BoundingBox base_box = extents_of_expolygons(base);
        for (int32_t j = 0; j <= in.gap_layers; ++j) {
            const ExPolygons& islands =
                object_layers[layer_nr - size_t(in.bottom_interface_layers) - size_t(j)]
                    ->sliced_polygons;
            // Islands whose box is clear of the base's share nothing with it.
            if (islands.empty() || !boxes_overlap(base_box, extents_of_expolygons(islands)))
                continue;
            const ExPolygons under = clip_intersect_expolygons(base, islands);
            floor.insert(floor.end(), under.begin(), under.end());
        }
        if (!floor.empty()) {
            floor = clip_diff_expolygons(without_small_holes(closed_areas(floor)), whole_clearance);
            base = clip_diff_expolygons(base, offset_to_expolygons(floor, 10.f));
        }
    }
    if (in.gap_layers > 0 && int64_t(in.gap_layers) < int64_t(layer_nr)) {
        const ExPolygons resting = clip_intersect_expolygons(
            floor, object_layers[layer_nr - size_t(in.gap_layers)]->sliced_polygons);
        if (!resting.empty())
            floor = clip_diff_expolygons(floor, resting);
    }

    layer.base_areas = std::move(base);
    layer.roof_areas = std::move(roof);
    layer.first_roof_areas = std::move(first_roof);
    layer.floor_areas = std::move(floor);
    layer.area_groups.clear();
    for (ExPolygon& area : layer.base_areas)
        layer.area_groups.push_back({&area, AreaGroup::Base, base_top, polygon_node});
    for (ExPolygon& area : layer.roof_areas)
        layer.area_groups.push_back({&area, AreaGroup::Roof, roof_top, false});
    for (ExPolygon& area : layer.floor_areas)
        layer.area_groups.push_back({&area, AreaGroup::Floor, 10000.0, false});
    for (ExPolygon& area : layer.first_roof_areas)
        layer.area_groups.push_back({&area, AreaGroup::FirstRoof, first_roof_top, false});
}

} // namespace Plyvex
