// Placement of branch centres from the build plate upwards, and the purge
// of removed elements.

#include "engine/support/organic/BranchPlacement.hpp"

#include "engine/geometry/PolygonList.hpp"
#include "engine/geometry/ops/BooleanFamilies.hpp"
#include "engine/support/organic/OrganicTreeParameters.hpp"
#include "engine/support/organic/TreeSupportError.hpp"
#include "interfaces/scrivo/KVLog.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>

namespace Plyvex {

namespace {

// Arguments are 64-bit so that products of differences between 32-bit coordinates are not computed
// in 32 bits.
int64_t placement_dot(int64_t ax, int64_t ay, int64_t bx, int64_t by) {
    return ax * bx + ay * by;
}

void placement_unset(BranchState& s) {
    s.result_point = Point{unset_coordinate, unset_coordinate};
}

// The point moved onto the area's outline when it lies outside.
Point placement_inside(const Polygons& area, Point p) {
    // With the largest possible max_d2 the move is accepted at any distance. An area without
    // outlines leaves the point unchanged.
    if (!polygons_contain_point(area, p, true))
        move_point_into_polygons(area, p, 0, std::numeric_limits<int64_t>::max());
    return p;
}

// Hands the point of `e` up to its parents, which sit one layer above. An element without a point
// reports an error and claims nothing, so its parents stay unclaimed for the tip check in
// place_branch_points.
void claim_parent_points(const BranchElement& e, ElementLayer* above) {
    if (!e.state.result_point_set()) {
        scrivo::KVLog::Instance().debug("Uninitialized support element");
        report_tree_error("Uninitialized support element. A branch may be missing.\n", true);
        return;
    }
    if (above == nullptr)
        return;
    for (const int32_t index : e.parents) {
        BranchElement& parent = (*above)[size_t(index)];
        // A parent that already has a point keeps it; it is still marked as claimed below.
        if (!parent.state.result_point_set())
            parent.state.result_point =
                placement_inside(parent.influence_area, e.state.result_point);
        parent.state.claimed = true;
    }
}

// Rests the branch at next_point, pulled into the influence area, without asking the cache for
// placeable areas.
void place_on_model_non_gracious(BranchElement& e) {
    e.state.result_point = placement_inside(e.influence_area, e.state.next_point);
    scrivo::KVLog::Instance().info(
        "Added NON gracious Support On Model Point ({},{}). The current layer is {}",
        e.state.result_point.x, e.state.result_point.y, e.state.on_layer);
}

// Climbs from `e` while the influence area still meets the placeable area, and rests the branch on
// the highest element reached that way. With overlaps on layers 4, 5 and 6 but not 7, the element
// on layer 6 is chosen and those on 4 and 5 are removed.
void place_on_model_gracious(const TreeCollisionCache& cache, const OrganicTreeParameters& params,
                             BranchLayers& layers, BranchElement& e, const TreeCancel& cancel) {
    BranchElement* current = &e;
    BranchElement* chosen = nullptr;
    int32_t layer = e.state.on_layer;
    for (;;) {
        const int32_t r =
            params.radius_at(current->state.radius_height, current->state.elephant_foot_increases);
        // The radius is worked out anew for each element, as the placeable area depends on it as
        // well as on the layer. The first miss ends the climb, even if a higher layer would fit
        // again.
        if (clip_intersect(current->influence_area, cache.placeable_areas(r, layer, cancel))
                .empty())
            break;
        chosen = current;
        // A fork ends the climb: the walk below removes a single chain, and going on would mean
        // picking one of several parents.
        if (current->parents.size() != 1 || size_t(layer) + 1 >= layers.size())
            break;
        ++layer;
        current = &layers[size_t(layer)][size_t(current->parents.front())];
    }
    if (chosen == nullptr) {
        scrivo::KVLog::Instance().debug(
            "No valid placement found for to model gracious element on layer {}", e.state.on_layer);
        report_tree_error("Could not fine valid placement on model! Just placing it down anyway. "
                          "Could cause floating branches.",
                          true);
        // Clearing the flag keeps the element's state in line with the fallback placement that
        // follows.
        e.state.to_model_gracious = false;
        place_on_model_non_gracious(e);
        return;
    }
    // The branch ends on the chosen element: everything below it goes.
    BranchElement* walk = &e;
    int32_t walk_layer = e.state.on_layer;
    // Taking the front parent is enough here, since the climb went past an element only when it
    // had exactly one parent. When `e` itself was chosen, nothing is removed.
    while (walk != chosen) {
        walk->state.removed = true;
        ++walk_layer;
        walk = &layers[size_t(walk_layer)][size_t(walk->parents.front())];
    }
    chosen->state.result_point = placement_inside(chosen->influence_area, chosen->state.next_point);
    scrivo::KVLog::Instance().info(
        "Added gracious Support On Model Point ({},{}). The current layer is {}",
        chosen->state.result_point.x, chosen->state.result_point.y, chosen->state.on_layer);
}

} // namespace

// Visits each corner and edge for the outline point nearest to `p`, then decides whether to move.
// A positive `inward` shifts to the left of the direction of travel, which is the inside for
// counter-clockwise outlines and clockwise holes; a negative one shifts the other way. On equal
// distances the first candidate found wins.
int move_point_into_polygons(const Polygons& polygons, Point& p, int32_t inward, int64_t max_d2) {
    Point best = p;
    double best_d2 = std::numeric_limits<double>::max();
    int best_poly = -1;
    bool right_side = false;
    const auto d2_of = [&](const Point& x) {
        const int64_t dx = int64_t(p.x) - x.x;
        const int64_t dy = int64_t(p.y) - x.y;
        return double(dx * dx + dy * dy);
    };
    for (size_t k = 0; k < polygons.size(); ++k) {
        const Points& pts = polygons[k].points;
        if (pts.size() < 2)
            continue;
        // Starting with the closing edge lets the first vertex be judged as a corner like the
        // others. p0, p1 and p2 then slide along the outline as three successive vertices.
        Point p0 = pts[pts.size() - 2];
        Point p1 = pts.back();
        // True when `p` projects at or past the end of the edge p0-p1. Together with a projection
        // before the start of the next edge, this makes the shared vertex p1 the nearest point of
        // that corner.
        bool beyond_prev = placement_dot(int64_t(p1.x) - p0.x, int64_t(p1.y) - p0.y,
                                         int64_t(p.x) - p0.x, int64_t(p.y) - p0.y) >=
                           placement_dot(int64_t(p1.x) - p0.x, int64_t(p1.y) - p0.y,
                                         int64_t(p1.x) - p0.x, int64_t(p1.y) - p0.y);
        for (const Point& p2 : pts) {
            const int64_t abx = int64_t(p2.x) - p1.x;
            const int64_t aby = int64_t(p2.y) - p1.y;
            const int64_t ab2 = placement_dot(abx, aby, abx, aby);
            // A repeated vertex has no direction and would lead to a division by zero. p0 and
            // beyond_prev are kept, so the corner is still judged against the last real edge.
            if (ab2 == 0) {
                p1 = p2;
                continue;
            }
            const int64_t t = placement_dot(abx, aby, int64_t(p.x) - p1.x, int64_t(p.y) - p1.y);
            // `p` lies before this edge but not past the previous one, so p1 cannot be the nearest
            // point and the corner is skipped.
            if (t <= 0 && !beyond_prev) {
                p0 = p1;
                p1 = p2;
                continue;
            }
            if (t <= 0) {
                // The vertex is nearest.
                beyond_prev = false;
                const Point x = p1;
                const double d2 = d2_of(x);
                if (d2 < best_d2) {
                    best_d2 = d2;
                    best_poly = int(k);
                    if (inward == 0) {
                        best = x;
                    } else {
                        const double l1 = std::hypot(double(abx), double(aby));
                        const double px = double(p1.x) - p0.x, py = double(p1.y) - p0.y;
                        const double l0 = std::hypot(px, py);
                        // Adding the two edge directions at equal length gives the corner's mean
                        // direction, and a quarter turn of it gives the shift direction. The
                        // factor cancels out when the result is normalised.
                        const double nx = abx / l1 * 1e7 + (l0 > 0 ? px / l0 * 1e7 : 0);
                        const double ny = aby / l1 * 1e7 + (l0 > 0 ? py / l0 * 1e7 : 0);
                        const double ix = -ny, iy = nx;
                        const double il = std::hypot(ix, iy);
                        // Two edges that double back on each other cancel to zero length; the
                        // vertex is then used without a shift.
                        const double sx = il > 0 ? ix / il * inward : 0;
                        const double sy = il > 0 ? iy / il * inward : 0;
                        best = Point(int32_t(x.x + int64_t(sx)), int32_t(x.y + int64_t(sy)));
                        right_side =
                            (ix * (double(p.x) - x.x) + iy * (double(p.y) - x.y)) * inward >= 0;
                    }
                }
                p0 = p1;
                p1 = p2;
                continue;
            }
            // Past the end of this edge: the decision is left to the next step, which sees the
            // vertex from both sides.
            if (t >= ab2) {
                beyond_prev = true;
                p0 = p1;
                p1 = p2;
                continue;
            }
            beyond_prev = false;
            // Projection onto the edge's interior. For the edge (0,0)-(10,0) and p = (3,4), t is
            // 30 and ab2 is 100, so f is 0.3, x is (3,0) and the squared distance is 16.
            const double f = double(t) / double(ab2);
            const Point x(int32_t(p1.x + int64_t(double(abx) * f)),
                          int32_t(p1.y + int64_t(double(aby) * f)));
            const double d2 = d2_of(x);
            if (d2 < best_d2) {
                best_d2 = d2;
                best_poly = int(k);
                if (inward == 0) {
                    best = x;
                } else {
                    const double l = std::sqrt(double(ab2));
                    const double ix = -double(aby) * inward / l;
                    const double iy = double(abx) * inward / l;
                    best = Point(int32_t(x.x + int64_t(ix)), int32_t(x.y + int64_t(iy)));
                    right_side = ix * (double(p.x) - x.x) + iy * (double(p.y) - x.y) >= 0;
                }
            }
            p0 = p1;
            p1 = p2;
        }
    }
    // right_side can be set only when `inward` is not 0, and means `p` is already on the wanted
    // side. It then moves only if it is closer to the outline than `inward`, and max_d2 plays no
    // part. With inward 2, a point 4 deep stays and one 1 deep moves to 2; the polygon index is
    // returned in both cases.
    if (right_side) {
        if (best_d2 < double(inward) * inward)
            p = best;
        return best_poly;
    }
    if (best_d2 < double(max_d2)) {
        p = best;
        return best_poly;
    }
    return -1;
}

// Layers must be handled in rising order, because each one hands points and claims to the next. An
// element without a point on arrival has no surviving element below that carries it, and is
// removed or rested on the model.
void place_branch_points(const TreeCollisionCache& cache, const OrganicTreeParameters& params,
                         BranchLayers& layers, const TreeCancel& cancel) {
    if (layers.empty())
        return;
    const auto clear_claims = [&](size_t layer) {
        if (layer < layers.size())
            for (BranchElement& e : layers[layer])
                e.state.claimed = false;
    };
    const auto above_of = [&](size_t layer) {
        return layer + 1 < layers.size() ? &layers[layer + 1] : nullptr;
    };
    // Claims on a layer are written while the layer below is handled, so they must be reset before
    // that starts.
    clear_claims(1);
    for (BranchElement& e : layers[0]) {
        e.state.result_point = placement_inside(e.influence_area, e.state.next_point);
        claim_parent_points(e, above_of(0));
    }
    cancel();
    for (size_t l = 1; l < layers.size(); ++l) {
        clear_claims(l + 1);
        ElementLayer* above = above_of(l);
        // Indexed: the gracious rule may reach elements of higher layers.
        for (size_t i = 0; i < layers[l].size(); ++i) {
            BranchElement& e = layers[l][i];
            BranchState& s = e.state;
            if (!s.result_point_set()) {
                if (s.to_buildplate) {
                    scrivo::KVLog::Instance().debug(
                        "Uninitialized Influence area targeting {},{}) at target_height: {} "
                        "layer: {}",
                        s.target_point.x, s.target_point.y, s.target_height, l);
                    report_tree_error("Uninitialized support element! A branch could be missing "
                                      "or exist partially.",
                                      true);
                    s.removed = true;
                } else if (uint64_t(s.distance_to_top) < params.min_layers_to_model() &&
                           !s.roof_above) {
                    s.removed = true;
                } else if (s.to_model_gracious) {
                    place_on_model_gracious(cache, params, layers, e, cancel);
                } else {
                    place_on_model_non_gracious(e);
                }
            }
            // A tip on its own target layer that nothing below claimed is dropped, even if the
            // rules above have just given it a point.
            if (!s.removed && !s.claimed && s.target_height == int32_t(l))
                s.removed = true;
            if (s.removed) {
                // Parents of a removed element lose their point and go through the placement rules
                // on their own layer. This also covers the element chosen by the gracious rule
                // above a removed chain: its point is cleared and found again when its layer is
                // reached.
                if (above != nullptr)
                    for (const int32_t index : e.parents)
                        placement_unset((*above)[size_t(index)].state);
            } else {
                claim_parent_points(e, above);
            }
        }
        cancel();
    }
    // Purging waits until the end because parent indices are used as positions during the whole
    // placement.
    purge_removed_elements(layers);
}

// Works from the top layer down, so that the old-to-new index table of the layer above is ready
// when parents are renumbered. An empty table means nothing moved there and the indices stay
// valid.
void purge_removed_elements(BranchLayers& layers) {
    std::vector<int32_t> current, above;
    for (size_t l = layers.size(); l-- > 0;) {
        ElementLayer& layer = layers[l];
        current.clear();
        size_t i = 0;
        while (i < layer.size()) {
            if (layer[i].state.removed) {
                if (current.empty()) {
                    current.resize(layer.size());
                    std::iota(current.begin(), current.end(), 0);
                }
                // Removed elements at the back go first, so the one moved into the hole is a
                // survivor. For A, B, C, D with B and D removed, D is popped and C moves to slot
                // 1, giving the table 0, -1, 1, -1.
                while (i < layer.size() && layer.back().state.removed) {
                    layer.pop_back();
                    current[layer.size()] = -1;
                }
                if (i + 1 < layer.size()) {
                    layer[i] = std::move(layer.back());
                    layer.pop_back();
                    current[i] = -1;
                    current[layer.size()] = int32_t(i);
                }
                // Without advancing i, the element just moved in is visited next and gets its own
                // parents renumbered.
                continue;
            }
            if (!above.empty()) {
                auto& parents = layer[i].parents;
                for (int32_t& p : parents)
                    p = above[size_t(p)];
                // A parent purged above (the part of a branch under its
                // resting point) is no longer carried.
                parents.erase(std::remove(parents.begin(), parents.end(), -1), parents.end());
            }
            ++i;
        }
        std::swap(current, above);
    }
}

} // namespace Plyvex
