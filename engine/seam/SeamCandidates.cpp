/*
 * Fills the candidate lists of the layers. For each layer, perimeter_polygons_of_layer chooses the
 * outlines, and build_loop_candidates turns each into a loop with one unbroken run of candidates,
 * taking the angles from vertex_corner_angles and having mark_enforcer_centre flag one enforced
 * candidate. Layers run in parallel, and a task writes only the entries of its own layers. The
 * search tree of a layer comes last because it points into the candidate array, which must not be
 * reallocated after that.
 */
#include "engine/seam/SeamCandidates.hpp"

#include "engine/print/Layer.hpp"
#include "engine/print/PrintObject.hpp"
#include "engine/seam/PaintedSeamMeshes.hpp"
#include "engine/slicing/ExtrusionEntityCollection.hpp"
#include "engine/slicing/ExtrusionLoop.hpp"

#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>

#include <algorithm>
#include <cmath>
#include <deque>

namespace Plyvex {

namespace {

constexpr float regionless_arm = 0.5f;
constexpr float shortest_closing_edge = 0.1f;
constexpr float oversampling_step = 0.2f;
constexpr float sharp_enforced_angle = 0.9599311f;

bool is_outer_wall(const ExtrusionEntity& member) {
    if (member.role() == ExtrusionRole::OuterWall)
        return true;
    if (!member.is_loop())
        return false;
    // A loop counts as soon as one of its paths is an outer wall, so loops with paths of mixed
    // roles are kept.
    const auto& paths = static_cast<const ExtrusionLoop&>(member).paths;
    return std::any_of(paths.begin(), paths.end(), [](const ExtrusionPath& path) {
        return path.role() == ExtrusionRole::OuterWall;
    });
}

Polygon polygon_of(const ExtrusionEntity& entity) {
    Points points;
    entity.collect_points(points);
    return Polygon(std::move(points));
}

// Scales integer coordinates to mm by 1e-6. The product is formed in double, so rounding to float
// happens once, at the end.
Vec3f candidate_position(const Point& p, float z) {
    return {float(double(p.x) * 1e-6), float(double(p.y) * 1e-6), z};
}

} // namespace

std::pair<Polygons, std::vector<const RegionLayer*>>
perimeter_polygons_of_layer(const Layer& layer) {
    std::pair<Polygons, std::vector<const RegionLayer*>> out;
    // Both lists grow together: the caller pairs a polygon with its region by index.
    auto& [polygons, regions] = out;
    for (const RegionLayer* region : layer.layer_regions)
        for (const ExtrusionEntity* entity : region->perimeters.entities) {
            if (!entity->is_collection()) {
                polygons.push_back(polygon_of(*entity));
                regions.push_back(region);
                continue;
            }
            for (const ExtrusionEntity* member :
                 static_cast<const ExtrusionEntityCollection*>(entity)->entities)
                if (is_outer_wall(*member)) {
                    polygons.push_back(polygon_of(*member));
                    regions.push_back(region);
                }
            // This looks at the polygons of the whole layer so far, so a collection without outer
            // walls is left out once an earlier collection or region has added one.
            if (polygons.empty()) {
                polygons.push_back(polygon_of(*entity));
                regions.push_back(region);
            }
        }
    if (polygons.empty()) {
        polygons.push_back(Polygon(Points{Point(0, 0)}));
        regions.push_back(nullptr);
    }
    return out;
}

// `prev` and `next` only move forward round the polygon while `behind` and `ahead` hold the
// distances walked, so the arms are not measured afresh at each vertex. The lengths must add up to
// more than 0 for a positive arm, or the walks would never end.
std::vector<float> vertex_corner_angles(const Polygon& polygon, const std::vector<float>& lengths,
                                        float arm) {
    const size_t n = polygon.points.size();
    std::vector<float> angles(n, 0.f);
    if (n <= 1)
        return angles;
    size_t prev = 0, next = 0;
    float behind = 0, ahead = 0;
    // Walks back from vertex 0 until the arm is covered; on a polygon shorter than the arm this
    // goes round more than once.
    if (arm > 0)
        do {
            prev = prev == 0 ? n - 1 : prev - 1;
            behind += lengths[prev];
        } while (behind < arm);
    for (size_t c = 0; c < n; ++c) {
        // Drops the rearmost edge while the rest is still longer than the arm. With edges of 0.3
        // and an arm of 0.4, `behind` grows to 0.9 at the next vertex, falls to 0.6 and stays
        // there, as 0.3 would be too short.
        while (behind - lengths[prev] > arm) {
            behind -= lengths[prev];
            prev = (prev + 1) % n;
        }
        while (ahead < arm) {
            ahead += lengths[next];
            next = (next + 1) % n;
        }
        const Point& pc = polygon.points[c];
        const Vec2d d1 = (pc - polygon.points[prev]).to_vec2d();
        const Vec2d d2 = (polygon.points[next] - pc).to_vec2d();
        // The cross and dot products give the signed angle between the two arms: (1, 0) followed
        // by (0, 1) gives +pi/2, a left turn.
        angles[c] = float(std::atan2(d1.x() * d2.y() - d1.y() * d2.x(), d1.dot(d2)));
        // On the step to the next vertex, the edge leaving this one passes from the arm ahead to
        // the arm behind.
        behind += lengths[c];
        ahead -= lengths[c];
    }
    return angles;
}

void build_loop_candidates(const Polygon& polygon, float z, const RegionLayer* region,
                           const SeamModelInfo& info, LayerCandidates& layer) {
    if (polygon.points.empty())
        return;
    Polygon ccw = polygon;
    // Candidates run counter-clockwise whatever the direction of the input; `reversed` is kept to
    // restore the sign of the angles.
    const bool reversed = ccw.orient_counter_clockwise();
    float arm = regionless_arm;
    float wall_width = 0;
    if (region != nullptr) {
        const Flow flow = region->flow(FlowRole::OuterWall);
        arm = flow.nozzle_diameter();
        wall_width = flow.width();
    }
    const Points& points = ccw.points;
    const size_t n = points.size();
    std::vector<float> lengths(n);
    for (size_t k = 0; k + 1 < n; ++k)
        lengths[k] = float((points[k + 1] - points[k]).to_vec2d().norm() * 1e-6);
    // A polygon that repeats its first point at the end has a closing edge of 0. The minimum of
    // 0.1 mm keeps the total above 0, which the walks in vertex_corner_angles need in order to
    // end.
    lengths[n - 1] = std::max(float((points.front() - points.back()).to_vec2d().norm() * 1e-6),
                              shortest_closing_edge);
    const std::vector<float> angles = vertex_corner_angles(ccw, lengths, arm);

    const auto loop_index = uint32_t(layer.loops.size());
    // The reference stays valid to the end because no other loop is added in this function.
    PerimeterLoop& loop = layer.loops.emplace_back();
    loop.begin_index = layer.candidates.size();
    loop.wall_width = wall_width;
    std::deque<Vec3f> oversampled;
    bool has_enforced = false;
    size_t next_vertex = 0;
    // The extra points of an edge are used up before the next vertex is taken, so the candidates
    // keep the order of the outline.
    while (next_vertex < n || !oversampled.empty()) {
        CandidatePoint candidate;
        candidate.loop_index = loop_index;
        const bool vertex = oversampled.empty();
        if (vertex) {
            candidate.position = candidate_position(points[next_vertex], z);
            // The angle refers to the direction of the input polygon: a corner of a clockwise
            // square measures +pi/2 after reversal and is stored as -pi/2. Points added along
            // edges keep the default angle.
            candidate.corner_angle = reversed ? -angles[next_vertex] : angles[next_vertex];
            ++next_vertex;
        } else {
            candidate.position = oversampled.front();
            oversampled.pop_front();
        }
        const Vec3f& position = candidate.position;
        if (near_seam_enforcers(info, position, wall_width))
            candidate.kind = CandidateKind::Enforced;
        // Tested after the enforcers, so where both are near, the blocker wins.
        if (near_seam_blockers(info, position, wall_width))
            candidate.kind = CandidateKind::Blocked;
        has_enforced |= candidate.kind == CandidateKind::Enforced;
        if (vertex) {
            // `next_vertex` has already moved on and names the end of this edge; after the last
            // vertex the edge closes to vertex 0.
            const Vec3f next = candidate_position(points[next_vertex < n ? next_vertex : 0], z);
            const Vec3f edge = next - position;
            const float d = edge.norm();
            // The edge length serves as the search distance around its first vertex. An edge of
            // 0.7 mm that passes gets extra points at 0.2, 0.4 and 0.6 mm.
            if (d > oversampling_step && near_seam_enforcers(info, position, d)) {
                const Vec3f u = edge.squaredNorm() > 0 ? Vec3f(edge.normalized()) : edge;
                for (float s = oversampling_step; s < d; s += oversampling_step)
                    oversampled.push_back(position + u * s);
            }
        }
        layer.candidates.push_back(candidate);
    }
    loop.end_index = layer.candidates.size();
    if (has_enforced)
        mark_enforcer_centre(layer.candidates, loop.begin_index, loop.end_index);
}

void mark_enforcer_centre(std::vector<CandidatePoint>& candidates, size_t begin, size_t end) {
    const size_t n = end - begin;
    const auto enforced = [&](size_t k) {
        return candidates[begin + k].kind == CandidateKind::Enforced;
    };
    // A change between enforced and other candidates: `at` is the first candidate of a run, or the
    // first one after it, counted from `begin`.
    struct RunNote {
        bool start;
        size_t at;
    };
    std::vector<RunNote> notes;
    for (size_t k = 0; k < n; ++k) {
        // The last candidate is compared with the first, so a change at the seam of the index
        // range is noted too. A loop that is enforced all round or not at all has no changes.
        const size_t next = (k + 1) % n;
        if (!enforced(k) && enforced(next))
            notes.push_back({true, next});
        else if (enforced(k) && !enforced(next))
            notes.push_back({false, next});
    }
    if (notes.empty())
        return;
    size_t first = 0;
    // If the first note is an end, its run began before index 0. Moving the note to the back pairs
    // it with the last start: with n = 10 and 8, 9, 0, 1 enforced, the pair is start 8, stop 2,
    // and the length 2 + 10 - 8 = 4.
    if (!notes.front().start) {
        notes.push_back(notes.front());
        first = 1;
    }
    size_t best_start = 0, best_end = 0, best_length = 0;
    for (size_t i = first; i + 1 < notes.size(); i += 2) {
        const size_t start = notes[i].at;
        const size_t stop = notes[i + 1].at;
        const size_t length = stop >= start ? stop - start : stop + n - start;
        if (length > best_length) {
            best_length = length;
            best_start = start;
            best_end = stop;
        }
    }
    std::vector<size_t> run, sharp;
    // Runs until the indices are equal, not while one is smaller, since a wrapped run stops at a
    // lower index than it starts.
    for (size_t k = best_start; k != best_end; k = (k + 1) % n) {
        run.push_back(begin + k);
        if (std::abs(candidates[begin + k].corner_angle) > sharp_enforced_angle)
            sharp.push_back(begin + k);
    }
    if (run.empty())
        return;
    const std::vector<size_t>& from = sharp.empty() ? run : sharp;
    // An even count takes the later of the two middle ones: the run 8, 9, 0, 1 marks candidate 0.
    candidates[from[from.size() / 2]].enforcer_centre = true;
}

void gather_object_seam_candidates(ObjectSeamLayers& seams, const PrintObject& object,
                                   const SeamModelInfo& info) {
    const LayerPtrs& layers = object.layers();
    // Sized before the parallel loop, so the tasks never change the outer vector, only its
    // entries.
    seams.layers.resize(layers.size());
    tbb::parallel_for(tbb::blocked_range<size_t>(0, layers.size(), 1),
                      [&](const tbb::blocked_range<size_t>& range) {
                          for (size_t i = range.begin(); i < range.end(); ++i) {
                              LayerCandidates& layer = seams.layers[i];
                              layer.loops.clear();
                              layer.candidates.clear();
                              const float z = float(layers[i]->slice_z);
                              const auto [polygons, regions] =
                                  perimeter_polygons_of_layer(*layers[i]);
                              for (size_t j = 0; j < polygons.size(); ++j)
                                  build_loop_candidates(polygons[j], z, regions[j], info, layer);
                              // Every layer's lists are kept through the export: no room
                              // to spare from the appends.
                              layer.loops.shrink_to_fit();
                              layer.candidates.shrink_to_fit();
                              // Must follow shrink_to_fit, which may move the array whose address
                              // the tree takes here.
                              layer.candidate_tree =
                                  CandidateTree(CandidatePositions{layer.candidates.data()});
                              layer.candidate_tree.build(layer.candidates.size());
                          }
                      });
}

} // namespace Plyvex
