/*
 * Grows branching support trees for sparse infill, working from the top layer to the bottom. The
 * Generator constructors derive lengths and overhangs and hand them to build_trees, which for each
 * layer grows branches to unsupported samples, gives the trees from above a footing, and carries
 * the result into the forest of the next layer down. Growth and re-anchoring both pick their
 * targets through choose_anchor, using a NodeGrid that must be told of each node added after it
 * was built. One outline grid is rebuilt per layer and has to match the layer being worked on.
 * After construction the forests are only read.
 */
#include "engine/fill/LightningGenerator.hpp"

#include "engine/fill/LightningSamples.hpp"
#include "engine/geometry/ExPolygonOutlines.hpp"
#include "engine/geometry/Line.hpp"
#include "engine/geometry/PolygonList.hpp"
#include "engine/geometry/SegmentDistance.hpp"
#include "engine/geometry/ops/BooleanFamilies.hpp"
#include "engine/geometry/ops/OffsetFamilies.hpp"
#include "engine/print/Layer.hpp"
#include "engine/print/ObjectPassInputs.hpp"
#include "engine/print/Print.hpp"
#include "engine/print/PrintObject.hpp"
#include "engine/print/PrintRegion.hpp"
#include "engine/print/RegionLayer.hpp"
#include "engine/slicing/Flow.hpp"

#include <tbb/blocked_range2d.h>
#include <tbb/parallel_for.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <mutex>
#include <tuple>

namespace Plyvex::FillLightning {

namespace {

// Every box is grown by this much before the outline grid is built over it;
// re-anchoring also keeps this much further from the walls.
constexpr int32_t forest_box_margin = 100;
// Nodes of a carried tree closer than this around a straight run merge.
constexpr int32_t forest_merge_distance = 2000000;
// Windows of fewer cells are searched on the calling thread.
constexpr int64_t forest_parallel_cells = 16;

// Null is a valid result; the callers then fall back to object settings or to a support radius of
// 0.
const PrintRegion* forest_first_region(const PrintObject& object) {
    const PrintRegionPtrs regions = object.region_list();
    if (!regions.empty())
        return regions.front();
    if (printing_region_count(object) > 0)
        return &printing_region(object, 0);
    return nullptr;
}

double forest_largest_nozzle(const PrintObject& object) {
    if (object.print() == nullptr)
        return 0.;
    const std::vector<double>& nozzles = object.print()->config().nozzle_diameter.values;
    return nozzles.empty() ? 0. : *std::max_element(nozzles.begin(), nozzles.end());
}

// A percentage refers to the nozzle: 112.5 with a 0.4 mm nozzle gives 0.45 mm.
double forest_width_mm(const ConfigOptionFloatOrPercent& option, double nozzle) {
    return option.percent ? option.value * nozzle / 100. : option.value;
}

// The layer's sparse and void infill areas: contours, then holes.
Polygons forest_layer_outline(const Layer& layer) {
    Polygons out;
    for (const RegionLayer* region : layer.layer_regions)
        for (const Surface& s : region->fill_surfaces.surfaces)
            if (s.surface_type == SurfaceType::Internal ||
                s.surface_type == SurfaceType::InternalVoid) {
                const Polygons polygons = expolygon_to_polygons(s.expolygon);
                out.insert(out.end(), polygons.begin(), polygons.end());
            }
    return out;
}

// Each coordinate goes through uint32_t first, so a negative y is not sign-extended over the half
// that holds x: (1, -1) becomes 0x00000001ffffffff.
uint64_t forest_cell_key(int32_t x, int32_t y) {
    return (uint64_t(uint32_t(x)) << 32) | uint64_t(uint32_t(y));
}

// The seed depends on nothing but the layer and the root position, so the same trees split into
// the same lines on every run. The multiplication binds before the xor and wraps modulo 2^64.
uint64_t forest_branch_seed(size_t layer, const Point& root) {
    return uint64_t(layer) * 0x9e3779b97f4a7c15ULL ^ forest_cell_key(root.x, root.y);
}

// The point of the outlines nearest to p (the first of equal ones); (0, 0)
// when no outline has three points.
Point forest_nearest_outline_point(const Point& p, const Polygons& outlines) {
    double best = std::numeric_limits<double>::max();
    Point nearest(0, 0);
    Point foot;
    for (const Polygon& polygon : outlines) {
        const Points& pts = polygon.points;
        if (pts.size() < 3)
            continue;
        for (size_t i = 0; i < pts.size(); ++i) {
            // The first edge runs from the last point back to the first, which closes the polygon.
            const Point& a = i == 0 ? pts.back() : pts[i - 1];
            const double d = line_foot_point_sq_distance(Line(a, pts[i]), p, foot);
            if (d < best) {
                best = d;
                nearest = foot;
            }
        }
    }
    return nearest;
}

} // namespace

// Cells count from the box minimum: 9000000 units to its right is column 2. Division truncates
// toward zero, so points less than one cell before the origin also land in cell 0. The 64-bit
// arguments let choose_anchor pass window corners beyond the int32_t range.
Point NodeGrid::cell_of(int64_t x, int64_t y) const {
    return {int32_t((x - m_origin.x) / lightning_cell_size),
            int32_t((y - m_origin.y) / lightning_cell_size)};
}

// The grid stores weak pointers and so does not keep nodes alive; readers must lock an entry and
// skip it if the node is gone. The cell is fixed at insertion and does not follow a node that
// moves.
void NodeGrid::insert(const NodeSPtr& node) {
    const Point cell = cell_of(node->position().x, node->position().y);
    m_cells[forest_cell_key(cell.x, cell.y)].push_back(node);
}

const std::vector<std::weak_ptr<Node>>* NodeGrid::cell(int32_t x, int32_t y) const {
    const auto found = m_cells.find(forest_cell_key(x, y));
    return found == m_cells.end() ? nullptr : &found->second;
}

Polylines Forest::layer_polylines(const Polygons& limit, int32_t overlap) const {
    if (tree_roots.empty())
        return {};
    Polylines lines;
    for (const NodeSPtr& root : tree_roots)
        root->to_polylines(lines, overlap, forest_branch_seed(m_layer, root->position()));
    return clip_intersect_polylines(lines, limit);
}

// This is a snapshot of the current trees. Whoever adds nodes later must insert them as well, or
// choose_anchor will not find them.
NodeGrid Forest::index_nodes(const BoundingBox& box) const {
    NodeGrid grid(box);
    for (const NodeSPtr& root : tree_roots)
        root->for_each_node([&grid](const NodeSPtr& node) { grid.insert(node); });
    return grid;
}

AnchorChoice Forest::choose_anchor(const Point& p, const LayerOutlineInput& in, int32_t wall_radius,
                                   const NodeGrid& nodes, const Node* excluded) const {
    const Point q = forest_nearest_outline_point(p, in.outlines);
    // The wall distance is the price to beat. A wall closer than wall_radius wins at once, without
    // any look at the nodes.
    const int32_t cost = truncated_distance(q, p);
    if (cost < wall_radius)
        return {nullptr, q};

    // When a whole tree is being re-anchored, hanging it on one of its own nodes would close a
    // loop. Its nodes are gathered with an explicit stack and sorted by address for the binary
    // search below.
    std::vector<const Node*> excluded_nodes;
    if (excluded != nullptr) {
        std::vector<const Node*> stack{excluded};
        while (!stack.empty()) {
            const Node* n = stack.back();
            stack.pop_back();
            excluded_nodes.push_back(n);
            for (const NodeSPtr& child : n->children())
                stack.push_back(child.get());
        }
        std::sort(excluded_nodes.begin(), excluded_nodes.end());
    }

    // The window reaches as far as the wall distance to each side of p. Its upper corner is
    // exclusive, hence the extra cell, which keeps the cell holding p + r inside the search.
    const int64_t r = cost;
    const Point low = nodes.cell_of(int64_t(p.x) - r, int64_t(p.y) - r);
    const Point high = nodes.cell_of(int64_t(p.x) + r + lightning_cell_size,
                                     int64_t(p.y) + r + lightning_cell_size);
    if (low.x >= high.x || low.y >= high.y)
        return {nullptr, q};

    // The best is the smallest cost, then the smallest row, then the
    // smallest column, whatever the split of the window.
    struct Best {
        int32_t cost = 0;
        int32_t row = std::numeric_limits<int32_t>::min();
        int32_t column = std::numeric_limits<int32_t>::min();
        NodeSPtr node = nullptr;
        bool better_than(const Best& o) const {
            return node &&
                   (!o.node || std::tie(cost, row, column) < std::tie(o.cost, o.row, o.column));
        }
    };
    // Starting from the wall cost without a node means that only a strictly cheaper node gets in;
    // on a tie the wall wins.
    Best best{cost, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::min(),
              nullptr};
    std::mutex best_mutex;
    const auto search = [&](int32_t row_begin, int32_t row_end, int32_t col_begin,
                            int32_t col_end) {
        Best local{cost, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::min(),
                   nullptr};
        // Within a cell the strict comparison keeps the first inserted of equally cheap nodes.
        // Between cells, row and column decide.
        for (int32_t y = row_begin; y < row_end; ++y)
            for (int32_t x = col_begin; x < col_end; ++x) {
                const std::vector<std::weak_ptr<Node>>* cell = nodes.cell(x, y);
                if (cell == nullptr)
                    continue;
                Best here{cost, y, x, nullptr};
                for (const std::weak_ptr<Node>& weak : *cell) {
                    NodeSPtr node = weak.lock();
                    if (!node || node.get() == excluded ||
                        std::binary_search(excluded_nodes.begin(), excluded_nodes.end(),
                                           node.get()))
                        continue;
                    // A branch may not cross the outline, however cheap the node is.
                    if (segment_hits_outline(p, node->position(), in.grid))
                        continue;
                    const int32_t c = node->connection_cost(p, in.support_radius);
                    if (c < here.cost) {
                        here.cost = c;
                        here.node = std::move(node);
                    }
                }
                if (here.better_than(local))
                    local = std::move(here);
            }
        if (!local.node)
            return;
        // Threads may finish in any order. Since better_than ranks cells by cost, row and column,
        // the merged result does not depend on it.
        std::scoped_lock lock(best_mutex);
        if (local.better_than(best))
            best = std::move(local);
    };
    // A window of 3 by 5 cells is searched here, one of 4 by 4 already goes to the thread pool.
    if (int64_t(high.x - low.x) * (high.y - low.y) < forest_parallel_cells)
        search(low.y, high.y, low.x, high.x);
    else
        tbb::parallel_for(tbb::blocked_range2d<int32_t>(low.y, high.y, 1, low.x, high.x, 1),
                          [&](const tbb::blocked_range2d<int32_t>& range) {
                              search(range.rows().begin(), range.rows().end(), range.cols().begin(),
                                     range.cols().end());
                          });
    if (best.node)
        return {best.node, std::nullopt};
    return {nullptr, q};
}

// Only a wall anchor adds to tree_roots. The caller must put the returned nodes into its grid,
// which this method does not see.
std::pair<NodeSPtr, NodeSPtr> Forest::attach_point(const Point& p, const AnchorChoice& anchor) {
    if (anchor.node)
        return {anchor.node->attach_child(p), nullptr};
    NodeSPtr root = Node::create(*anchor.outline_point, anchor.outline_point);
    NodeSPtr child = root->attach_child(p);
    tree_roots.push_back(root);
    return {std::move(child), std::move(root)};
}

void Forest::grow_trees(const Polygons& overhang, const LayerOutlineInput& in,
                        const std::function<void()>& cancel) {
    UnsupportedSamples samples(in.support_radius, in.box, overhang);
    cancel();
    // Trees carried down from above are already in tree_roots, so new samples can hang on them as
    // well as on branches grown in this loop.
    NodeGrid nodes = index_nodes(in.box);
    size_t index = 0;
    while (const std::optional<size_t> next = samples.next_unsupported(index)) {
        index = *next;
        cancel();
        const Point p = samples.samples()[index].position;
        // Nothing is excluded, because p does not belong to a tree yet.
        const AnchorChoice anchor = choose_anchor(p, in, in.wall_support_radius, nodes, nullptr);
        const auto [child, root] = attach_point(p, anchor);
        nodes.insert(child);
        if (root)
            nodes.insert(root);
        samples.mark_supported(anchor.point(), p, index);
    }
}

// The list must be a separate copy, since tree_roots changes during the loop. The grid is built
// after growth, so a carried tree can also join branches that are new on this layer.
void Forest::reanchor_roots(const NodeSPtrs& to_reanchor, const LayerOutlineInput& in) {
    NodeGrid nodes = index_nodes(in.box);
    const int32_t reach = 2 * in.grid.resolution();
    for (const NodeSPtr& r : to_reanchor) {
        // The slot is looked up afresh for each root because joining two trees moves the last root
        // into another place.
        const auto slot = std::find(tree_roots.begin(), tree_roots.end(), r);
        if (slot == tree_roots.end())
            continue;
        const std::optional<Point> last = r->last_anchor();
        Point crossing;
        // First choice is the spot where the line from the root to its last anchor crosses the
        // outline near its end. A new root is placed there, attached to r and then made the top of
        // the tree, so r ends up below it.
        if (last && *last != r->position() &&
            outline_crossing_near_end(r->position(), *last, in.grid, reach, crossing)) {
            NodeSPtr root = Node::create(crossing, crossing);
            r->attach_child(root);
            root->make_root(nullptr);
            nodes.insert(root);
            *slot = std::move(root);
            continue;
        }
        const AnchorChoice anchor = choose_anchor(
            r->position(), in, in.wall_support_radius - forest_box_margin, nodes, r.get());
        if (anchor.node) {
            // The tree is turned to start at its node closest to the target, which keeps the joint
            // short. It then belongs to another tree and loses its own entry: the last root fills
            // the slot, and order in tree_roots is not kept.
            const NodeSPtr n = r->nearest_node(anchor.node->position());
            n->make_root(nullptr);
            anchor.node->attach_child(n);
            *slot = std::move(tree_roots.back());
            tree_roots.pop_back();
            continue;
        }
        // A root already sitting on its nearest outline point stays as it is; a new root there
        // would only add a branch of zero length.
        const Point a = *anchor.outline_point;
        if (a == r->position())
            continue;
        NodeSPtr root = Node::create(a, a);
        const NodeSPtr n = r->nearest_node(a);
        n->make_root(nullptr);
        root->attach_child(n);
        nodes.insert(root);
        *slot = std::move(root);
    }
}

// The angle is 45 degrees, so the sideways reach per layer about equals the layer height: 0.2 mm
// gives roughly 200000 units.
int32_t lightning_layer_length(double layer_height) {
    return int32_t(layer_height / mm_per_unit * std::tan(0.7853981633974483));
}

int32_t lightning_infill_support_radius(float line_width, double density_percent) {
    // Written as a negation so that a NaN density also yields 0. For example, a width of 450000
    // units at 15 % gives 45000000 / 15 = 3000000 units, or 3 mm; the product is 64-bit because
    // wide lines would overflow 32 bits.
    if (!(density_percent > 0.))
        return 0;
    const int64_t width = int64_t(int32_t(line_width)) * 100;
    return int32_t(double(width) / density_percent);
}

// The lower limit on density caps the radius: 450000 units gives about 3000000 at 0.15 and the
// same at 0.05.
int32_t lightning_tree_support_radius(float line_width, float density) {
    return int32_t(float(int32_t(line_width)) / std::max(density, 0.15f));
}

float lightning_line_width(const PrintObject& object) {
    const double nozzle = forest_largest_nozzle(object);
    const PrintRegion* region = forest_first_region(object);
    float width = 0;
    if (region != nullptr)
        width =
            float(forest_width_mm(region->config().sparse_infill_line_width, nozzle) / mm_per_unit);
    // A width of 0 means unset, and a missing region ends up here too. If the region has 0 and the
    // object 112.5 % of a 0.4 mm nozzle, the result is about 450000 units.
    if (double(width) < 0.0001) {
        const double object_width = forest_width_mm(object.config().line_width, nozzle);
        const double mm =
            object_width < 0.0001
                ? double(Flow::default_extrusion_width(LineRole::SparseInfill, float(nozzle)))
                : object_width;
        width = float(mm / mm_per_unit);
    }
    return width;
}

Generator::Generator(const PrintObject& object, const std::function<void()>& cancel) {
    m_line_width = lightning_line_width(object);
    const PrintRegion* region = forest_first_region(object);
    m_support_radius = region == nullptr
                           ? 0
                           : lightning_infill_support_radius(
                                 m_line_width, region->config().sparse_infill_density.value);
    // The lengths must be set before compute_overhangs, which insets by the wall support radius.
    // Returning early leaves no layers, and lookups then yield the empty forest.
    set_layer_lengths(object);
    if (m_support_radius <= 0)
        return;
    std::vector<Polygons> outlines;
    outlines.reserve(object.layers().size());
    for (const Layer* layer : object.layers())
        outlines.push_back(forest_layer_outline(*layer));
    compute_overhangs(outlines, cancel);
    build_trees(outlines, cancel);
}

Generator::Generator(const PrintObject& object, const std::vector<Polygons>& contours,
                     const std::vector<Polygons>& overhangs, const std::function<void()>& cancel,
                     float density) {
    m_line_width = lightning_line_width(object);
    m_support_radius = lightning_tree_support_radius(m_line_width, density);
    set_layer_lengths(object);
    if (contours.empty() || m_support_radius <= 0)
        return;
    m_overhangs = overhangs;
    // build_trees reads one overhang list per contour layer. Missing lists become empty and
    // surplus ones are dropped.
    m_overhangs.resize(contours.size());
    build_trees(contours, cancel);
}

void Generator::set_layer_lengths(const PrintObject& object) {
    const int32_t length = lightning_layer_length(object.config().layer_height.value);
    m_wall_support_radius = length;
    m_trim_length = length;
    m_smoothing_step = length;
}

const LayerTrees& Generator::trees_for_layer(size_t layer) const {
    return forest(layer);
}

const Forest& Generator::forest(size_t layer) const {
    // One shared empty forest lets callers ask for any layer index and still get a valid
    // reference.
    static const Forest none;
    return layer < m_layers.size() ? m_layers[layer] : none;
}

void Generator::compute_overhangs(const std::vector<Polygons>& outlines,
                                  const std::function<void()>& cancel) {
    m_overhangs.assign(outlines.size(), {});
    const Polygons* above = nullptr;
    for (size_t l = outlines.size(); l-- > 0;) {
        cancel();
        const Polygons shrunk = offset_polygons(outlines[l], -float(m_wall_support_radius));
        // The top layer has nothing above, so its whole inset area counts as overhang. Where two
        // neighbouring layers have the same outline, the difference is empty and no samples arise.
        m_overhangs[l] = above ? clip_diff(shrunk, *above) : shrunk;
        above = &outlines[l];
    }
}

void Generator::build_trees(const std::vector<Polygons>& outlines,
                            const std::function<void()>& cancel) {
    m_layers.clear();
    m_layers.reserve(outlines.size());
    // All forests exist before the loop, because each layer writes roots into the one below and
    // the reference held to the current one must stay valid.
    for (size_t l = 0; l < outlines.size(); ++l)
        m_layers.emplace_back(l);
    if (outlines.empty())
        return;
    SegmentGrid grid;
    BoundingBox box = extents_of_polygons(outlines.back());
    box.inflate(forest_box_margin);
    grid.set_box(box);
    grid.build_from_polygons(outlines.back(), lightning_cell_size);
    for (size_t l = outlines.size(); l-- > 0;) {
        cancel();
        const BoundingBox layer_box = extents_of_polygons(outlines[l]);
        // The struct holds references to this layer's outlines, box and grid, so the grid may be
        // rebuilt only after growth and re-anchoring are done.
        const LayerOutlineInput in{outlines[l], layer_box, grid, m_support_radius,
                                   m_wall_support_radius};
        Forest& forest = m_layers[l];
        // Copied before growth, so that only trees from above are re-anchored; roots created by
        // grow_trees already stand on the outline.
        const NodeSPtrs to_reanchor = forest.tree_roots;
        forest.grow_trees(m_overhangs[l], in, cancel);
        forest.reanchor_roots(to_reanchor, in);
        if (l == 0)
            break;
        // The next box covers the layer below, the previous grid box and the trees with a margin,
        // because carried branches may lie outside the lower outline.
        BoundingBox next = extents_of_polygons(outlines[l - 1]);
        next.inflate(forest_box_margin);
        if (grid.box().defined)
            next.include(grid.box());
        if (!forest.tree_roots.empty()) {
            BoundingBox trees = subtree_extents(forest.tree_roots);
            trees.inflate(forest_box_margin);
            next.include(trees);
        }
        grid.set_box(next);
        // The grid must describe the layer below before the trees are carried there. The next pass
        // of the loop then uses the same grid for growth.
        grid.build_from_polygons(outlines[l - 1], lightning_cell_size);
        for (const NodeSPtr& root : forest.tree_roots)
            root->carry_to_layer_below(m_layers[l - 1].tree_roots, outlines[l - 1], grid,
                                       m_trim_length, m_smoothing_step, forest_merge_distance);
    }
}

std::unique_ptr<TreeBuilder> make_generator(const PrintObject& object,
                                            const std::function<void()>& cancel) {
    // The constructor grows all trees, so the full cost and anything cancel throws arise in this
    // call and not in later lookups.
    return std::make_unique<Generator>(object, cancel);
}

} // namespace Plyvex::FillLightning
