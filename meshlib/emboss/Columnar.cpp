// Capped prisms over closed outlines, built in an editable mesh.
#include "facetweave/Columnar.h"

#include <memory>
#include <stdexcept>

#include "facetweave/MMeshT.h"

namespace facetweave {

namespace {

// Builds one prism per outline, all in a single editable mesh that becomes a TriMesh at the end.
// Each loop adds its bottom vertices, the bottom cap, the walls along with the top vertices, then
// the top cap. Outlines must run counter-clockwise in x-y, or the walls face inwards.
float orientXY(const trimesh::vec3& a, const trimesh::vec3& b, const trimesh::vec3& c) {
    return (b[0] - a[0]) * (c[1] - a[1]) - (b[1] - a[1]) * (c[0] - a[0]);
}

} // namespace

trimesh::TriMesh* generateColumnar(const std::vector<std::vector<trimesh::vec3>>& outlines,
                                   const ColumnarParam& param,
                                   const std::vector<std::vector<float>>* heights) {
    // Checked before any mesh work: each outline needs at least one height per point, and surplus
    // heights are ignored.
    if (heights != nullptr) {
        for (std::size_t i = 0; i < outlines.size(); ++i) {
            if (i >= heights->size() || (*heights)[i].size() < outlines[i].size()) {
                throw std::out_of_range("invalid vector subscript");
            }
        }
    }
    MMeshT m;
    m.reserveCapacity(static_cast<int>(20 * outlines.size()),
                      static_cast<int>(50 * outlines.size()));
    for (std::size_t i = 0; i < outlines.size(); ++i) {
        const std::vector<trimesh::vec3>& loop = outlines[i];
        const int n = static_cast<int>(loop.size());
        std::vector<int> bottom(n);
        for (int j = 0; j < n; ++j) {
            bottom[j] = static_cast<int>(m.vertices.size());
            m.appendVertex(loop[j]);
        }
        if (n < 3) {
            continue;
        }
        const std::size_t firstCapFace = m.faces.size();
        std::vector<int> clipped = bottom;
        m.earClipLoop(clipped, false);
        // The bottom cap faces down: every counter-clockwise triangle turns.
        for (std::size_t f = firstCapFace; f < m.faces.size(); ++f) {
            std::array<int, 3>& c = m.faces[f].corners;
            if (orientXY(m.vertices[c[0]].position, m.vertices[c[1]].position,
                         m.vertices[c[2]].position) > 0.0f) {
                std::swap(c[1], c[2]);
            }
        }
        // q holds the vertex each column offers its neighbours: bottom before its step, top after.
        // With n = 3, step 0 adds (b0, b1, t0) and (b0, t0, b2); step 1 adds (b1, b2, t1) and (b1,
        // t1, t0), which completes the wall between 0 and 1.
        std::vector<int> q = bottom;
        std::vector<int> top(n);
        for (int j = 0; j < n; ++j) {
            const float h = heights != nullptr ? (*heights)[i][j] : param.columnHeight;
            top[j] = static_cast<int>(m.vertices.size());
            m.appendVertex(trimesh::vec3(loop[j][0], loop[j][1], loop[j][2] + h));
            // Each step closes half of the quadrilateral ahead and half of the
            // one behind; both wound so that the wall faces outwards.
            m.appendFace(bottom[j], q[(j + 1) % n], top[j]);
            m.appendFace(bottom[j], top[j], q[(j - 1 + n) % n]);
            q[j] = top[j];
        }
        m.earClipLoop(top, false);
    }
    auto out = std::make_unique<trimesh::TriMesh>();
    m.toTriMesh(out.get());
    // The caller owns the result; until this release the unique_ptr frees it if the conversion
    // throws.
    return out.release();
}

} // namespace facetweave
