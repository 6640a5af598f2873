// Entry points of the letter road and of planar outline cutting.
#include "facetweave/Letter.h"

#include <algorithm>
#include <map>
#include <utility>

#include "facetweave/EmbedPolylines.h"
#include "facetweave/LetterCapture.h"
#include "facetweave/MeshCheck.h"

namespace facetweave {

// Checks the input, takes the lock on the shared letter state, and hands the work to letterOnMesh
// or, for flat outlines, to embedPolylines. The shared table of embedded point flags is emptied
// before a request starts, so requests must not interleave. The single and group entries return
// new meshes that the caller owns, while the planar cut rewrites its mesh in place.
trimesh::TriMesh* letter(trimesh::TriMesh* mesh, const SimpleCamera& camera,
                         const LetterParam& param, const LetterOutlines& outlines,
                         LetterDebugger* debugger, wqglobal::Tracer* tracer) {
    // The mutex is recursive because letterOnMesh locks it again on this same thread.
    const std::lock_guard<std::recursive_mutex> state(letterStateMutex());
    if (!checkMesh(mesh, "facetweave::letter")) {
        return nullptr;
    }
    if (!param.fileName.empty()) {
        saveLetterCapture(*mesh, camera, param, outlines);
    }
    // Points placed by an earlier request belong to another editable mesh.
    embeddedPointFlags().clear();
    bool success = true;
    trimesh::TriMesh* result =
        letterOnMesh(mesh, camera, param, outlines, success, debugger, tracer);
    // letterOnMesh hands back a plain copy even when it cut nothing, for instance with no face
    // under the text, so the copy is freed here and the caller sees null.
    if (!success) {
        delete result;
        return nullptr;
    }
    return result;
}

void MeshGroupInterface(const std::vector<trimesh::TriMesh*>& meshes, const SimpleCamera& camera,
                        const LetterParam& param, const LetterOutlines& outlines,
                        std::vector<trimesh::TriMesh*>& out, LetterDebugger* debugger,
                        wqglobal::Tracer* tracer) {
    const std::lock_guard<std::recursive_mutex> state(letterStateMutex());
    // Pointers already in out are overwritten without being freed, and entries past meshes.size()
    // stay as they were.
    out.resize(meshes.size(), nullptr);
    std::vector<std::pair<int, float>> order;
    for (std::size_t i = 0; i < meshes.size(); ++i) {
        trimesh::TriMesh* m = meshes[i];
        if (!checkMesh(m, "facetweave::MeshGroupInterface")) {
            out[i] = nullptr;
            continue;
        }
        m->computeBoundingBox();
        const trimesh::vec3 centre =
            m->bbox.valid ? (m->bbox.min + m->bbox.max) * 0.5f : trimesh::vec3(0.0f, 0.0f, 0.0f);
        // Half the box diagonal plus the distance from eye to centre: a half diagonal of 1 seen
        // from 5 away gives 6. Smaller keys are cut first.
        const float key = trimesh::len(m->bbox.max - centre) + trimesh::len(camera.pos - centre);
        order.emplace_back(static_cast<int>(i), key);
    }
    std::stable_sort(order.begin(), order.end(),
                     [](const auto& a, const auto& b) { return a.second < b.second; });
    // One table for the group: a point cut into a nearer mesh stays placed.
    embeddedPointFlags().clear();
    for (const auto& entry : order) {
        bool success = true;
        // Results go back to the input's index, not the sorted one. success is not looked at, so a
        // mesh that was not cut yields an unchanged copy.
        out[entry.first] =
            letterOnMesh(meshes[entry.first], camera, param, outlines, success, debugger, tracer);
    }
}

void embedingAndCutting(trimesh::TriMesh* mesh,
                        const std::vector<std::vector<trimesh::vec2>>& polylines,
                        std::vector<int>& faces, bool closed) {
    if (!checkMesh(mesh, "facetweave::embedingAndCutting")) {
        return;
    }
    const std::lock_guard<std::recursive_mutex> state(letterStateMutex());
    std::map<int, int> vertexMap;
    std::map<int, int> faceMap;
    MMeshT editable(mesh, faces, vertexMap, faceMap);
    editable.vvEnabled = true;
    editable.vfEnabled = true;
    editable.ffEnabled = true;
    // Candidates number the faces of the editable mesh from 0, not those of the input mesh.
    std::vector<int> candidates(editable.faces.size());
    for (std::size_t i = 0; i < candidates.size(); ++i) {
        candidates[i] = static_cast<int>(i);
    }
    std::vector<Polyline2D> lines = polylines;
    std::vector<std::vector<std::int32_t>>& flags = embeddedPointFlags();
    flags.clear();
    // The table needs one row per line and one entry per point, in the same order as lines.
    for (const Polyline2D& line : lines) {
        flags.emplace_back(line.size(), 0);
    }
    embedPolylines(editable, lines, candidates, closed);
    mesh->clearAll();
    editable.toTriMesh(mesh);
}

} // namespace facetweave
