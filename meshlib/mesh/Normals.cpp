// Vertex normals of triangle meshes, strip meshes and bare point clouds.

#include "meshlib/mesh/StripWalk.h"
#include "trimesh/EigenSymmetric3.h"
#include "trimesh/Log.h"
#include "trimesh/PointKdTree.h"
#include "trimesh/TriMesh.h"

namespace trimesh {
namespace {

using V3 = Vec<3, float>;

// One triangle's contribution; `sign` flips every second triangle of a strip.
void accumulate(std::vector<V3>& out, const std::vector<V3>& pos, int ia, int ib, int ic,
                float sign, bool areaWeighted) {
    // The cross product points to the side from which a, b, c run counter-clockwise, and its
    // length is twice the triangle's area.
    const V3& a = pos[ia];
    const V3& b = pos[ib];
    const V3& c = pos[ic];
    V3 n = cross(a - b, b - c) * sign;
    // Adding the raw product lets large triangles count for more.
    if (areaWeighted) {
        out[ia] += n;
        out[ib] += n;
        out[ic] += n;
        return;
    }
    // Otherwise each corner divides by the squared lengths of the two edges that meet there. For
    // (0,0,0), (1,0,0), (0,1,0) the product is (0,0,1): the right-angled corner gets it whole, the
    // other two get half. A zero-length edge would divide 0 by 0 and spread NaN to every triangle
    // sharing the vertex, so such triangles add nothing.
    float l2a = len2(a - b), l2b = len2(b - c), l2c = len2(c - a);
    if (l2a == 0.0f || l2b == 0.0f || l2c == 0.0f)
        return;
    out[ia] += n / (l2a * l2c);
    out[ib] += n / (l2a * l2b);
    out[ic] += n / (l2b * l2c);
}

void pointCloudNormals(std::vector<V3>& out, const std::vector<V3>& pos) {
    PointKdTree tree(pos);
    for (std::size_t v = 0; v < pos.size(); ++v) {
        std::vector<const V3*> near = tree.kNearest(&pos[v], 6);
        // Two points do not define a plane, so the normal falls back to +z.
        if (near.size() < 3) {
            logMessage("Warning: not enough points for vertex %d\n", static_cast<int>(v));
            out[v] = V3(0, 0, 1);
            continue;
        }
        // Sums the products of the offsets from the point itself, not from the neighbours' mean.
        float m[3][3] = {};
        for (const V3* p : near) {
            V3 d = *p - pos[v];
            for (int i = 0; i < 3; ++i)
                for (int j = 0; j < 3; ++j)
                    m[i][j] += d[i] * d[j];
        }
        float values[3];
        eigenSymmetric3(m, values);
        // Read from m after the solver has worked on it in place. The result depends on column 0
        // being the direction in which the neighbours spread least.
        V3 n(m[0][0], m[1][0], m[2][0]);
        // A plane has two opposite normals and a bare cloud does not say which is outside, so the
        // one with z not below 0 is taken: (0.6, 0, -0.8) becomes (-0.6, 0, 0.8).
        if (n[2] < 0.0f)
            n = -n;
        out[v] = n;
    }
}

} // namespace

void TriMesh::computeNormals(bool areaWeighted) {
    const int nv = static_cast<int>(vertices.size());
    // Existing normals are kept as they are, even if vertices have moved since; clear the array to
    // force a new computation.
    if (nv == 0 || normals.size() == vertices.size())
        return;
    logMessage("Computing normals... ");
    // The work is done in a local array and swapped in at the end, so an early return leaves the
    // mesh's normals untouched.
    std::vector<V3> out(vertices.size());
    if (!tristrips.empty()) {
        // Strips take precedence over faces. In a strip 0 1 2 3 the second triangle 1 2 3 winds
        // the other way, so odd triangles are negated.
        bool ok = forEachStrip(tristrips, nv, [&](const int* s, int n) {
            for (int t = 0; t + 2 < n; ++t)
                accumulate(out, vertices, s[t], s[t + 1], s[t + 2], (t & 1) ? -1.0f : 1.0f,
                           areaWeighted);
        });
        if (!ok) {
            logError("computeNormals: malformed triangle strips - not computed.\n");
            return;
        }
    } else if (usableFaces("computeNormals")) {
        for (const Face& f : faces)
            accumulate(out, vertices, f[0], f[1], f[2], 1.0f, areaWeighted);
    } else if (faces.empty()) {
        // Reached only when there are neither strips nor faces. Faces that exist but are unusable
        // end in the return below instead of being treated as a cloud.
        pointCloudNormals(out, vertices);
    } else {
        return;
    }
    for (V3& n : out)
        normalize(n);
    normals.swap(out);
    logMessage("Done.\n");
}

void TriMesh::computePointAreas() {
    // Only the length is compared, so areas are not refreshed after vertices move.
    if (pointareas.size() == vertices.size() && !vertices.empty())
        return;
    if (!usableFaces("computePointAreas"))
        return;
    logMessage("Computing point areas... ");
    pointareas.assign(vertices.size(), 0.0f);
    facecornerareas.assign(faces.size(), V3());
    for (std::size_t i = 0; i < faces.size(); ++i) {
        const V3& p0 = vertices[faces[i][0]];
        const V3& p1 = vertices[faces[i][1]];
        const V3& p2 = vertices[faces[i][2]];
        // Edge k lies opposite corner k; the weights and branches below rely on this numbering.
        V3 e0 = p2 - p1, e1 = p0 - p2, e2 = p1 - p0;
        float area = 0.5f * len(cross(e0, e1));
        float l0 = len2(e0), l1 = len2(e1), l2 = len2(e2);
        // The sign of a weight tells the angle at its corner: positive if acute, zero if right,
        // negative if obtuse. At most one corner of a real triangle can be right or obtuse, so one
        // branch per corner is enough.
        float w0 = l0 * (l1 + l2 - l0);
        float w1 = l1 * (l2 + l0 - l1);
        float w2 = l2 * (l0 + l1 - l2);
        V3& c = facecornerareas[i];
        if (area == 0.0f) {
            // A degenerate face has no area to share (and would divide 0 by 0).
            continue;
        } else if (w0 <= 0.0f) {
            // The two sharp corners are worked out and the wide one takes the rest, so the parts
            // add up to the area. For a right angle at p0 with legs of 1, the area is 0.5, c[1]
            // and c[2] are 0.125 each and c[0] is 0.25.
            c[1] = -area * l2 / (4.0f * dot(e0, e2));
            c[2] = -area * l1 / (4.0f * dot(e0, e1));
            c[0] = area - c[1] - c[2];
        } else if (w1 <= 0.0f) {
            c[2] = -area * l0 / (4.0f * dot(e1, e0));
            c[0] = -area * l2 / (4.0f * dot(e1, e2));
            c[1] = area - c[2] - c[0];
        } else if (w2 <= 0.0f) {
            c[0] = -area * l1 / (4.0f * dot(e2, e1));
            c[1] = -area * l0 / (4.0f * dot(e2, e0));
            c[2] = area - c[0] - c[1];
        } else {
            // With only acute angles each corner is weighted by the other two. In an equilateral
            // triangle the weights are equal and every corner gets a third.
            float s = area / (2.0f * (w0 + w1 + w2));
            c[0] = s * (w1 + w2);
            c[1] = s * (w2 + w0);
            c[2] = s * (w0 + w1);
        }
        for (int k = 0; k < 3; ++k)
            pointareas[faces[i][k]] += c[k];
    }
    logMessage("Done.\n");
}

} // namespace trimesh
