#include "engine/seam/VisibilityRaycast.hpp"

#include <scrivo/KVLog.h>

#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>

#include <cmath>

namespace Plyvex {

namespace {

constexpr float blocked_ray_cost = 0.04f;
constexpr float probe_origin_offset = 0.01f;
constexpr double ray_epsilon = 1e-6;

Vec3f unit_or_unchanged_vector(const Vec3f& v) {
    const float n = v.norm();
    return n > 0 ? Vec3f(v / n) : v;
}

int sign_of(float x) {
    return (x > 0) - (x < 0);
}

void log_raycast(const SurfaceSampleSet& samples, const IndexedMesh& mesh) {
    scrivo::KVLog::Instance().debug(
        "SeamPlacer: raycast visibility of {} samples over {} triangles", samples.points.size(),
        mesh.indices.size());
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
            const float rho = 2.f * std::sqrt(v - v * v);
            directions[size_t(5 * i + j)] =
                Vec3f(std::cos(angle) * rho, std::sin(angle) * rho, std::abs(1.f - 2.f * v));
        }
    return directions;
}

std::vector<float> raycast_samples_visibility(const TriangleBoxTree& tree, const IndexedMesh& mesh,
                                              const SurfaceSampleSet& samples,
                                              size_t negative_start) {
    log_raycast(samples, mesh);
    const std::array<Vec3f, 25> probes = visibility_probe_directions();
    const size_t count = samples.points.size();
    std::vector<float> visibility(count, 1.f);
    const bool negative_volumes = negative_start < mesh.indices.size();
    tbb::parallel_for(
        tbb::blocked_range<size_t>(0, count, 1), [&](const tbb::blocked_range<size_t>& range) {
            std::vector<RayHit> hits;
            for (size_t i = range.begin(); i < range.end(); ++i) {
                const Vec3f& p = samples.points[i];
                const Vec3f& m = samples.normals[i];
                const Vec3f n = unit_or_unchanged_vector(m);
                const Vec3f h = std::abs(n.x()) > 0.99f ? Vec3f(0, 1, 0) : Vec3f(1, 0, 0);
                const Vec3f y = unit_or_unchanged_vector(n.cross(h));
                const Vec3f x = y.cross(n);
                const bool on_negative = samples.source_triangles[i] >= negative_start;
                float seen = 1.f;
                for (const Vec3f& probe : probes) {
                    Vec3f w = probe.x() * x + probe.y() * y + probe.z() * n;
                    if (!negative_volumes) {
                        const Vec3f origin = p + probe_origin_offset * m;
                        const std::optional<RayHit> hit = ray_first_hit(
                            mesh, tree, origin.cast<double>(), w.cast<double>(), ray_epsilon);
                        if (hit && w.dot(triangle_unit_normal(mesh, size_t(hit->face))) <= 0)
                            seen -= blocked_ray_cost;
                        continue;
                    }
                    Vec3f origin = p + probe_origin_offset * m;
                    if (on_negative) {
                        w = -w;
                        origin = p - probe_origin_offset * m;
                    }
                    if (!ray_all_hits(mesh, tree, origin.cast<double>(), w.cast<double>(), hits,
                                      ray_epsilon))
                        continue;
                    // Entering a solid surface counts -1 seen from outside it; walking
                    // back from the far end, a start outside every solid sums to 0.
                    int crossings = 0;
                    for (auto hit = hits.rbegin(); hit != hits.rend(); ++hit) {
                        const int s = sign_of(triangle_unit_normal(mesh, size_t(hit->face)).dot(w));
                        crossings += size_t(hit->face) >= negative_start ? -s : s;
                    }
                    if (crossings == 0)
                        seen -= blocked_ray_cost;
                }
                visibility[i] = seen;
            }
        });
    log_raycast(samples, mesh);
    return visibility;
}

} // namespace Plyvex
