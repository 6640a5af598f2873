/*
 * Converts meshes and transforms between the host's exchange types and the engine's. Host meshes
 * go through a check for unusable coordinates and vertex indices before they are copied, so later
 * engine steps can index vertices by face without checking again. Checking and copying towards the
 * engine run in parallel, while the way back to the host is a plain sequential copy.
 */
#include "engine_api/MeshConversion.hpp"

#include <scrivo/KVLog.h>

#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>
#include <tbb/parallel_reduce.h>

#include <algorithm>
#include <cmath>
#include <locale>
#include <sstream>

namespace stratum {

Plyvex::Transform3d xform_to_transform3d(const trimesh::XForm<double>& xform) {
    Plyvex::Transform3d transform;
    // Both sides hold 16 doubles in column order, so no transposing is needed; the translation
    // sits at positions 12 to 14 in each.
    std::copy(std::begin(xform.m), std::end(xform.m), transform.matrix().data());
    return transform;
}

namespace {

// Meshes of a million faces are checked and copied in parallel; the grain keeps
// small ones on one thread.
constexpr size_t conversion_grain = size_t(1) << 14;

// The first index in [0, count) for which `bad` holds, else `count`, whatever
// the thread count.
template <class Bad>
size_t first_where(size_t count, const Bad& bad) {
    // Each range looks only below the best index handed to it, and the join keeps the smaller
    // result. `count` is the neutral start value, being larger than every valid index. With hits
    // at 20000 and 30000 in different ranges, the join gives 20000 whichever range finishes first.
    return tbb::parallel_reduce(
        tbb::blocked_range<size_t>(0, count, conversion_grain), count,
        [&bad](const tbb::blocked_range<size_t>& range, size_t first) {
            for (size_t i = range.begin(); i < range.end() && i < first; ++i)
                if (bad(i))
                    return i;
            return first;
        },
        [](size_t a, size_t b) { return std::min(a, b); });
}

} // namespace

// Vertices are checked before faces and only the lowest faulty index is named, so the same mesh
// gives the same text on every run. An empty list has nothing to scan and counts as faultless.
std::string trimesh_fault(const trimesh::TriMesh& mesh) {
    const size_t vertex_count = mesh.vertices.size();
    // Not-a-number and infinite corners have no place on a plate and break every geometric
    // step (the convex hull among the first).
    const size_t v = first_where(vertex_count, [&mesh](size_t i) {
        const auto& p = mesh.vertices[i];
        return !std::isfinite(p[0]) || !std::isfinite(p[1]) || !std::isfinite(p[2]);
    });
    if (v < vertex_count) {
        const auto& p = mesh.vertices[v];
        std::ostringstream text;
        // Keeps the decimal point and leaves out digit grouping, whatever global locale the
        // process has set.
        text.imbue(std::locale::classic());
        text << "Vertex " << v << " has a coordinate that is not a finite number (" << p[0] << ", "
             << p[1] << ", " << p[2] << ").";
        return text.str();
    }
    const auto out_of_range = [vertex_count](int index) {
        // With 8 vertices, index 7 passes while 8 and -1 are out of range.
        return index < 0 || size_t(index) >= vertex_count;
    };
    const size_t f = first_where(mesh.faces.size(), [&](size_t i) {
        const auto& face = mesh.faces[i];
        return out_of_range(face[0]) || out_of_range(face[1]) || out_of_range(face[2]);
    });
    // The search only tells which face is bad; this loop finds its first bad corner so that the
    // text can name the index.
    if (f < mesh.faces.size())
        for (int i = 0; i < 3; ++i) {
            const int index = mesh.faces[f][i];
            if (out_of_range(index))
                return "Face " + std::to_string(f) + " refers to vertex " + std::to_string(index) +
                       ", but the mesh has " + std::to_string(vertex_count) + " vertices.";
        }
    return {};
}

bool trimesh_to_indexed_mesh(const trimesh::TriMesh* mesh, Plyvex::IndexedMesh& target) {
    // Tested ahead of the fault check, so an empty mesh is turned down without an error in the
    // log.
    if (!mesh || mesh->vertices.size() < 3 || mesh->faces.empty())
        return false;
    if (const std::string fault = trimesh_fault(*mesh); !fault.empty()) {
        scrivo::KVLog::Instance().error("The host's mesh cannot be used: {}", fault);
        return false;
    }
    // Filled as a local and moved out at the very end, so `target` keeps its old content if
    // anything before that fails or throws.
    Plyvex::IndexedMesh indexed;
    // Both lists get their full size first: the parallel bodies then write separate elements, with
    // no lock and no reallocation under another thread.
    indexed.vertices.resize(mesh->vertices.size());
    indexed.indices.resize(mesh->faces.size());
    tbb::parallel_for(tbb::blocked_range<size_t>(0, mesh->vertices.size(), conversion_grain),
                      [&](const tbb::blocked_range<size_t>& range) {
                          for (size_t i = range.begin(); i != range.end(); ++i) {
                              const auto& vertex = mesh->vertices[i];
                              indexed.vertices[i] = Plyvex::Vec3f(vertex[0], vertex[1], vertex[2]);
                          }
                      });
    tbb::parallel_for(tbb::blocked_range<size_t>(0, mesh->faces.size(), conversion_grain),
                      [&](const tbb::blocked_range<size_t>& range) {
                          for (size_t i = range.begin(); i != range.end(); ++i) {
                              const auto& face = mesh->faces[i];
                              indexed.indices[i] = Plyvex::Vec3i32(face[0], face[1], face[2]);
                          }
                      });
    target = std::move(indexed);
    return true;
}

bool trimesh_to_triangle_mesh(const trimesh::TriMesh* mesh, Plyvex::TriangleMesh& target) {
    Plyvex::IndexedMesh indexed;
    // The false is passed on before `target` is touched, and the cause has been logged by then if
    // it was a fault.
    if (!trimesh_to_indexed_mesh(mesh, indexed))
        return false;
    target = Plyvex::TriangleMesh(std::move(indexed));
    return true;
}

trimesh::TriMesh* indexed_mesh_to_trimesh(const Plyvex::IndexedMesh& mesh) {
    // Vertex order, face order and corner order all stay the same, so indices remain valid and
    // faces keep their orientation.
    auto* out = new trimesh::TriMesh();
    out->vertices.reserve(mesh.vertices.size());
    for (const auto& vertex : mesh.vertices)
        out->vertices.push_back(trimesh::Vec<3, float>(vertex.x(), vertex.y(), vertex.z()));
    out->faces.reserve(mesh.indices.size());
    for (const auto& face : mesh.indices)
        out->faces.push_back(trimesh::TriMesh::Face(face[0], face[1], face[2]));
    return out;
}

} // namespace stratum
