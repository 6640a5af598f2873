// Placing the text on a picked model face: flat at the picked point, or each
// glyph along the closed curve where a plane through the point cuts the model.
#include <Eigen/Dense>

#include <algorithm>
#include <cmath>
#include <deque>

#include "facetweave/FontMesh.h"
#include "facetweave/Rotation.h"
#include "trimesh/Transform.h"

namespace facetweave {

namespace {

using trimesh::vec3;

// Normalises v, with the fallback for zero length, as from a triangle without area.
vec3 unitOr(vec3 v, const vec3& fallback) {
    const float l = trimesh::len(v);
    return l > 0.0f ? v / l : fallback;
}

vec3 faceNormalOf(const trimesh::TriMesh& m, int face) {
    const trimesh::TriMesh::Face& f = m.faces[face];
    const vec3& p0 = m.vertices[f[0]];
    const vec3 area = 0.5f * trimesh::cross(m.vertices[f[1]] - p0, m.vertices[f[2]] - p0);
    return unitOr(area, vec3(0, 0, 1));
}

// Checks the face number and its three vertex numbers, since the functions here index the mesh
// without further tests.
bool validFace(const trimesh::TriMesh& m, int face) {
    if (face < 0 || face >= static_cast<int>(m.faces.size())) {
        return false;
    }
    const int n = static_cast<int>(m.vertices.size());
    for (int k = 0; k < 3; ++k) {
        if (m.faces[face][k] < 0 || m.faces[face][k] >= n) {
            return false;
        }
    }
    return true;
}

vec3 centroidOf(const trimesh::TriMesh& m, int face) {
    const trimesh::TriMesh::Face& f = m.faces[face];
    return (m.vertices[f[0]] + m.vertices[f[1]] + m.vertices[f[2]]) / 3.0f;
}

// Where the cutting plane crosses one face. The walk in placeWrapped reorders the ends so that p0
// is where it enters and p1 where it leaves.
struct CutSegment {
    vec3 p0;
    vec3 p1;
};

} // namespace

// Returns true when the point is outside the face or the face is unusable; in the latter case
// relativeCoord keeps its old value.
bool FontMesh::calRelativeCoord(const trimesh::TriMesh* model, std::int32_t face,
                                const trimesh::vec3& point) {
    if (model == nullptr || !validFace(*model, face)) {
        return true;
    }
    const trimesh::TriMesh::Face& f = model->faces[face];
    const vec3& p0 = model->vertices[f[0]];
    const vec3 e1 = model->vertices[f[1]] - p0;
    const vec3 e2 = model->vertices[f[2]] - p0;
    const vec3 d = point - p0;
    Eigen::Matrix<float, 3, 2> a;
    a << e1[0], e2[0], e1[1], e2[1], e1[2], e2[2];
    const Eigen::Vector3f b(d[0], d[1], d[2]);
    // Solves point - p0 = u * e1 + w * e2, three equations for two unknowns, so the point should
    // lie in the plane of the face. With e1 = (2, 0, 0), e2 = (0, 2, 0) and an offset of (0.5, 1,
    // 0), u is 0.25 and w 0.5: the sum 0.75 is inside. Points on an edge count as inside too.
    const Eigen::Vector2f uw = a.fullPivLu().solve(b);
    relativeCoord = trimesh::vec2(uw[0], uw[1]);
    return uw[0] + uw[1] > 1.0f || uw[0] < 0.0f || uw[1] < 0.0f;
}

// Returns true when the text could not be placed. An unusable face leaves the object untouched,
// but a wrap that fails later has already stored the anchor, face and state.
bool FontMesh::FontTransform(const trimesh::TriMesh* model, std::int32_t face, trimesh::vec3 point,
                             bool wrap) {
    // A face outside the mesh is as good as no face: nothing to stand on.
    if (face == -1 || model == nullptr || !validFace(*model, face)) {
        return true;
    }
    const bool outside = calRelativeCoord(model, face, point);
    anchor = point;
    faceIndex = face;
    settings.state = wrap ? 1 : 0;
    stateChanged = false;
    const vec3 n = faceNormalOf(*model, face);
    faceNormal = n;
    if (!wrap) {
        // Flat text needs just the plane of the face, so a point outside the triangle is accepted.
        placeFlat(n);
        return false;
    }
    return placeWrapped(*model, n, point, outside);
}

void FontMesh::placeFlat(const trimesh::vec3& n) {
    const trimesh::XForm<double> r = rotationBetween(faceTo, n);
    prevFaceTo = faceTo;
    faceTo = n;
    prevUp = unitOr(r * up, vec3(0, 0, 1));
    // Close to +z (n[2] above 0.99) the projection of +z onto the face becomes too short to give a
    // steady direction, so +y is used. Elsewhere up is that projection: n = (0.6, 0, 0.8) gives
    // (-0.48, 0, 0.36), normalised to (-0.8, 0, 0.6).
    if (std::fabs(n[2] - 1.0f) < 0.01f) {
        up = vec3(0, 1, 0);
    } else {
        up = unitOr(vec3(0, 0, 1) - n[2] * n, vec3(0, 0, 1));
    }
}

// Cuts a turned copy of the model with the plane z = a[2], measures the cut curve from the anchor
// and sets each glyph on it by its distance from the text centre. Returns true if no usable curve
// is found, leaving the per-glyph placement as it was.
bool FontMesh::placeWrapped(const trimesh::TriMesh& model, const trimesh::vec3& n,
                            const trimesh::vec3& point, bool outside) {
    trimesh::TriMesh copy(model);
    copy.bbox.valid = false;
    copy.computeBoundingBox();
    copy.buildAcrossEdgeMap();
    const vec3 c = copy.bbox.valid ? copy.bbox.center() : vec3();
    trimesh::translateMesh(&copy, -c);

    const vec3 yAxis(0, 1, 0);
    // Twice this arctangent is the angle between n and +y, precise also for nearly parallel
    // vectors. Seen from outside with +z up, text on a face towards +y reads to smaller x, and on
    // one towards -y to larger x.
    const bool towardsSmallerX =
        2.0 * std::atan2(double(trimesh::len(yAxis - n)), double(trimesh::len(yAxis + n))) <
        M_PI / 2.0;
    const trimesh::XForm<double> t1 = rotationBetween(n, towardsSmallerX ? yAxis : -yAxis);
    // Spinning the model by the negative angle about the normal lets the cutting plane stay
    // horizontal while the text line comes out tilted on the model.
    const trimesh::XForm<double> t2 = rotationAbout(t1 * n, -double(settings.angle) * M_PI);
    const trimesh::XForm<double> x = t2 * t1;
    trimesh::transformMesh(&copy, x);
    const vec3 a = x * (point - c);
    // Results are found in the turned frame; xInv and then adding c bring them back to model
    // coordinates.
    const trimesh::XForm<double> xInv = trimesh::inverseOf(x);

    const std::size_t faceCount = copy.faces.size();
    std::vector<bool> crossing(faceCount, false);
    std::vector<bool> hasSegment(faceCount, false);
    std::vector<CutSegment> segments(faceCount);
    int nearest = -1;
    float nearestDistance = 0.0f;
    for (std::size_t fi = 0; fi < faceCount; ++fi) {
        const trimesh::TriMesh::Face& f = copy.faces[fi];
        const vec3 p[3] = {copy.vertices[f[0]], copy.vertices[f[1]], copy.vertices[f[2]]};
        // The comparisons are strict, so a face that merely touches the plane still counts as
        // crossing.
        const bool allAbove = p[0][2] > a[2] && p[1][2] > a[2] && p[2][2] > a[2];
        const bool allBelow = p[0][2] < a[2] && p[1][2] < a[2] && p[2][2] < a[2];
        if (allAbove || allBelow) {
            continue;
        }
        // The point is not on the given face, so the crossing face with the closest centroid takes
        // its place.
        if (outside) {
            const float d = trimesh::dist(a, centroidOf(copy, int(fi)));
            if (nearest < 0 || d < nearestDistance) {
                nearest = int(fi);
                nearestDistance = d;
            }
        }
        crossing[fi] = true;
        const int edges[3][2] = {{1, 0}, {2, 1}, {0, 2}};
        vec3 found[3];
        int count = 0;
        for (const auto& e : edges) {
            const vec3& s = p[e[0]];
            const vec3& t = p[e[1]];
            const float dz = t[2] - s[2];
            // An edge almost parallel to the plane would divide by nearly zero. For other edges u
            // is the fraction along the edge: from z = 1 to z = 3 with the plane at 1.5 it is
            // 0.25.
            if (std::fabs(dz) < 1e-4f) {
                continue;
            }
            const float u = (a[2] - s[2]) / dz;
            if (u >= 0.0f && u <= 1.0f) {
                found[count++] = s + u * (t - s);
            }
        }
        if (count == 2) {
            segments[fi] = {found[0], found[1]};
            hasSegment[fi] = true;
        }
    }
    if (outside) {
        faceIndex = nearest;
    }
    if (faceIndex < 0) {
        return true;
    }
    const bool towardsLargerX = !towardsSmallerX;
    int start = -1;
    float startX = 0.0f;
    for (int k = 0; k < 3; ++k) {
        // A negative entry means there is no neighbour across that edge. Among the crossing
        // neighbours, the one lying furthest in reading direction starts the walk.
        const int g = copy.acrossfaces[faceIndex][k];
        if (g < 0 || !crossing[g]) {
            continue;
        }
        const float gx = centroidOf(copy, g)[0];
        if (start < 0 || (towardsLargerX ? gx > startX : gx < startX)) {
            start = g;
            startX = gx;
        }
    }
    if (start < 0) {
        return true;
    }

    // Walk the cut curve from the anchor, face by face, recording the
    // running length at the end of each face's segment.
    std::vector<std::pair<float, int>> walk;
    // From here the segment of the picked face runs from back to joint. The first entry uses the
    // part from the anchor to joint, the last one the part from back to the anchor.
    CutSegment& first = segments[faceIndex];
    vec3 joint;
    vec3 back;
    if (a[0] < first.p0[0]) {
        joint = first.p0;
        back = first.p1;
        std::swap(first.p0, first.p1);
    } else {
        joint = first.p1;
        back = first.p0;
    }
    float length = trimesh::dist(joint, a);
    walk.emplace_back(length, faceIndex);
    std::vector<bool> visited(faceCount, false);
    // Marking the picked face keeps the walk from re-entering it, and its other neighbour is
    // reached from the far side.
    visited[faceIndex] = true;
    visited[start] = true;
    std::deque<int> queue{start};
    while (!queue.empty()) {
        const int i = queue.front();
        queue.pop_front();
        CutSegment& seg = segments[i]; // origin points when the face had no segment
        length += trimesh::dist(seg.p1, seg.p0);
        walk.emplace_back(length, i);
        // The end nearer to the joint becomes p0, so that the running length and the interpolation
        // below follow the walk.
        if (trimesh::dist(joint, seg.p1) > trimesh::dist(joint, seg.p0)) {
            joint = seg.p1;
        } else {
            joint = seg.p0;
            std::swap(seg.p0, seg.p1);
        }
        for (int k = 0; k < 3; ++k) {
            const int g = copy.acrossfaces[i][k];
            if (g >= 0 && !visited[g] && crossing[g]) {
                visited[g] = true;
                queue.push_back(g);
            }
        }
    }
    // Closes the loop. With 1 from the anchor to the joint, faces of 2 and 3, and 1.5 back to the
    // anchor, the entries end at 1, 3, 6 and 7.5, and loop is 7.5.
    length += trimesh::dist(back, a);
    walk.emplace_back(length, faceIndex);
    const float loop = length;
    // Offsets wrap round the loop; a loop without length has no place for them.
    if (!(loop > 0.0f) || !std::isfinite(loop)) {
        return true;
    }

    const std::size_t glyphCount =
        std::min({glyphCenters.size(), glyphPositions.size(), glyphFaceTo.size(), glyphUp.size()});
    for (std::size_t k = 0; k < glyphCount; ++k) {
        // Measuring from the text centre puts the middle of the text at the anchor. In a loop of
        // 7.5, an offset of -2 becomes 5.5.
        const float s = glyphCenters[k][0] - textCenter[0];
        float h = std::fmod(s, loop);
        if (h < 0.0f) {
            h += loop;
        }
        // Ranges are closed at their start, so an offset of 0 (a one-glyph
        // text) lands at the anchor.
        float previous = 0.0f;
        std::size_t entry = walk.size();
        for (std::size_t l = 0; l < walk.size(); ++l) {
            // An entry of zero length has equal bounds and cannot match, so the division for t is
            // by a positive length. In the example, 5.5 falls between 3 and 6, giving t = 2.5 / 3.
            if (h >= previous && h < walk[l].first) {
                entry = l;
                break;
            }
            previous = walk[l].first;
        }
        // Without a matching entry the glyph keeps its former placement.
        if (entry == walk.size()) {
            continue;
        }
        const int f = walk[entry].second;
        vec3 p0 = segments[f].p0;
        vec3 p1 = segments[f].p1;
        // The picked face's segment is cut at the anchor: the walk leaves it
        // from the anchor (first entry) and comes back to it (last entry).
        if (entry == 0) {
            p0 = a;
        } else if (entry + 1 == walk.size()) {
            p1 = a;
        }
        const float t = (h - previous) / (walk[entry].first - previous);
        vec3 q = p0 + t * (p1 - p0);
        const vec3 m = faceNormalOf(copy, f);
        // Perpendicular to the walk within the face, this is the glyph's up direction. The
        // vertical offset from the text centre runs along it, measured in the plane of this one
        // face.
        const vec3 side = unitOr(trimesh::cross(m, p1 - p0), vec3(0, 0, 1));
        q += (glyphCenters[k][1] - textCenter[1]) * side;
        // The position needs the shift by c as well, while the two directions below are just
        // rotated.
        glyphPositions[k] = xInv * q + c;
        glyphFaceTo[k] = unitOr(xInv * m, vec3(0, 0, 1));
        glyphUp[k] = unitOr(xInv * side, vec3(0, 0, 1));
    }
    return false;
}

// Flat text needs no new placement, since getFontMesh applies the angle itself. Wrapped text is
// cut again, because the angle tilts the cutting plane.
void FontMesh::rotateFontMesh(const trimesh::TriMesh* model, float angle) {
    settings.angle = angle;
    if (settings.state != 0 && model != nullptr) {
        FontTransform(model, faceIndex, anchor, true);
    }
}

} // namespace facetweave
