// Range grids to faces, the typical edge length and sliver removal.

#include "trimesh/Log.h"
#include "trimesh/TriMesh.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace trimesh {

// Appends to faces and overwrites unusable rangegrid entries with -1. A cell of four neighbouring
// samples gives two triangles, one if a single corner is missing, otherwise none.
void TriMesh::triangulateGrid(bool removeSlivers) {
    // Widened before multiplying, as 65536 x 65536 would overflow an int.
    const std::int64_t cells = std::int64_t(gridcols) * gridrows;
    if (gridcols <= 0 || gridrows <= 0 || std::int64_t(rangegrid.size()) != cells) {
        logError("triangulateGrid: grid of %d x %d with %zu samples - not triangulated.\n",
                 gridcols, gridrows, rangegrid.size());
        return;
    }
    logMessage("Triangulating... ");
    const int nv = static_cast<int>(vertices.size());
    // A vertex exactly at the origin counts as a missing sample. The range test comes first
    // because vertices[g] is read next.
    for (int& g : rangegrid) {
        if (g < 0 || g >= nv)
            g = -1;
        else if (vertices[g][0] == 0.0f && vertices[g][1] == 0.0f && vertices[g][2] == 0.0f)
            g = -1;
    }
    auto at = [&](int x, int y) { return rangegrid[x + gridcols * y]; };
    std::size_t added = 0;
    // Counts by the same rules as the loop below, for the reserve and the log line; a change to
    // one must be made in both.
    for (int y = 0; y < gridrows - 1; ++y) {
        for (int x = 0; x < gridcols - 1; ++x) {
            int valid = (at(x, y) >= 0) + (at(x + 1, y) >= 0) + (at(x, y + 1) >= 0) +
                        (at(x + 1, y + 1) >= 0);
            added += valid == 4 ? 2 : (valid == 3 ? 1 : 0);
        }
    }
    faces.reserve(faces.size() + added);
    for (int y = 0; y < gridrows - 1; ++y) {
        for (int x = 0; x < gridcols - 1; ++x) {
            int ll = at(x, y), lr = at(x + 1, y), ul = at(x, y + 1), ur = at(x + 1, y + 1);
            int valid = (ll >= 0) + (lr >= 0) + (ul >= 0) + (ur >= 0);
            if (valid == 4) {
                // Cuts along the shorter diagonal. The triangles here and below follow the order
                // ll, lr, ur, ul, so the winding is uniform.
                if (dist2(vertices[ul], vertices[lr]) > dist2(vertices[ur], vertices[ll])) {
                    faces.emplace_back(ll, lr, ur);
                    faces.emplace_back(ll, ur, ul);
                } else {
                    faces.emplace_back(ll, lr, ul);
                    faces.emplace_back(lr, ur, ul);
                }
            } else if (valid == 3) {
                if (ll < 0)
                    faces.emplace_back(lr, ur, ul);
                else if (lr < 0)
                    faces.emplace_back(ll, ur, ul);
                else if (ul < 0)
                    faces.emplace_back(ll, lr, ur);
                else
                    faces.emplace_back(ll, lr, ul);
            }
        }
    }
    logMessage("%lu faces.\n", static_cast<unsigned long>(added));
    if (!faces.empty() && removeSlivers)
        removeSliverFaces();
    logMessage("  ");
}

// Takes the median of squared edge lengths, which has the same rank as the median length, so one
// root at the end is enough.
float TriMesh::featureSize() {
    if (!usableFaces("featureSize"))
        return 0.0f;
    // 32-bit xorshift, restarted at a fixed seed so the answer never changes.
    std::uint32_t state = 2463534242u;
    auto next = [&state] {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        return state;
    };
    std::vector<float> samples;
    auto sample = [&](const Face& f) {
        const auto& p0 = vertices[f[0]];
        const auto& p1 = vertices[f[1]];
        const auto& p2 = vertices[f[2]];
        samples.push_back(dist2(p0, p1));
        samples.push_back(dist2(p1, p2));
        samples.push_back(dist2(p2, p0));
    };
    const std::size_t nf = faces.size();
    // Large meshes are sampled with 333 random faces, repeats allowed, which bounds the cost.
    if (nf >= 334) {
        samples.reserve(999);
        for (int i = 0; i < 333; ++i)
            sample(faces[next() % nf]);
    } else {
        samples.reserve(3 * nf);
        for (const Face& f : faces)
            sample(f);
    }
    // Two faces give 6 samples and index 3, the upper of the two middle values.
    auto mid = samples.begin() + samples.size() / 2;
    std::nth_element(samples.begin(), mid, samples.end());
    return std::sqrt(*mid);
}

// Drops faces that have an edge of at least four typical lengths and an angle below about 23
// degrees opposite their shortest edge.
void TriMesh::removeSliverFaces() {
    if (!usableFaces("removeSliverFaces"))
        return;
    float l = featureSize();
    float limit = (4.0f * l) * (4.0f * l);
    std::vector<bool> toRemove(faces.size(), false);
    for (std::size_t i = 0; i < faces.size(); ++i) {
        const auto& p0 = vertices[faces[i][0]];
        const auto& p1 = vertices[faces[i][1]];
        const auto& p2 = vertices[faces[i][2]];
        float d01 = dist2(p1, p0), d12 = dist2(p2, p1), d20 = dist2(p0, p2);
        if (d01 < limit && d12 < limit && d20 < limit)
            continue;
        float m = std::min({d01, d12, d20});
        if (m == 0.0f) {
            // A zero-length edge with a long one: as thin as a face gets.
            toRemove[i] = true;
            continue;
        }
        // Law of cosines on squared lengths: s is 2ab cos C for the angle C opposite the shortest
        // edge, and cos2 is cos C squared. Squared edges 16, 16 and 1 give s = 31 and cos2 = 961 /
        // 1024 = 0.94, so that face goes.
        float s = d01 + d12 + d20 - 2.0f * m;
        float cos2 = s * s * m / (4.0f * d01 * d12 * d20);
        // A NaN fails the comparison and therefore marks the face as well.
        toRemove[i] = !(cos2 < 0.85f);
    }
    removeFaces(toRemove);
}

} // namespace trimesh
