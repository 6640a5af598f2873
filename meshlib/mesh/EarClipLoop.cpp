// Ear clipping of a closed loop of an editable mesh's own vertices.
#include "facetweave/MMeshT.h"
#include "facetweave/PolygonTriangulate.h"

#include <algorithm>

namespace facetweave {

void MMeshT::earClipLoop(std::vector<int>& loop, bool clockwise) {
    if (loop.empty()) {
        return;
    }
    if (clockwise) {
        std::reverse(loop.begin(), loop.end());
    }
    // The ear test reads positions; a mirror of the loop keeps them at hand.
    std::vector<IndexedPoint> points;
    points.reserve(loop.size());
    for (int v : loop) {
        const trimesh::vec3& p = vertices[v].position;
        points.push_back({p[0], p[1], p[2], v});
    }
    // Loops repeat vertices where an outline touches itself: only the ear's
    // own positions are exempt from blocking it.
    const EarRule rule{-0.9999f, false};
    const auto emit = [&](int c, int n, int p) {
        if (clockwise) {
            appendFace(c, p, n);
        } else {
            appendFace(c, n, p);
        }
    };
    for (;;) {
        const std::size_t before = loop.size();
        for (std::size_t i = 0; i < loop.size();) {
            const std::size_t n = loop.size();
            if (n == 3) {
                emit(loop[0], loop[1], loop[2]);
                loop.clear();
                points.clear();
                return;
            }
            if (n < 3) {
                loop.clear();
                return;
            }
            if (isEar(points, i, rule)) {
                emit(loop[i], loop[(i + 1) % n], loop[(i + n - 1) % n]);
                loop.erase(loop.begin() + static_cast<std::ptrdiff_t>(i));
                points.erase(points.begin() + static_cast<std::ptrdiff_t>(i));
            } else {
                ++i;
            }
        }
        if (loop.size() == before) {
            break;
        }
    }
    // No ear left (straight runs, repeated points): a fan from the first
    // vertex uses every loop edge once in the loop's direction, so the patch
    // still closes the hole with the loop's winding.
    for (std::size_t j = 1; j + 1 < loop.size(); ++j) {
        emit(loop[0], loop[j], loop[j + 1]);
    }
    loop.clear();
}

} // namespace facetweave
