// Moving the centres of the organic branches sideways before meshing.

#include "engine/support/organic/BranchRelaxation.hpp"

#include "engine/geometry/LineD.hpp"
#include "engine/print/LineAabbIndex.hpp"
#include "engine/utils/SaturatedCast.hpp"

#include <oneapi/tbb/parallel_for.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <limits>
#include <optional>

namespace Plyvex {

namespace {

// Working state of one element, in millimetres, stored at the same position as its entry in the
// links. `previous` is the position at the start of a pass, and collision_point is meaningful only
// while collision_depth is above 0. first_layer and end_layer form a half-open range.
struct RelaxSphere {
    int32_t layer = 0;
    int32_t index = 0;
    int32_t child = -1;
    bool locked = false;
    float radius = 0;
    Vec3f position;
    Vec3f previous;
    Vec3f collision_point;
    double collision_depth = 0;
    float lowest_z = 0;
    float highest_z = 0;
    uint32_t first_layer = 0;
    uint32_t end_layer = 0;
};

// The model's outline of one layer as millimetre segments in a box tree.
struct ObstacleLayer {
    bool holds_elements = false;
    std::optional<LineAabbIndex<LineD>> segments;
};

constexpr int relax_max_passes = 100;
// Pushes up to this depth in millimetres are still applied but do not ask for another pass.
constexpr double relax_moved_depth = 0.0001;

} // namespace

// Each pass pushes every unlocked sphere away from the model's outline and then draws it towards
// its neighbours, until no push is deep enough to count or the pass limit is reached. The centres
// are returned in the order of the link entries.
std::vector<Point> relax_branch_centres(const OrganicElementLayers& layers,
                                        const OrganicLinkDown& links,
                                        const TreeCollisionCache& cache,
                                        const OrganicTreeParameters& params,
                                        const OrganicLayerZ& heights, double layer_height_mm,
                                        const std::function<void()>& cancel) {
    std::vector<ObstacleLayer> obstacles;
    for (const OrganicLinkDown::Entry& e : links.entries) {
        if (obstacles.size() <= size_t(e.layer))
            obstacles.resize(size_t(e.layer) + 1);
        // Outlines are built just for layers that hold elements; the others stay without segments
        // and are skipped in the passes.
        obstacles[size_t(e.layer)].holds_elements = true;
    }
    cancel();
    for (size_t l = 0; l < obstacles.size(); ++l) {
        if (!obstacles[l].holds_elements)
            continue;
        std::vector<LineD> lines;
        if (const auto found = cache.collision_cache().lower_bound_area(int32_t(l), 0))
            for (const Polygon& p : found->second.get())
                for (size_t i = 0; i < p.points.size(); ++i) {
                    const Point& a = p.points[i];
                    // The last point links back to the first, closing the outline.
                    const Point& b = p.points[i + 1 == p.points.size() ? 0 : i + 1];
                    lines.emplace_back(Vec2d(a.x * 1e-6, a.y * 1e-6),
                                       Vec2d(b.x * 1e-6, b.y * 1e-6));
                }
        if (!lines.empty())
            obstacles[l].segments.emplace(std::move(lines));
        cancel();
    }

    std::vector<RelaxSphere> spheres(links.entries.size());
    for (size_t s = 0; s < spheres.size(); ++s) {
        const OrganicLinkDown::Entry& e = links.entries[s];
        const OrganicElement& element = layers[size_t(e.layer)][size_t(e.index)];
        RelaxSphere& sphere = spheres[s];
        sphere.layer = e.layer;
        sphere.index = e.index;
        sphere.child = e.child;
        // Fixed ends of a branch: tips without parents, and elements above layer 0 with no child
        // below. An element on layer 0 that has parents may slide.
        sphere.locked = element.parent_indices.empty() || (e.child < 0 && e.layer > 0);
        sphere.radius = float(double(element_radius(element, params)) * 1e-6);
        sphere.position = Vec3f(float(element.position.x * 1e-6), float(element.position.y * 1e-6),
                                float(heights.layer_print_z(e.layer)));
        // Carries the height of the branch's lowest element upwards. This needs the child's entry
        // to come earlier in the links than its parent's.
        sphere.lowest_z =
            e.child >= 0 ? spheres[links.slot(e.layer - 1, e.child)].lowest_z : sphere.position.z();
    }
    // Runs backwards so that parents are finished before the elements below them. At a fork the
    // lowest tip counts: parents ending at 8 and 10 mm give 8.
    for (size_t s = spheres.size(); s-- > 0;) {
        RelaxSphere& sphere = spheres[s];
        const OrganicElement& element = layers[size_t(sphere.layer)][size_t(sphere.index)];
        if (element.parent_indices.empty()) {
            sphere.highest_z = sphere.position.z();
            continue;
        }
        sphere.highest_z = std::numeric_limits<float>::max();
        for (int32_t p : element.parent_indices)
            sphere.highest_z =
                std::min(sphere.highest_z, spheres[links.slot(sphere.layer + 1, p)].highest_z);
    }
    const uint32_t obstacle_count = uint32_t(obstacles.size());
    for (RelaxSphere& sphere : spheres) {
        // Limits the sphere to the part within its own branch's height. A radius of 2 at height 5
        // on a branch from 4 to 20 leaves 4 to 7. Passes change x and y alone, so the range holds
        // for all of them.
        sphere.lowest_z = std::max(sphere.lowest_z, sphere.position.z() - sphere.radius);
        sphere.highest_z = std::min(sphere.highest_z, sphere.position.z() + sphere.radius);
        // Comparing with the sphere's own layer keeps that layer in the range whatever the height
        // lookups return; the upper end is also capped at the obstacle layers that exist.
        sphere.first_layer =
            uint32_t(std::min(sphere.layer, heights.layer_index_at_or_above(sphere.lowest_z)));
        sphere.end_layer = std::min(
            uint32_t(std::max(sphere.layer, heights.layer_index_at_or_below(sphere.highest_z))) + 1,
            obstacle_count);
    }
    cancel();

    for (int pass = 0; pass < relax_max_passes; ++pass) {
        // Neighbours are read from this snapshot while each task writes only its own sphere, so
        // the result does not depend on the order in which the threads run.
        for (RelaxSphere& sphere : spheres)
            sphere.previous = sphere.position;
        std::atomic<int64_t> moved{0};
        tbb::parallel_for(size_t(0), spheres.size(), [&](size_t s) {
            RelaxSphere& sphere = spheres[s];
            if (sphere.locked)
                return;
            // Starting below 0 means that a sphere whose layers are all skipped is not pushed.
            sphere.collision_depth = std::numeric_limits<double>::lowest();
            const float r2 = sphere.radius * sphere.radius;
            for (uint32_t l = sphere.first_layer; l < sphere.end_layer; ++l) {
                const double dz = double(int64_t(l) - sphere.layer) * layer_height_mm;
                // Squared radius of the circle that this layer cuts from the sphere. With radius 5
                // and a height difference of 3 it is 16, so an outline 3 away from the centre
                // gives a depth of 4 - 3 = 1.
                const double s2 = double(r2) - dz * dz;
                const auto& segments = obstacles[l].segments;
                if (!(s2 > 0) || !segments)
                    continue;
                // Only outline nearer than the sphere's cut on this layer
                // can push it: farther boxes stay closed.
                int64_t line = -1;
                Vec2d closest;
                const double d2 = segments->closest_line_within(
                    sphere.position.x(), sphere.position.y(), s2, line, closest);
                const double candidate =
                    line < 0 ? 0. : std::max(0., std::sqrt(s2) - std::sqrt(d2));
                if (candidate > sphere.collision_depth) {
                    sphere.collision_depth = candidate;
                    if (candidate > 0)
                        sphere.collision_point = Vec3f(float(closest.x()), float(closest.y()),
                                                       float(heights.layer_print_z(int64_t(l))));
                }
            }
            Vec2d xy(sphere.position.x(), sphere.position.y());
            if (sphere.collision_depth > 0) {
                if (sphere.collision_depth > relax_moved_depth)
                    moved.fetch_add(1);
                // A depth of 0.2 gives a nudge of 0.3 and so a shift of 0.09 mm.
                const double nudge = std::min(sphere.collision_depth + 0.1, 0.5);
                Vec2d direction =
                    xy - Vec2d(sphere.collision_point.x(), sphere.collision_point.y());
                // A centre exactly on the outline point has no direction to be pushed in; the zero
                // vector then leaves it in place.
                if (direction.squaredNorm() > 0)
                    direction.normalize();
                // The shift is the nudge squared: at most 0.25 mm a pass.
                xy += nudge * nudge * direction;
            }
            const OrganicElement& element = layers[size_t(sphere.layer)][size_t(sphere.index)];
            double w = 0;
            Vec2d sum(0, 0);
            for (int32_t p : element.parent_indices) {
                const Vec3f& pp = spheres[links.slot(sphere.layer + 1, p)].previous;
                sum += double(sphere.radius) * Vec2d(pp.x(), pp.y());
                w += sphere.radius;
            }
            if (sphere.child >= 0) {
                const Vec3f& cp = spheres[links.slot(sphere.layer - 1, sphere.child)].previous;
                // The child weighs as much as all parents together. Parents at x = 0 and 2 with a
                // child at 3 give a mean of (0 + 2 + 2 * 3) / 4 = 2.
                sum += w * Vec2d(cp.x(), cp.y());
                w *= 2;
            }
            // The weight is 0 when the radius is 0, and the division has to be skipped. Otherwise
            // the centre moves half the way to the mean, by at most 0.2 mm: from 3 towards 2 the
            // half step of 0.5 is cut and ends at 2.8.
            if (w > 0) {
                const Vec2d target = 0.5 * xy + 0.5 * sum / w;
                Vec2d shift = target - xy;
                const double length = shift.norm();
                if (length > 0)
                    xy += shift / length * std::min(length, 0.2);
            }
            sphere.position.x() = float(xy.x());
            sphere.position.y() = float(xy.y());
            // An exception thrown here stops the parallel loop and is rethrown by TBB to the
            // caller.
            cancel();
        });
        // Smoothing alone does not keep the loop going, and the moves of this last pass are kept.
        if (moved.load() == 0)
            break;
    }

    std::vector<Point> centres(spheres.size());
    // Back from millimetres to integer coordinates, clamped to the 32-bit range instead of
    // wrapping.
    for (size_t s = 0; s < spheres.size(); ++s)
        centres[s] = Point(saturated_cast<int32_t>(spheres[s].position.x() / 1e-6f),
                           saturated_cast<int32_t>(spheres[s].position.y() / 1e-6f));
    return centres;
}

} // namespace Plyvex
