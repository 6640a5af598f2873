#include "engine/model/MeshConvexHull.hpp"

#include "engine/model/TriangleMesh.hpp"
#include "engine/utils/Exception.hpp"
#include "engine/utils/LogLine.hpp"
#include "engine/utils/PowerOfTwo.hpp"
#include "engine/utils/WholeParallel.hpp"

#include <scrivo/KVLog.h>

#include <libqhull_r/qhull_ra.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <string>
#include <vector>

namespace Plyvex {

namespace {

// Qhull's error stream, kept in memory so its text reaches our log instead of
// the console.
class MemoryStream {
public:
    MemoryStream() : m_file(open_memstream(&m_buffer, &m_size)) {}
    ~MemoryStream() {
        if (m_file != nullptr)
            std::fclose(m_file);
        std::free(m_buffer);
    }
    MemoryStream(const MemoryStream&) = delete;
    MemoryStream& operator=(const MemoryStream&) = delete;

    FILE* file() const { return m_file; }
    std::string text() {
        if (m_file == nullptr)
            return {};
        std::fflush(m_file);
        return std::string(m_buffer, m_size);
    }

private:
    char* m_buffer = nullptr;
    size_t m_size = 0;
    FILE* m_file;
};

// One reentrant Qhull run, freed however the caller leaves.
class QhullRun {
public:
    explicit QhullRun(FILE* errors) { qh_zero(&m_qh, errors); }
    ~QhullRun() {
        qh_freeqhull(&m_qh, !qh_ALL);
        int long_bytes = 0;
        int long_count = 0;
        qh_memfreeshort(&m_qh, &long_count, &long_bytes);
    }
    QhullRun(const QhullRun&) = delete;
    QhullRun& operator=(const QhullRun&) = delete;

    qhT* get() { return &m_qh; }

private:
    qhT m_qh;
};

// The hull of `count` points from `coordinates` (x, y, z each). Hands Qhull's
// facets to `visit` and returns 0, or returns Qhull's exit code with its
// report in `errors`.
template <class Visit>
int visit_qhull_facets(const coordT* coordinates, size_t count, MemoryStream& errors,
                       const Visit& visit) {
    QhullRun run(errors.file());
    qhT* qh = run.get();
    char options[] = "qhull Qt";
    // Qhull only reads the points.
    const int exit_code = qh_new_qhull(qh, 3, int(count), const_cast<coordT*>(coordinates), False,
                                       options, nullptr, errors.file());
    if (exit_code == 0)
        visit(qh);
    return exit_code;
}

// Larger sets first lose the points that lie deep inside the hull of some of
// their extreme points: on a finely meshed model those are most of the points
// and most of Qhull's work, and none of them is a corner of the hull or near one
// of its faces. The runs they are tested in do not depend on the thread count,
// and the points kept stay in their order.
constexpr size_t cull_above_points = size_t(1) << 12;
constexpr size_t cull_run_points = size_t(1) << 14;
// The extreme points are sought among every 32nd point: any of the set's
// points span a hull inside the whole set's.
constexpr size_t extreme_stride = 32;
// Far above rounding (of single precision too), so that a point dropped is
// inside by more than Qhull's tolerances; a fraction of the size of the set.
constexpr float cull_margin = 1e-4f;
// Points tested together, each against every plane in turn.
constexpr size_t cull_block = 16;

// Directions (x, y, z each in -2..2, no multiple of another) in which the set's
// farthest points span the inner hull; the first six are +x, -x, +y, -y, +z, -z.
std::vector<Vec3d> extreme_directions() {
    std::vector<Vec3d> out;
    for (int axis = 0; axis < 3; ++axis)
        for (const double sign : {1., -1.})
            out.push_back(sign * Vec3d::Unit(axis));
    for (int x = -2; x <= 2; ++x)
        for (int y = -2; y <= 2; ++y)
            for (int z = -2; z <= 2; ++z) {
                const int a = std::abs(x), b = std::abs(y), c = std::abs(z);
                const bool multiple = (a % 2 == 0 && b % 2 == 0 && c % 2 == 0);
                if (a + b + c > 1 && !multiple)
                    out.emplace_back(x, y, z);
            }
    return out;
}

struct Extreme {
    double reach = -std::numeric_limits<double>::infinity();
    size_t index = 0;
};

// The hull of some of a set's extreme points: its facet planes (normal, offset)
// and the margin for the set's size; no plane if Qhull cannot wrap them (a flat
// set).
struct InnerHull {
    std::vector<Vec3f> normals;
    std::vector<float> offsets;
    float margin = 0;
};

InnerHull inner_hull(const std::vector<Vec3f>& points) {
    const std::vector<Vec3d> directions = extreme_directions();
    const size_t run_size = cull_run_points * extreme_stride;
    const size_t runs = (points.size() + run_size - 1) / run_size;
    std::vector<std::vector<Extreme>> by_run(runs, std::vector<Extreme>(directions.size()));
    parallel_for_whole(size_t(0), runs, [&](size_t run) {
        std::vector<Extreme>& best = by_run[run];
        const size_t end = std::min(points.size(), (run + 1) * run_size);
        for (size_t i = run * run_size; i < end; i += extreme_stride) {
            const Vec3d p = points[i].cast<double>();
            for (size_t k = 0; k < directions.size(); ++k)
                if (const double reach = directions[k].dot(p); reach > best[k].reach)
                    best[k] = {reach, i};
        }
    });
    // The first point that reaches farthest, whatever the runs.
    std::vector<Extreme> best = by_run.front();
    for (const std::vector<Extreme>& run : by_run)
        for (size_t k = 0; k < best.size(); ++k)
            if (run[k].reach > best[k].reach)
                best[k] = run[k];
    std::vector<size_t> corners;
    for (const Extreme& extreme : best)
        corners.push_back(extreme.index);
    std::sort(corners.begin(), corners.end());
    corners.erase(std::unique(corners.begin(), corners.end()), corners.end());
    std::vector<coordT> coordinates;
    for (const size_t i : corners)
        coordinates.insert(coordinates.end(), {points[i].x(), points[i].y(), points[i].z()});
    InnerHull out;
    out.margin =
        cull_margin * float(std::max({best[0].reach + best[1].reach, best[2].reach + best[3].reach,
                                      best[4].reach + best[5].reach}));
    MemoryStream errors;
    if (errors.file() == nullptr)
        return out;
    visit_qhull_facets(coordinates.data(), corners.size(), errors, [&out](qhT* qh) {
        facetT* facet;
        FORALLfacets {
            out.normals.emplace_back(float(facet->normal[0]), float(facet->normal[1]),
                                     float(facet->normal[2]));
            out.offsets.push_back(float(facet->offset));
        }
    });
    return out;
}

// Four single-precision lanes: the compiler's generic vectors, so that the test
// runs on four points at a time on any target, with the results of scalar code.
using Lanes = float __attribute__((vector_size(16)));

// Appends to `kept` the points of [begin, end) that are not inside the inner
// hull by the margin.
void keep_outer_points(const std::vector<Vec3f>& points, size_t begin, size_t end,
                       const InnerHull& inner, std::vector<coordT>& kept) {
    constexpr size_t lanes = sizeof(Lanes) / sizeof(float);
    constexpr size_t groups = cull_block / lanes;
    for (size_t first = begin; first < end; first += cull_block) {
        const size_t count = std::min(cull_block, end - first);
        // The block's last point stands in for those past the end.
        std::array<Lanes, groups> x, y, z, farthest;
        Vec3f low = points[first], high = low;
        for (size_t j = 0; j < cull_block; ++j) {
            const Vec3f& p = points[first + std::min(j, count - 1)];
            x[j / lanes][j % lanes] = p.x();
            y[j / lanes][j % lanes] = p.y();
            z[j / lanes][j % lanes] = p.z();
            low = low.cwiseMin(p);
            high = high.cwiseMax(p);
        }
        farthest.fill(Lanes{} - std::numeric_limits<float>::infinity());
        for (size_t k = 0; k < inner.offsets.size(); ++k) {
            const Vec3f& n = inner.normals[k];
            const float offset = inner.offsets[k];
            // The block's box reaches at least as far as any of its points, rounding
            // included (each step rounds a larger term to a result no smaller, in
            // the same order): a plane it stays inside of by the margin keeps none
            // of them.
            const float reach = std::max(n.x() * low.x(), n.x() * high.x()) +
                                std::max(n.y() * low.y(), n.y() * high.y()) +
                                std::max(n.z() * low.z(), n.z() * high.z()) + offset;
            if (reach < -inner.margin)
                continue;
            for (size_t g = 0; g < groups; ++g) {
                const Lanes distance = n.x() * x[g] + n.y() * y[g] + n.z() * z[g] + offset;
                farthest[g] = distance > farthest[g] ? distance : farthest[g];
            }
        }
        for (size_t j = 0; j < count; ++j)
            if (!(farthest[j / lanes][j % lanes] < -inner.margin))
                kept.insert(kept.end(), {x[j / lanes][j % lanes], y[j / lanes][j % lanes],
                                         z[j / lanes][j % lanes]});
    }
}

// The coordinates (x, y, z each) of the points that may be corners of the hull.
std::vector<coordT> hull_candidates(const std::vector<Vec3f>& points) {
    InnerHull inner;
    if (points.size() > cull_above_points)
        inner = inner_hull(points);
    if (inner.offsets.empty()) {
        std::vector<coordT> all;
        all.reserve(points.size() * 3);
        for (const Vec3f& p : points)
            all.insert(all.end(), {p.x(), p.y(), p.z()});
        return all;
    }
    const size_t runs = (points.size() + cull_run_points - 1) / cull_run_points;
    std::vector<std::vector<coordT>> kept(runs);
    parallel_for_whole(size_t(0), runs, [&](size_t run) {
        keep_outer_points(points, run * cull_run_points,
                          std::min(points.size(), (run + 1) * cull_run_points), inner, kept[run]);
    });
    std::vector<coordT> all;
    for (const std::vector<coordT>& run : kept)
        all.insert(all.end(), run.begin(), run.end());
    return all;
}

} // namespace

IndexedMesh its_convex_hull(const std::vector<Vec3f>& points) {
    IndexedMesh out;
    if (points.empty())
        return out;
    // Qhull has no answer for them and may fail on its own assertions.
    for (size_t i = 0; i < points.size(); ++i)
        if (!points[i].allFinite())
            throw InvalidArgument("Convex hull: point " + std::to_string(i) + " of " +
                                  std::to_string(points.size()) +
                                  " has a coordinate that is not a finite number");
    const std::vector<coordT> coordinates = hull_candidates(points);

    MemoryStream errors;
    if (errors.file() == nullptr)
        throw RuntimeError("Convex hull: no memory for Qhull's messages");
    const int exit_code =
        visit_qhull_facets(coordinates.data(), coordinates.size() / 3, errors, [&out](qhT* qh) {
            // Qhull vertex id -> output vertex index.
            std::vector<int32_t> output_index;
            facetT* facet;
            FORALLfacets {
                int32_t corners[4];
                int count = 0;
                vertexT* vertex;
                vertexT** vertexp;
                FOREACHvertex_(facet->vertices) {
                    if (count == 4)
                        break;
                    const size_t id = vertex->id;
                    if (id >= output_index.size())
                        output_index.resize(round_up_to_power_of_two(id + 1), -1);
                    if (output_index[id] < 0) {
                        output_index[id] = int32_t(out.vertices.size());
                        out.vertices.emplace_back(float(vertex->point[0]), float(vertex->point[1]),
                                                  float(vertex->point[2]));
                    }
                    corners[count++] = output_index[id];
                }
                if (count != 3)
                    continue;
                Vec3i32 face(corners[0], corners[1], corners[2]);
                const Vec3f& p0 = out.vertices[size_t(face[0])];
                const Vec3f& p1 = out.vertices[size_t(face[1])];
                const Vec3f& p2 = out.vertices[size_t(face[2])];
                const Vec3f normal(float(facet->normal[0]), float(facet->normal[1]),
                                   float(facet->normal[2]));
                if ((p1 - p0).cross(p2 - p1).dot(normal) < 0.f)
                    std::swap(face[1], face[2]);
                out.indices.push_back(face);
            }
        });
    if (exit_code != 0) {
        // Flat and degenerate point sets have no hull; what Qhull says about
        // them is for developers, the callers report what it means for the print.
        scrivo::KVLog::Instance().debug("its_convex_hull: Qhull failed ({}): {}", exit_code,
                                        errors.text());
        LogLine() << "its_convex_hull: Unable to create convex hull";
        return out;
    }
    out.properties.assign(out.indices.size(), FaceAttribute{});
    return out;
}

TriangleMesh TriangleMesh::hull_mesh() const {
    return TriangleMesh(its_convex_hull(its.vertices));
}

} // namespace Plyvex
