/*
 * Turns the surroundings of a surface sample into one number by casting 25 fixed probes turned to
 * the sample's normal. The constructor builds the search trees and marks all values as uncast; a
 * first read then runs through cast_and_keep into cast, which picks one of two blocking tests by
 * whether the mesh has negative triangles. That choice repeats the constructor's test, so the two
 * conditions must stay in step. Reads share only the relaxed atomic values, while cast_all also
 * frees the trees and so must not overlap reads that may still cast.
 */
#include "engine/seam/VisibilityRaycast.hpp"

#include <scrivo/KVLog.h>

#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>
#include <tbb/parallel_invoke.h>

#include <cmath>
#include <limits>

namespace Plyvex {

namespace {

constexpr float blocked_ray_cost = 0.04f;
// Lifts the ray origin off the surface so that a probe does not hit the triangle its sample lies
// on.
constexpr float probe_origin_offset = 0.01f;
constexpr double ray_epsilon = 1e-6;

// A zero vector comes back as it is, since dividing by its norm would give NaN.
Vec3f unit_or_unchanged_vector(const Vec3f& v) {
    const float n = v.norm();
    return n > 0 ? Vec3f(v / n) : v;
}

int sign_of(float x) {
    return (x > 0) - (x < 0);
}

} // namespace

std::array<Vec3f, 25> visibility_probe_directions() {
    std::array<Vec3f, 25> directions;
    const float cell = 0.2f;
    for (int i = 0; i < 5; ++i)
        for (int j = 0; j < 5; ++j) {
            const float u = float(double(float(i) * cell) + double(cell) / 2);
            const float v = float(double(float(j) * cell) + double(cell) / 2);
            const float angle = 6.2831855f * u;
            // With rho and the z term below each direction has unit length: v = 0.1 gives rho 0.6
            // and z 0.8, v = 0.5 gives rho 1 and z 0.
            const float rho = 2.f * std::sqrt(v - v * v);
            directions[size_t(5 * i + j)] =
                Vec3f(std::cos(angle) * rho, std::sin(angle) * rho, std::abs(1.f - 2.f * v));
        }
    return directions;
}

SampleVisibility::SampleVisibility(const IndexedMesh& mesh, const SurfaceSampleSet& samples,
                                   size_t negative_start)
    : m_mesh(mesh), m_samples(samples), m_negative_start(negative_start),
      m_probes(visibility_probe_directions()), m_values(samples.points.size()) {
    // The trees are built side by side: each is built on one thread, and
    // before the casts nothing else runs beside them.
    tbb::parallel_invoke(
        [&] {
            // With negative triangles cast reads neither the hit sets nor the normals, so both
            // stay empty.
            if (negative_start < mesh.indices.size())
                return;
            m_hit_sets = build_ray_hit_set_tree(mesh);
        },
        [&] {
            m_tree = build_triangle_box_tree(mesh, 0);
            if (negative_start < mesh.indices.size())
                return;
            m_normals.resize(mesh.indices.size());
            for (size_t f = 0; f < mesh.indices.size(); ++f)
                m_normals[f] = triangle_unit_normal(mesh, f);
        });
    scrivo::KVLog::Instance().debug(
        "SeamPlacer: visibility of {} samples over {} triangles, cast when read",
        samples.points.size(), mesh.indices.size());
    // NaN can stand for uncast because cast only returns 1 less some steps of 0.04.
    for (std::atomic<float>& value : m_values)
        value.store(std::numeric_limits<float>::quiet_NaN(), std::memory_order_relaxed);
}

float SampleVisibility::cast_and_keep(size_t index) const {
    // The value is a function of the sample alone, so a plain publish is enough.
    const float value = cast(index);
    m_values[index].store(value, std::memory_order_relaxed);
    return value;
}

void SampleVisibility::cast_all() {
    tbb::parallel_for(tbb::blocked_range<size_t>(0, m_values.size(), 1),
                      [&](const tbb::blocked_range<size_t>& range) {
                          for (size_t i = range.begin(); i < range.end(); ++i)
                              (*this)(i);
                      });
    // Every value is set once the loop has returned, so no later read reaches cast and the trees
    // it needs.
    m_tree = TriangleBoxTree();
    m_hit_sets = RayHitSetTree();
    m_normals = std::vector<Vec3f>();
}

float SampleVisibility::cast(size_t index) const {
    const IndexedMesh& mesh = m_mesh;
    const Vec3f& p = m_samples.points[index];
    const Vec3f& m = m_samples.normals[index];
    const Vec3f n = unit_or_unchanged_vector(m);
    // The helper axis must not be near parallel to n, or the cross product would shrink towards
    // zero and lose its direction.
    const Vec3f h = std::abs(n.x()) > 0.99f ? Vec3f(0, 1, 0) : Vec3f(1, 0, 0);
    const Vec3f y = unit_or_unchanged_vector(n.cross(h));
    const Vec3f x = y.cross(n);
    const auto direction = [&](size_t probe) {
        const Vec3f& q = m_probes[probe];
        return Vec3f(q.x() * x + q.y() * y + q.z() * n);
    };
    // Every blocked probe takes the same step off, so the value depends only on
    // how many are blocked.
    int blocked = 0;
    if (m_negative_start >= mesh.indices.size()) {
        const Vec3f origin = p + probe_origin_offset * m;
        std::array<std::vector<uint32_t>, 2> hit_triangles;
        const auto blocking = [&](const Vec3f& w, const std::vector<uint32_t>& triangles) {
            if (triangles.empty())
                return false;
            const std::optional<RayHit> hit = ray_first_hit_among(
                mesh, m_tree, origin.cast<double>(), w.cast<double>(), ray_epsilon, triangles);
            // Only a first hit on a triangle's front blocks; one from behind does not. A
            // degenerate triangle has a zero normal, so its hit blocks too.
            return hit && w.dot(m_normals[size_t(hit->face)]) <= 0;
        };
        // Probes j and 4 - j of a row (v and 1 - v) point the same way but for
        // rounding: each pair shares one walk of the hit-set tree, whose
        // nodes both rays then cross alike.
        for (size_t row = 0; row < 25; row += 5) {
            for (size_t j = 0; j < 2; ++j) {
                const Vec3f w = direction(row + j);
                const Vec3f mirrored = direction(row + 4 - j);
                ray_pair_hit_triangles(m_hit_sets, origin, w, mirrored, ray_epsilon,
                                       hit_triangles[0], hit_triangles[1]);
                blocked += blocking(w, hit_triangles[0]);
                blocked += blocking(mirrored, hit_triangles[1]);
            }
            const Vec3f w = direction(row + 2);
            ray_hit_triangles(m_hit_sets, origin, w, ray_epsilon, hit_triangles[0]);
            blocked += blocking(w, hit_triangles[0]);
        }
    } else {
        const bool on_negative = m_samples.source_triangles[index] >= m_negative_start;
        std::vector<RayHit> hits;
        for (size_t probe = 0; probe < m_probes.size(); ++probe) {
            Vec3f w = direction(probe);
            Vec3f origin = p + probe_origin_offset * m;
            if (on_negative) {
                w = -w;
                origin = p - probe_origin_offset * m;
            }
            // A probe without hits must be skipped here: its empty sum would be 0 and count as
            // blocked.
            if (!ray_all_hits(mesh, m_tree, origin.cast<double>(), w.cast<double>(), hits,
                              ray_epsilon))
                continue;
            // Entering a solid surface counts -1 seen from outside it; walking
            // back from the far end, a start outside every solid sums to 0.
            int crossings = 0;
            for (auto hit = hits.rbegin(); hit != hits.rend(); ++hit) {
                const int s = sign_of(triangle_unit_normal(mesh, size_t(hit->face)).dot(w));
                // Negative triangles count with the opposite sign. A probe starting inside a solid
                // and leaving it sums to 1 and is free; one that enters and leaves a solid ahead
                // sums to -1 + 1 = 0 and is blocked.
                crossings += size_t(hit->face) >= m_negative_start ? -s : s;
            }
            blocked += crossings == 0;
        }
    }
    // Three blocked probes give 0.96, 0.92, then 0.88; a single multiplication could round
    // differently.
    float seen = 1.f;
    for (int k = 0; k < blocked; ++k)
        seen -= blocked_ray_cost;
    return seen;
}

} // namespace Plyvex
