#pragma once
// CGAL's mesh slicer as the peer the slicer is compared with, and the real
// models both cut: meshes of CGAL's data scaled to millimetres.

#include "engine/geometry/Polygon.hpp"
#include "engine/model/IndexedMesh.hpp"
#include "engine/model/tests/MeshFixtures.hpp"

#include <CGAL/Exact_predicates_inexact_constructions_kernel.h>
#include <CGAL/Polygon_mesh_slicer.h>
#include <CGAL/Surface_mesh.h>

#include <cmath>
#include <optional>
#include <vector>

namespace Plyvex::test {

// A real mesh scaled to millimetres and cut in the middle of every whole
// 0.2 mm layer from its lowest point up.
struct LayeredMesh {
    IndexedMesh mesh;
    std::vector<float> zs;
};
inline LayeredMesh layer_slices(IndexedMesh mesh, float scale) {
    LayeredMesh out{std::move(mesh), {}};
    float min_z = out.mesh.vertices.front().z() * scale;
    float max_z = min_z;
    for (Vec3f& v : out.mesh.vertices) {
        v *= scale;
        min_z = std::min(min_z, v.z());
        max_z = std::max(max_z, v.z());
    }
    for (int i = 0; double(min_z) + 0.2 * (i + 1) <= double(max_z); ++i)
        out.zs.push_back(float(double(min_z) + 0.2 * i + 0.1));
    return out;
}

// The refined elephant times 100 (mm, 88,928 triangles); nothing when
// libcgal-demo is absent.
inline std::optional<LayeredMesh> elephant_slices() {
    std::optional<IndexedMesh> mesh = refined_elephant();
    if (!mesh)
        return std::nullopt;
    return layer_slices(std::move(*mesh), 100.f);
}

// The same mesh as CGAL's surface mesh.
class CgalSlicerPeer {
public:
    using Kernel = CGAL::Exact_predicates_inexact_constructions_kernel;
    using Mesh = CGAL::Surface_mesh<Kernel::Point_3>;

    explicit CgalSlicerPeer(const IndexedMesh& mesh) {
        std::vector<Mesh::Vertex_index> vertices;
        vertices.reserve(mesh.vertices.size());
        for (const Vec3f& v : mesh.vertices)
            vertices.push_back(m_mesh.add_vertex(Kernel::Point_3(v.x(), v.y(), v.z())));
        for (const Vec3i32& f : mesh.indices)
            m_mesh.add_face(vertices[size_t(f[0])], vertices[size_t(f[1])], vertices[size_t(f[2])]);
        m_slicer.emplace(m_mesh);
    }

    // The closed polylines CGAL finds at each plane, in scaled units.
    std::vector<Polygons> slice(const std::vector<float>& zs) {
        std::vector<Polygons> out(zs.size());
        std::vector<std::vector<Kernel::Point_3>> polylines;
        for (size_t i = 0; i < zs.size(); ++i) {
            polylines.clear();
            (*m_slicer)(Kernel::Plane_3(0, 0, 1, -double(zs[i])), std::back_inserter(polylines));
            for (const auto& line : polylines) {
                if (line.size() < 4 || line.front() != line.back())
                    continue;
                Polygon loop;
                for (size_t k = 0; k + 1 < line.size(); ++k)
                    loop.points.emplace_back(int32_t(std::lround(line[k].x() * 1e6)),
                                             int32_t(std::lround(line[k].y() * 1e6)));
                out[i].push_back(std::move(loop));
            }
        }
        return out;
    }

    size_t face_count() const { return m_mesh.number_of_faces(); }

private:
    Mesh m_mesh;
    std::optional<CGAL::Polygon_mesh_slicer<Mesh, Kernel>> m_slicer;
};

} // namespace Plyvex::test
