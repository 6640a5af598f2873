/*
 * Scatters random points over a mesh, a triangle's chance of getting one growing with its area.
 * Areas are measured in parallel, then summed in face order on the calling thread into a rising
 * table. Random numbers are drawn there too, before the second parallel loop turns them into
 * points. Both parallel loops write only to the slot of their own index, so they need no locks.
 */
#include "engine/seam/SurfaceSampling.hpp"

#include "engine/utils/PortableRandom.hpp"

#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <random>
#include <utility>

namespace Plyvex {

namespace {

constexpr uint64_t sampling_seed = 27644437;

} // namespace

SurfaceSampleSet sample_surface_uniformly(size_t count, const IndexedMesh& mesh) {
    SurfaceSampleSet samples;
    const size_t triangles = mesh.indices.size();
    std::vector<double> areas(triangles);
    tbb::parallel_for(
        tbb::blocked_range<size_t>(0, triangles, 1), [&](const tbb::blocked_range<size_t>& range) {
            for (size_t f = range.begin(); f < range.end(); ++f) {
                const Vec3f& p0 = mesh.corner(f, 0);
                const Vec3f cross = (mesh.corner(f, 1) - p0).cross(mesh.corner(f, 2) - p0);
                areas[f] = double(cross.norm()) * 0.5;
            }
        });
    // Running total -> the triangle that first reached it, by rising total; a
    // triangle that does not raise the single-precision total gets no key and
    // no samples.
    std::vector<std::pair<double, size_t>> by_area;
    by_area.reserve(triangles);
    float total = 0;
    for (size_t f = 0; f < triangles; ++f) {
        // Keys are the rounded totals themselves, so they rise strictly, as the binary search
        // below needs. At a total of 16777216 an area of 1 rounds away and the triangle is
        // skipped.
        const float next = float(double(total) + areas[f]);
        if (next > total)
            by_area.emplace_back(double(next), f);
        total = next;
    }
    samples.total_area = total;
    // Stepping back from the end of an empty table below would be invalid.
    if (by_area.empty())
        return samples;

    std::mt19937_64 generator(sampling_seed);
    std::vector<std::array<double, 3>> draws(count);
    for (std::array<double, 3>& d : draws)
        for (double& value : d)
            value = portable_unit_double(generator);
    samples.points.resize(count);
    samples.normals.resize(count);
    samples.source_triangles.resize(count);
    tbb::parallel_for(
        tbb::blocked_range<size_t>(0, count, 1), [&](const tbb::blocked_range<size_t>& range) {
            for (size_t i = range.begin(); i < range.end(); ++i) {
                const auto& [a, b, c] = draws[i];
                // Finds the first key above the target. Areas 1, 0, 3 give keys 1 and 4 for
                // triangles 0 and 2; a = 0.2 seeks 0.8 and picks triangle 0, a = 0.5 seeks 2 and
                // picks triangle 2.
                auto it = std::upper_bound(by_area.begin(), by_area.end(), a * double(total),
                                           [](double key, const std::pair<double, size_t>& entry) {
                                               return key < entry.first;
                                           });
                // a < 1 keeps the key below the total, but rounding may not.
                if (it == by_area.end())
                    --it;
                const size_t f = it->second;
                const Vec3f& p0 = mesh.corner(f, 0);
                const Vec3f& p1 = mesh.corner(f, 1);
                const Vec3f& p2 = mesh.corner(f, 2);
                // Without the root, points would crowd towards p0. The weights sum to 1 up to
                // rounding: b = 0.25, c = 0.5 give 0.5, 0.25, 0.25.
                const double s = std::sqrt(b);
                const float w0 = float(1 - s);
                const float w1 = float((1 - c) * s);
                const float w2 = float(c * s);
                samples.points[i] = w0 * p0 + w1 * p1 + w2 * p2;
                const Vec3f n = (p1 - p0).cross(p2 - p1);
                const float n2 = n.squaredNorm();
                // The squared length can underflow to 0 for a tiny triangle; its normal then stays
                // unscaled instead of being divided by zero.
                samples.normals[i] = n2 > 0 ? Vec3f(n / std::sqrt(n2)) : n;
                samples.source_triangles[i] = f;
            }
        });
    return samples;
}

} // namespace Plyvex
