// Even-odd test of face centroids against outline groups in x-y.
#include <algorithm>
#include <cmath>

#include "facetweave/MMeshT.h"

namespace facetweave {

namespace {

// A ray lowered again and again could in theory keep meeting vertices; after
// this many lowerings the edge is taken as it is.
constexpr int kMaxLowerings = 32;

struct RayCounts {
    int left = 0;
    int right = 0;
};

void countEdge(const trimesh::vec2& a, const trimesh::vec2& b, float mx, float& t,
               RayCounts& counts) {
    for (int lowered = 0;; ++lowered) {
        if (std::abs(b[1] - a[1]) < 1e-8f) {
            return;
        }
        if (t < std::min(a[1], b[1]) || t > std::max(a[1], b[1])) {
            return;
        }
        const float x = (b[0] - a[0]) * (t - a[1]) / (b[1] - a[1]) + a[0];
        if ((t == a[1] || t == b[1]) && lowered < kMaxLowerings) {
            float h = t * 1e-4f;
            if (h == 0.0f) {
                h = 0.001f;
            }
            t -= h;
            continue;
        }
        if (double(x) >= double(mx)) {
            ++counts.right;
        } else {
            ++counts.left;
        }
        return;
    }
}

} // namespace

void MMeshT::innerFaces(const OutlineGroups& groups, const std::vector<int>& faceList,
                        std::vector<int>& out) const {
    for (int f : faceList) {
        if (!validFace(f) || (faces[f].flags & kDeleted) != 0) {
            continue;
        }
        const MMeshFace& face = faces[f];
        const trimesh::vec3 centroid =
            (vertices[face.corners[0]].position + vertices[face.corners[1]].position +
             vertices[face.corners[2]].position) /
            3.0f;
        const float mx = centroid[0];
        float t = centroid[1];
        RayCounts counts;
        for (const auto& group : groups) {
            for (const auto& contour : group) {
                const std::size_t n = contour.size();
                for (std::size_t c = 0; c < n; ++c) {
                    countEdge(contour[c], contour[(c + 1) % n], mx, t, counts);
                }
            }
            if (counts.left % 2 != 0 || counts.right % 2 != 0) {
                out.push_back(face.index);
            }
        }
    }
}

} // namespace facetweave
