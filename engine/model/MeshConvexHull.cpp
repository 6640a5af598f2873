#include "engine/model/MeshConvexHull.hpp"

#include "engine/model/TriangleMesh.hpp"
#include "engine/utils/Exception.hpp"
#include "engine/utils/LogLine.hpp"
#include "engine/utils/PowerOfTwo.hpp"

#include <scrivo/KVLog.h>

#include <libqhull_r/qhull_ra.h>

#include <cstdio>
#include <cstdlib>
#include <string>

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
    std::vector<coordT> coordinates;
    coordinates.reserve(points.size() * 3);
    for (const Vec3f& p : points)
        coordinates.insert(coordinates.end(), {p.x(), p.y(), p.z()});

    MemoryStream errors;
    if (errors.file() == nullptr)
        throw RuntimeError("Convex hull: no memory for Qhull's messages");
    QhullRun run(errors.file());
    qhT* qh = run.get();
    char options[] = "qhull Qt";
    const int exit_code = qh_new_qhull(qh, 3, int(points.size()), coordinates.data(), False,
                                       options, nullptr, errors.file());
    if (exit_code != 0) {
        // Flat and degenerate point sets have no hull; what Qhull says about
        // them is for developers, the callers report what it means for the print.
        scrivo::KVLog::Instance().debug("its_convex_hull: Qhull failed ({}): {}", exit_code,
                                        errors.text());
        LogLine() << "its_convex_hull: Unable to create convex hull";
        return out;
    }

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
    out.properties.assign(out.indices.size(), FaceAttribute{});
    return out;
}

TriangleMesh TriangleMesh::hull_mesh() const {
    return TriangleMesh(its_convex_hull(its.vertices));
}

} // namespace Plyvex
