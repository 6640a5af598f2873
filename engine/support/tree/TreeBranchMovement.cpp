// How circle nodes of the layer-based tree support move between layers.

#include "engine/support/tree/TreeBranchMovement.hpp"

#include "engine/geometry/BoundingBox.hpp"
#include "engine/geometry/Tolerances.hpp"
#include "engine/geometry/ops/BooleanFamilies.hpp"
#include "engine/geometry/ops/BoxCropping.hpp"
#include "engine/geometry/ops/OffsetFamilies.hpp"
#include "engine/print/Print.hpp"
#include "engine/print/PrintObject.hpp"
#include "engine/print/PrintRegion.hpp"
#include "engine/print/SupportLayer.hpp"
#include "engine/slicing/SlicingExceptions.hpp"
#include "engine/support/tree/MinimumSpanningTree.hpp"
#include "engine/support/tree/TreeSupportData.hpp"
#include "engine/support/tree/TreeSupportGenerator.hpp"
#include "engine/support/tree/TreeSupportNode.hpp"
#include "engine/support/tree/TreeSupportNodeArena.hpp"
#include "engine/support/tree/TreeSupportStageTimes.hpp"
#include "engine/utils/TranslateText.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>
#include <span>
#include <string>

namespace Plyvex {
namespace {

// Pushes reach no further than this (mm), so that an unlimited branch step
// never asks for an offset beyond the grid.
constexpr double max_push_mm = 100.;

double squared_mm(const Point& v) {
    const double x = double(v.x) * 1e-6, y = double(v.y) * 1e-6;
    return x * x + y * y;
}

float squared_mm_single(const Point& v) {
    const float x = float(double(v.x) * 1e-6), y = float(double(v.y) * 1e-6);
    return x * x + y * y;
}

Point scaled_by(const Point& v, double factor) {
    return Point(int32_t(std::lround(double(v.x) * factor)),
                 int32_t(std::lround(double(v.y) * factor)));
}

// A move summed from many pulls: a weak pull grows with the inverse square of
// the distance, so close neighbours can pull far beyond the coordinate range
// before the move is cut to one step. Whole units, held exactly in doubles.
struct WideMove {
    double x = 0;
    double y = 0;

    WideMove() = default;
    explicit WideMove(const Point& p) : x(p.x), y(p.y) {}
    bool is_zero() const { return x == 0 && y == 0; }
    double squared_mm() const { return (x * 1e-6) * (x * 1e-6) + (y * 1e-6) * (y * 1e-6); }
    WideMove scaled(double factor) const {
        WideMove m;
        m.x = double(std::llround(x * factor));
        m.y = double(std::llround(y * factor));
        return m;
    }
    WideMove with_length(double length) const {
        const double norm = std::hypot(x, y);
        return norm == 0 ? WideMove() : scaled(length / norm);
    }
};

double tan_degrees(double degrees) {
    return std::tan(degrees * std::numbers::pi / 180.);
}

} // namespace

// The length is in units: (3, 4) with length 10 has norm 5, so factor 2, and becomes (6, 8). A
// zero vector has no direction and stays zero.
Point with_length(const Point& v, double length) {
    const double norm = std::hypot(double(v.x), double(v.y));
    return norm == 0 ? Point() : scaled_by(v, length / norm);
}

// From mm to offset units: 0.2 mm gives 200000, and the unlimited step's largest double is cut to
// 100 mm, 1e8 units.
float push_margin_units(double margin) {
    return float(std::min(margin, max_push_mm) / 1e-6);
}

bool push_out_of_areas(const ExPolygons& areas, Point& point, double margin, double step) {
    return push_out_of_grown_areas(
        RunIndexedAreas(areas),
        RunIndexedAreas(offset_to_expolygons(areas, push_margin_units(margin))), point, step);
}

// `grown` is `areas` after an outward offset, and `step` is in mm. On false `point` is untouched,
// which next_position relies on when its fallback fails as well.
bool push_out_of_grown_areas(const RunIndexedAreas& areas, const RunIndexedAreas& grown,
                             Point& point, double step) {
    // A point outside the grown areas stays where it is: the nearest place
    // on them, the dearest question, is asked only of the others.
    if (!grown.contains(point))
        return true;
    step = std::min(step, max_push_mm);
    Point closest = grown.closest_point(point);
    const Point d = closest - point;
    const Point far = point + with_length(d, step / 1e-6);
    if (squared_mm(d) > step * step)
        closest = far;
    if (!areas.contains(point)) {
        point = closest;
        return true;
    }
    // From inside the areas themselves the point goes the full step, past the nearest place on the
    // grown outline if that is closer. If the step still ends inside, the push has failed.
    if (areas.contains(far))
        return false;
    point = far;
    return true;
}

// 64-bit FNV-1a over the coordinates, low byte first. Swapped ends make another key, hence the two
// entries crosses_outline stores.
size_t TreeBranchMovement::SegmentKeyHash::operator()(const SegmentKey& key) const {
    uint64_t hash = 14695981039346656037ull;
    for (const int32_t value : {key.ax, key.ay, key.bx, key.by})
        for (int i = 0; i < 4; ++i) {
            hash ^= uint64_t((uint32_t(value) >> (8 * i)) & 0xffu);
            hash *= 1099511628211ull;
        }
    return size_t(hash);
}

TreeBranchMovement::TreeBranchMovement(const TreeSupportGenerator& generator, TreeSupportData& data,
                                       const TreeSupportNodeArena& arena)
    : m_generator(generator), m_data(data), m_arena(arena) {
    const PrintObjectConfig& config = *generator.object_config;
    m_base_radius = config.tree_support_branch_diameter.value * 0.5;
    if (!(m_base_radius > 0))
        throw SlicingError(
            translate_text("Tree support: the option \"tree_support_branch_diameter\" is ") +
                std::to_string(config.tree_support_branch_diameter.value) +
                translate_text(" mm; it must be above 0"),
            generator.object->id());
    m_growth = tan_degrees(double(generator.branch_diameter_angle));
    m_branch_angle = config.tree_support_branch_angle.value;
    m_branch_slope = tan_degrees(m_branch_angle);
    m_wall_factor = config.tree_support_wall_count.value > 1
                        ? double(config.tree_support_wall_count.value)
                        : 1.;
    // The step of one layer in mm: 45 degrees, 0.2 mm layers and three walls give 1 * 0.2 * 3 =
    // 0.6. From 90 degrees up the largest double stands for no limit, and code that squares it
    // must allow for that.
    m_plain_step = m_branch_angle < 90 ? m_branch_slope * config.layer_height.value * m_wall_factor
                                       : std::numeric_limits<double>::max();
    m_step_cap = generator.support_extrusion_width;
    const ConfigOptionFloatOrPercent& width = config.support_line_width;
    m_wide_branch_width =
        width.percent ? entry_of_filament(generator.object->print()->config().nozzle_diameter,
                                          config.support_interface_filament.value) *
                            width.value / 100.
                      : width.value;
    m_pull_height = generator.is_slim ? 0. : 5.0;
    m_top_interface = config.support_interface_top_layers.value > 0;
}

// The radius equals the depth down to the base radius, then grows by m_growth per mm. With a base
// of 1 mm and a growth of 0.1, depth 0.6 gives 0.6 and depth 11 gives 1 + 10 * 0.1 = 2, before the
// clamp.
double TreeBranchMovement::radius_for_depth(double depth) const {
    double r = depth <= m_base_radius ? depth : m_base_radius + (depth - m_base_radius) * m_growth;
    r = std::clamp(r, m_generator.min_branch_radius, m_generator.max_branch_radius);
    return m_top_interface ? std::max(r, m_base_radius) : r;
}

// In mm, or squared mm for a power of 2. The step is kept in the node and 0 means not worked out
// yet, so a node whose depth or height changes after the first call needs max_step back at 0.
double TreeBranchMovement::max_step_of(TreeSupportNode& node, int32_t power) const {
    if (node.max_step == 0) {
        const double radius = radius_for_depth(node.mm_from_tip);
        double a = m_branch_angle;
        // Thicker branches lean less, down to 30 degrees at the largest radius.
        if (a > 30 && radius > 0.5)
            a = (radius - 0.5) / (m_generator.max_branch_radius - 0.5) * (a - 30) + 30;
        if (m_step_cap <= 0 && a >= 0) {
            // No angle from 0 degrees up gives a step below 0: the cap is
            // the step, without the tangent.
            node.max_step = m_step_cap;
        } else {
            const double f = radius > 2 * m_wide_branch_width ? m_wall_factor : 1.;
            const double step = a < 90 ? tan_degrees(a) * m_arena.placement(node).height * f
                                       : std::numeric_limits<double>::max();
            node.max_step = std::min(step, m_step_cap);
        }
    }
    return power == 2 ? node.max_step * node.max_step : node.max_step;
}

// The cached crossings hold for the old outline only, so they go with it. Each polygon, even an
// empty one, gets a box, since boxes are looked up by the polygon's index.
void TreeBranchMovement::set_layer_outline(Polygons outline) {
    m_outline = std::move(outline);
    m_crossings.clear();
    m_outline_boxes.clear();
    m_outline_boxes.reserve(m_outline.size());
    for (const Polygon& polygon : m_outline) {
        std::array<int32_t, 4> box{
            std::numeric_limits<int32_t>::max(), std::numeric_limits<int32_t>::max(),
            std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::min()};
        for (const Point& p : polygon.points) {
            box[0] = std::min(box[0], p.x);
            box[1] = std::min(box[1], p.y);
            box[2] = std::max(box[2], p.x);
            box[3] = std::max(box[3], p.y);
        }
        m_outline_boxes.push_back(box);
    }
}

// Answers without a clip when no edge touches the segment; an empty result sends crosses_outline
// to its cache and then the clip. The sign tests are exact, with no tolerance.
std::optional<bool> TreeBranchMovement::crosses_outline_untouched(const Point& a,
                                                                  const Point& b) const {
    if (a == b)
        return std::nullopt;
    const auto orientation = [](const Point& p, const Point& q, const Point& r) {
        // Coordinate differences can come near 2^32 and their products near 2^64, too much for a
        // signed 64-bit integer. A positive sign puts r to the left of the way from p to q.
        const __int128 v = __int128(int64_t(q.x) - p.x) * (int64_t(r.y) - p.y) -
                           __int128(int64_t(q.y) - p.y) * (int64_t(r.x) - p.x);
        return v > 0 ? 1 : v < 0 ? -1 : 0;
    };
    const int32_t sx0 = std::min(a.x, b.x), sx1 = std::max(a.x, b.x);
    const int32_t sy0 = std::min(a.y, b.y), sy1 = std::max(a.y, b.y);
    // Non-zero winding of a, as the clip fills the outline.
    int64_t winding = 0;
    for (size_t i = 0; i < m_outline.size(); ++i) {
        const std::array<int32_t, 4>& box = m_outline_boxes[i];
        // A polygon whose box misses the segment's neither touches it nor winds around a.
        if (box[0] > sx1 || sx0 > box[2] || box[1] > sy1 || sy0 > box[3])
            continue;
        const Points& points = m_outline[i].points;
        for (size_t j = 0; j < points.size(); ++j) {
            const Point& p = points[j];
            const Point& q = points[j + 1 == points.size() ? 0 : j + 1];
            // Without the box test, collinear pieces with a gap between them would count as
            // touching, as all four signs are zero. An edge that fails it still counts for the
            // winding below.
            if (std::max(p.x, q.x) >= sx0 && std::min(p.x, q.x) <= sx1 &&
                std::max(p.y, q.y) >= sy0 && std::min(p.y, q.y) <= sy1) {
                const int o1 = orientation(a, b, p), o2 = orientation(a, b, q);
                const int o3 = orientation(p, q, a), o4 = orientation(p, q, b);
                // Any shared point, a touch or a collinear overlap included,
                // is left to the clip.
                if (o1 * o2 <= 0 && o3 * o4 <= 0)
                    return std::nullopt;
            }
            // A ray from a towards +x: upward edges with a on their left add one, downward edges
            // with a on their right take one off. In a counter-clockwise square from (0, 0) to
            // (10, 10), a at (5, 5) counts only the right-hand edge, so the winding is 1.
            if (p.y <= a.y) {
                if (q.y > a.y && orientation(p, q, a) > 0)
                    ++winding;
            } else if (q.y <= a.y && orientation(p, q, a) < 0) {
                --winding;
            }
        }
    }
    // No edge touches the segment, so what holds at a holds along all of it: true means wholly
    // inside, which counts as crossing.
    return winding != 0;
}

bool TreeBranchMovement::crosses_outline(const Point& a, const Point& b) {
    const ScopedStageTimer timer(TreeSupportStage::LineIntersection);
    // A segment no edge touches lies wholly inside or wholly outside, the
    // same answer either way round: worked out again for less than a cache
    // look-up costs. Only the clips are kept.
    if (const std::optional<bool> untouched = crosses_outline_untouched(a, b))
        return *untouched;
    const SegmentKey key{a.x, a.y, b.x, b.y};
    if (const auto found = m_crossings.find(key); found != m_crossings.end())
        return found->second;
    // The clip within the segment's box is the clip of the outline cropped
    // to it: polygons whose boxes miss it neither reach the segment nor wind
    // around it.
    BoundingBox box(Points{a, b});
    box.inflate(scaled_geometry_epsilon);
    Polygons near;
    for (size_t i = 0; i < m_outline.size(); ++i) {
        const std::array<int32_t, 4>& extent = m_outline_boxes[i];
        if (extent[0] > box.max.x || box.min.x > extent[2] || extent[1] > box.max.y ||
            box.min.y > extent[3])
            continue;
        Polygon cropped;
        crop_points_to_box(m_outline[i].points, box, cropped.points, false);
        if (!cropped.points.empty())
            near.push_back(std::move(cropped));
    }
    const bool crosses =
        !clip_intersect_polylines(Polylines{polyline_from_points(b, a)}, near).empty();
    // Both directions are stored, so the same segment asked from its other end needs no second
    // clip.
    m_crossings.emplace(key, crosses);
    m_crossings.emplace(SegmentKey{b.x, b.y, a.x, a.y}, crosses);
    return crosses;
}

// Takes the sets from the table, or from m_data when the layer, the radius or a needed plate set
// is not there. What it fetches is returned but not added to the table. The entries point to sets
// that m_data hands out, so those must outlast their use.
TreeBranchMovement::MoveAvoidance
TreeBranchMovement::move_avoidance(double radius, size_t next_layer_nr, bool to_plate) const {
    const double c = m_data.radius_resolution();
    const double q = m_data.quantise_radius(radius);
    const auto found =
        std::lower_bound(m_move_avoidance.begin(), m_move_avoidance.end(), q,
                         [](const MoveAvoidance& entry, double r) { return entry.radius < r; });
    if (next_layer_nr == m_move_layer && found != m_move_avoidance.end() && found->radius == q &&
        (!to_plate || found->plate != nullptr))
        return *found;
    // The margin equals the step next_position pushes with, c + P + 1e-4, so the two have to
    // change together. For an unlimited P push_margin_units cuts it to 100 mm.
    MoveAvoidance made{q, &m_data.get_indexed_avoidance(radius, next_layer_nr),
                       &m_data.get_indexed_grown_avoidance(
                           radius, next_layer_nr, push_margin_units(c + m_plain_step + 1e-4)),
                       nullptr};
    if (to_plate)
        made.plate =
            &m_data.get_indexed_grown_avoidance(radius, next_layer_nr, push_margin_units(c + 1e-4));
    return made;
}

void TreeBranchMovement::set_move_avoidance(size_t next_layer_nr, const std::vector<double>& radii,
                                            bool to_plate) {
    // The table is filled by the look-ups it stands in for.
    m_move_avoidance.clear();
    std::vector<MoveAvoidance> made;
    for (const double radius : radii) {
        const double q = m_data.quantise_radius(radius);
        if (std::none_of(made.begin(), made.end(),
                         [&](const MoveAvoidance& entry) { return entry.radius == q; }))
            made.push_back(move_avoidance(radius, next_layer_nr, to_plate));
    }
    // move_avoidance finds entries by binary search, so the table must be in order of radius
    // before it is put in place.
    std::sort(made.begin(), made.end(),
              [](const MoveAvoidance& a, const MoveAvoidance& b) { return a.radius < b.radius; });
    m_move_avoidance = std::move(made);
    m_move_layer = next_layer_nr;
}

// Joins a pull from the tree neighbours with a push out of the avoidance, cuts the sum to one step
// and, for groups bound for the plate, pushes the result once more. `movement` is the move before
// that last push, so it can differ from the way to the returned position.
Point TreeBranchMovement::next_position(TreeSupportNode& node, size_t layer_nr,
                                        size_t next_layer_nr, const Group& group, Point& movement) {
    const double P = m_plain_step;
    // Squaring the unlimited step would give infinity; the largest double in its place keeps the
    // equality test in near_way_out working.
    const double P2 = P < std::sqrt(std::numeric_limits<double>::max())
                          ? P * P
                          : std::numeric_limits<double>::max();
    const bool strong = m_generator.is_strong;
    const double step_units = max_step_of(node) / 1e-6;

    // Pull towards the neighbours in the spanning tree.
    WideMove neighbour_move;
    const std::span<const Point> neighbours =
        group.tree ? group.tree->adjacent_points(node.position) : std::span<const Point>();
    const float d0 =
        neighbours.empty() ? 0.f : squared_mm_single(neighbours.front() - node.position);
    const SupportLayerPtrs& support_layers = m_generator.object->support_layers();
    const size_t support_index = m_generator.raft_layers + layer_nr;
    // An index past the last support layer gives 0, which is not above the pull height, so no
    // neighbour pulls.
    const double support_z =
        support_index < support_layers.size() ? support_layers[support_index]->print_z : 0.;
    // A lone neighbour within one plain step does not pull: with P = 0.2 mm, one at 0.1 mm gives
    // 0.01 < 0.04. Under an unlimited step a lone neighbour does not pull at all.
    if (support_z > m_pull_height &&
        (neighbours.size() > 1 || (neighbours.size() == 1 && double(d0) >= P2))) {
        WideMove pull;
        for (const Point& q : neighbours) {
            const TreeSupportNode* other = group.node_at ? group.node_at(q) : nullptr;
            if (other == nullptr)
                continue;
            const Point diff = q - node.position;
            const float dist2 = squared_mm_single(diff);
            // The farthest a neighbour may be and still pull: the sideways travel down to the pull
            // height plus the larger of the two radii. With support_z 25, pull height 5, slope 1
            // and radius 2 it is 20 + 2 = 22 mm.
            const double reach =
                (support_z - m_pull_height) * m_branch_slope +
                std::max(radius_for_depth(m_arena.placement(node).print_z + node.mm_from_tip),
                         radius_for_depth(m_arena.placement(*other).print_z + other->mm_from_tip));
            if (double(dist2) > reach * reach || crosses_outline(node.position, q))
                continue;
            // A weak pull is 1/distance long: a neighbour 2 mm away pulls 2 / 4 = 0.5 mm, one 0.5
            // mm away pulls 2 mm. A strong pull is the plain difference, so there the farther
            // neighbour weighs more.
            const WideMove term =
                strong ? WideMove(diff) : WideMove(diff).scaled(double(1.f / dist2));
            pull.x += term.x;
            pull.y += term.y;
        }
        if (strong)
            neighbour_move = pull.squared_mm() <= P2 ? pull : pull.with_length(step_units);
        else
            neighbour_move = pull;
    }

    // Push out of the avoidance of the layer below.
    const double c = m_data.radius_resolution();
    const double radius = radius_for_depth(node.mm_from_tip);
    const MoveAvoidance areas = move_avoidance(radius, next_layer_nr, group.to_plate);
    const RunIndexedAreas& avoidance = *areas.areas;
    const auto push_out = [&](Point& point, const RunIndexedAreas& grown, double step) {
        return push_out_of_grown_areas(avoidance, grown, point, step);
    };
    // A node outside the avoidance is pushed whatever its way out: the
    // nearest place on the avoidance and whether the way there crosses the
    // object are asked only of the nodes inside.
    const bool inside = avoidance.contains(node.position);
    Point away;
    double dm = 0;
    bool needs_push = !inside;
    if (inside) {
        const Point closest = avoidance.closest_point(node.position);
        away = closest - node.position;
        dm = squared_mm(away);
        // The way out is near if one plain step per layer below covers it: layer 10 with P = 0.2
        // mm allows 2 mm, so dm up to 4.
        const double layers = double(layer_nr);
        const bool near_way_out =
            P2 == std::numeric_limits<double>::max() || dm <= layers * layers * P2;
        needs_push = crosses_outline(node.position, closest) || !near_way_out;
    }
    if (needs_push) {
        Point pushed = node.position;
        // A node already clear of the grown set comes back unmoved with true, so `away` is zero
        // and adds no push.
        if (push_out(pushed, *areas.pushed, c + P + 1e-4)) {
            away = pushed - node.position;
            dm = squared_mm(away);
        } else {
            away = Point();
            dm = 0;
        }
    }

    WideMove wide;
    // With `strong` the neighbours' pull wins outright and the way out is used only when there is
    // none; otherwise both add up, the pull counted twice.
    if (strong) {
        wide = !neighbour_move.is_zero() ? neighbour_move : WideMove(away);
    } else {
        // Dividing by the squared distance makes the push 1/distance long, like a weak pull. Above
        // 1e-4, a distance of 0.01 mm, it stays below 100 mm or 1e8 units, which fits a 32-bit
        // coordinate.
        const Point push = dm > 1e-4 ? scaled_by(away, 1. / dm) : Point();
        wide.x = 2 * neighbour_move.x + push.x;
        wide.y = 2 * neighbour_move.y + push.y;
    }
    if (wide.squared_mm() > max_step_of(node, 2))
        wide = wide.with_length(step_units);
    // One step at most now, well inside the coordinate range.
    movement = Point(int32_t(wide.x), int32_t(wide.y));
    Point next = node.position + movement;

    // If the moved place cannot be pushed clear, the push is tried from where the node stands now.
    // If that fails too, `next` stays at the moved place, still inside the avoidance.
    if (group.to_plate && !push_out(next, *areas.plate, max_step_of(node) + c + 1e-4)) {
        Point from_here = node.position;
        if (push_out(from_here, *areas.plate, max_step_of(node) + c + 1e-4))
            next = from_here;
    }
    return next;
}

} // namespace Plyvex
