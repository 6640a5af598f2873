// The letter road on one mesh: pick the surface under the text, cut the
// outlines into it in the camera's device coordinates, raise or sink them.
#include <Eigen/Geometry>
#include <Eigen/LU>
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <map>
#include <unordered_map>
#include <utility>

#include "facetweave/EmbedPolylines.h"
#include "facetweave/Letter.h"
#include "scrivo/KVLog.h"

namespace facetweave {

namespace {

void report(wqglobal::Tracer* tracer, float fraction) {
    if (tracer != nullptr) {
        tracer->progress(fraction);
    }
}

trimesh::vec3 faceAreaVector(const trimesh::TriMesh& m, int f) {
    const trimesh::TriMesh::Face& face = m.faces[f];
    return 0.5f * trimesh::cross(m.vertices[face[1]] - m.vertices[face[0]],
                                 m.vertices[face[2]] - m.vertices[face[0]]);
}

// Drops repeated consecutive points (and a closing point equal to the first).
OutlineGroups planarGroups(const LetterOutlines& outlines) {
    OutlineGroups groups;
    groups.reserve(outlines.size());
    for (const auto& glyph : outlines) {
        auto& group = groups.emplace_back();
        for (const auto& contour : glyph) {
            auto& flat = group.emplace_back();
            const std::size_t n = contour.size();
            for (std::size_t i = 0; i < n; ++i) {
                if (contour[i] != contour[(i + 1) % n]) {
                    flat.push_back(trimesh::vec2(contour[i][0], contour[i][1]));
                }
            }
        }
    }
    return groups;
}

struct Rect {
    float minX = 10000.0f;
    float maxX = -10000.0f;
    float minY = 10000.0f;
    float maxY = -10000.0f;

    bool holdsStrictly(float x, float y) const {
        return minX < x && x < maxX && minY < y && y < maxY;
    }
};

bool rectsOverlap(const Rect& p, const Rect& q) {
    return q.holdsStrictly(p.maxX, p.maxY) || q.holdsStrictly(p.minX, p.minY) ||
           p.holdsStrictly(q.maxX, q.maxY) || p.holdsStrictly(q.minX, q.minY);
}

// Faces facing the camera whose screen box meets the text's rectangle.
std::vector<int> preselectFaces(const trimesh::TriMesh& m, const OutlineGroups& groups) {
    Rect text{1.0f, -1.0f, 1.0f, -1.0f};
    for (const auto& contour : groups.front()) {
        for (const trimesh::vec2& p : contour) {
            text.minX = std::min(text.minX, p[0]);
            text.maxY = std::max(text.maxY, p[1]);
        }
    }
    for (const auto& contour : groups.back()) {
        for (const trimesh::vec2& p : contour) {
            text.maxX = std::max(text.maxX, p[0]);
            text.minY = std::min(text.minY, p[1]);
        }
    }
    text.minX -= 1e-4f;
    text.minY -= 1e-4f;
    text.maxX += 1e-4f;
    text.maxY += 1e-4f;
    std::vector<int> selected;
    for (int f = 0; f < static_cast<int>(m.faces.size()); ++f) {
        const trimesh::vec3 a = faceAreaVector(m, f);
        const float length = trimesh::len(a);
        const float nz = length == 0.0f ? 1.0f : a[2] / length;
        if (a[2] < 0.0f || nz < 0.6f) {
            continue;
        }
        Rect box;
        bool inside = false;
        for (int k = 0; k < 3; ++k) {
            const trimesh::vec3& p = m.vertices[m.faces[f][k]];
            inside = inside || text.holdsStrictly(p[0], p[1]);
            box.minX = std::min(box.minX, p[0]);
            box.maxX = std::max(box.maxX, p[0]);
            box.minY = std::min(box.minY, p[1]);
            box.maxY = std::max(box.maxY, p[1]);
        }
        const bool meets = box.minX <= text.maxX && text.minX <= box.maxX &&
                           box.minY <= text.maxY && text.minY <= box.maxY;
        if (inside || meets) {
            selected.push_back(f);
        }
    }
    return selected;
}

// The patch nearest to the eye, plus every other patch whose screen box does
// not overlap an earlier one; result-face numbers in ascending order.
std::vector<int> choosePatches(const MMeshT& a, const std::map<int, int>& faceMap,
                               const std::vector<trimesh::vec3>& centroids,
                               const trimesh::vec3& eye) {
    const int n = static_cast<int>(a.faces.size());
    int seed = 0;
    float best = 0.0f;
    for (int f = 0; f < n; ++f) {
        const float d = trimesh::len2(centroids[faceMap.at(f)] - eye);
        if (f == 0 || d < best) {
            best = d;
            seed = f;
        }
    }
    std::vector<int> patchOf(n, -1);
    std::vector<std::vector<int>> patches;
    const auto grow = [&](int start) {
        const int id = static_cast<int>(patches.size());
        auto& patch = patches.emplace_back();
        std::vector<int> stack{start};
        patchOf[start] = id;
        while (!stack.empty()) {
            const int f = stack.back();
            stack.pop_back();
            patch.push_back(f);
            for (int g : a.faces[f].neighbours) {
                if (g >= 0 && g < n && patchOf[g] < 0) {
                    patchOf[g] = id;
                    stack.push_back(g);
                }
            }
        }
    };
    if (n > 0) {
        grow(seed);
    }
    for (int f = 0; f < n; ++f) {
        if (patchOf[f] < 0) {
            grow(f);
        }
    }
    std::vector<Rect> rects(patches.size());
    for (std::size_t p = 0; p < patches.size(); ++p) {
        for (int f : patches[p]) {
            for (int v : a.faces[f].corners) {
                const trimesh::vec3& q = a.vertices[v].position;
                rects[p].minX = std::min(rects[p].minX, q[0]);
                rects[p].maxX = std::max(rects[p].maxX, q[0]);
                rects[p].minY = std::min(rects[p].minY, q[1]);
                rects[p].maxY = std::max(rects[p].maxY, q[1]);
            }
        }
    }
    std::vector<bool> marked(patches.size(), false);
    for (std::size_t p = 0; p < patches.size(); ++p) {
        if (marked[p]) {
            continue;
        }
        for (std::size_t q = p + 1; q < patches.size(); ++q) {
            if (rectsOverlap(rects[p], rects[q])) {
                marked[q] = true;
            }
        }
    }
    std::vector<int> chosen;
    for (std::size_t p = 0; p < patches.size(); ++p) {
        if (p == 0 || !marked[p]) {
            for (int f : patches[p]) {
                chosen.push_back(faceMap.at(f));
            }
        }
    }
    std::sort(chosen.begin(), chosen.end());
    return chosen;
}

// Back to model coordinates: the result still has the input's vertices.
void restoreModel(trimesh::TriMesh& result, const trimesh::TriMesh& input) {
    result.vertices = input.vertices;
    result.bbox = input.bbox;
}

// The editable mesh holds only the chosen surface: an edge with one face lies
// on that surface's border, where the model goes on with faces left out. Its
// vertices are rim vertices, whatever the region covers of the surface, so
// the extrusion leaves them in place for the faces beyond. Returns a flag per
// vertex of b, set on the border. An edge's other face is looked for among
// the face's neighbours, then in the face list of the edge's end, so the
// cost stays local to each face.
std::vector<char> markSurfaceBorder(MMeshT& b) {
    std::vector<char> border(b.vertices.size(), 0);
    for (const MMeshFace& f : b.faces) {
        if ((f.flags & MMeshT::kDeleted) != 0) {
            continue;
        }
        for (int k = 0; k < 3; ++k) {
            const int u = f.corners[k];
            const int v = f.corners[(k + 1) % 3];
            const auto holdsEdge = [&](int g) {
                const MMeshFace& other = b.faces[g];
                return (other.flags & MMeshT::kDeleted) == 0 &&
                       std::find(other.corners.begin(), other.corners.end(), u) !=
                           other.corners.end() &&
                       std::find(other.corners.begin(), other.corners.end(), v) !=
                           other.corners.end();
            };
            // A neighbour across the edge settles it in the face's own
            // record; only edges without one are counted at their end.
            if (std::any_of(f.neighbours.begin(), f.neighbours.end(), holdsEdge)) {
                continue;
            }
            int uses = 0;
            for (int g : b.vertices[u].adjacentFaces) {
                const MMeshFace& other = b.faces[g];
                if ((other.flags & MMeshT::kDeleted) == 0 &&
                    std::find(other.corners.begin(), other.corners.end(), v) !=
                        other.corners.end()) {
                    ++uses;
                }
            }
            if (uses == 1) {
                for (int w : {u, v}) {
                    b.vertices[w].flags |= MMeshT::kRimVertex;
                    border[std::size_t(w)] = 1;
                }
            }
        }
    }
    return border;
}

std::uint64_t edgeKey(int from, int to) {
    return (static_cast<std::uint64_t>(static_cast<std::uint32_t>(from)) << 32) |
           static_cast<std::uint32_t>(to);
}

// Whether p lies inside segment a-b, off it by at most 1/20 of its length: a
// point cut in device coordinates comes back a little off the model's edge,
// as depth is not linear there.
bool insideSegment(const trimesh::vec3& p, const trimesh::vec3& a, const trimesh::vec3& b) {
    const trimesh::vec3 ab = b - a;
    const float length2 = trimesh::len2(ab);
    if (length2 == 0.0f) {
        return false;
    }
    const float t = trimesh::dot(p - a, ab) / length2;
    if (t <= 0.0f || t >= 1.0f) {
        return false;
    }
    return trimesh::len2(a + t * ab - p) <= 2.5e-3f * length2;
}

// The cut put new vertices on edges of the chosen surface's border; the faces
// beyond it (not part of the cut) still span those edges whole. Each such face
// is split at the vertices on its open edge, so every edge has its partner.
// Vertices below originalVertices are the input's and never lie inside an edge.
// Both sides of such an edge, and every vertex along it, lie on the border
// (`onBorder`, by result vertex), so only edges between border vertices are
// counted: a handful beside the whole mesh.
void closeSurfaceBorder(trimesh::TriMesh& result, int originalVertices,
                        const std::vector<char>& onBorder) {
    const auto bordering = [&onBorder](int from, int to) {
        return onBorder[std::size_t(from)] != 0 && onBorder[std::size_t(to)] != 0;
    };
    std::unordered_map<std::uint64_t, int> uses;
    const auto count = [&](const trimesh::TriMesh::Face& f, int delta) {
        for (int k = 0; k < 3; ++k) {
            if (bordering(f[k], f[(k + 1) % 3])) {
                uses[edgeKey(f[k], f[(k + 1) % 3])] += delta;
            }
        }
    };
    std::vector<std::size_t> touching; // faces with an edge between border vertices
    for (std::size_t g = 0; g < result.faces.size(); ++g) {
        const trimesh::TriMesh::Face& f = result.faces[g];
        if (int(onBorder[std::size_t(f[0])]) + onBorder[std::size_t(f[1])] +
                onBorder[std::size_t(f[2])] >=
            2) {
            count(f, 1);
            touching.push_back(g);
        }
    }
    if (touching.empty()) {
        return;
    }
    const auto open = [&uses](int from, int to) {
        const auto back = uses.find(edgeKey(to, from));
        return back == uses.end() || back->second == 0;
    };
    // Open edges by their start, in face order.
    std::map<int, std::vector<int>> leaving;
    for (std::size_t g : touching) {
        const trimesh::TriMesh::Face& f = result.faces[g];
        for (int k = 0; k < 3; ++k) {
            if (bordering(f[k], f[(k + 1) % 3]) && open(f[k], f[(k + 1) % 3])) {
                leaving[f[k]].push_back(f[(k + 1) % 3]);
            }
        }
    }
    const std::size_t newVertices = result.vertices.size() - std::size_t(originalVertices);
    std::vector<int> chain;
    // The faces a split appends are looked at too: one may hold another
    // open edge of the face it came from.
    for (std::size_t i = 0; i < touching.size(); ++i) {
        const std::size_t g = touching[i];
        for (int k = 0; k < 3; ++k) {
            const trimesh::TriMesh::Face face = result.faces[g];
            const int p = face[k];
            const int q = face[(k + 1) % 3];
            const int r = face[(k + 2) % 3];
            if (p >= originalVertices || q >= originalVertices || !bordering(p, q) || !open(p, q)) {
                continue;
            }
            // The other side runs q -> x1 -> ... -> xm -> p over new vertices
            // lying on the edge.
            chain.clear();
            bool closed = false;
            int from = q;
            while (!closed && chain.size() < newVertices) {
                int next = -1;
                for (int to : leaving[from]) {
                    if (to == p && !chain.empty()) {
                        closed = true;
                        break;
                    }
                    if (to >= originalVertices &&
                        std::find(chain.begin(), chain.end(), to) == chain.end() &&
                        insideSegment(result.vertices[to], result.vertices[p],
                                      result.vertices[q])) {
                        next = to;
                        break;
                    }
                }
                if (closed || next < 0) {
                    break;
                }
                chain.push_back(next);
                from = next;
            }
            if (!closed) {
                continue;
            }
            // p, xm, ..., x1, q along the edge: a fan from r keeps the winding.
            count(face, -1);
            int previous = p;
            for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
                touching.push_back(result.faces.size());
                result.faces.emplace_back(previous, *it, r);
                count(result.faces.back(), 1);
                previous = *it;
            }
            result.faces[g] = trimesh::TriMesh::Face(previous, q, r);
            count(result.faces[g], 1);
            k = -1;
        }
    }
}

// The faces the outlines are cut into, in device coordinates and in the
// model's own, to put the cut's new vertices back onto the model exactly.
// Device depth has a few hundredths of a micrometre of resolution at best,
// so a vertex taken back through the inverse projection alone lands off its
// face's plane by more than a thin sliver is wide, and the sliver folds.
class SurfaceFaces {
public:
    SurfaceFaces(const MMeshT& b, const trimesh::TriMesh& model,
                 const std::map<int, int>& vertexMap) {
        std::vector<int> modelVertex(b.vertices.size(), -1);
        for (const auto& [resultVertex, own] : vertexMap) {
            modelVertex[std::size_t(own)] = resultVertex;
        }
        x0_ = y0_ = std::numeric_limits<double>::max();
        double x1 = -x0_;
        double y1 = -y0_;
        for (const MMeshFace& f : b.faces) {
            Face face;
            bool known = true;
            for (int k = 0; k < 3; ++k) {
                const trimesh::vec3& d = b.vertices[f.corners[k]].position;
                face.device[k] = trimesh::dvec2(d[0], d[1]);
                const int m = modelVertex[std::size_t(f.corners[k])];
                known = known && m >= 0;
                if (m >= 0) {
                    const trimesh::vec3& q = model.vertices[std::size_t(m)];
                    face.model[k] = Eigen::Vector3d(q[0], q[1], q[2]);
                }
                x0_ = std::min(x0_, face.device[k][0]);
                y0_ = std::min(y0_, face.device[k][1]);
                x1 = std::max(x1, face.device[k][0]);
                y1 = std::max(y1, face.device[k][1]);
            }
            if (known) {
                faces_.push_back(face);
            }
        }
        cells_ = std::clamp<int>(int(std::sqrt(double(faces_.size()))), 1, 1024);
        const double side = std::max(x1 - x0_, y1 - y0_);
        scale_ = side > 0.0 ? double(cells_) / side : 0.0;
        bins_.assign(std::size_t(cells_) * std::size_t(cells_), {});
        for (std::size_t i = 0; i < faces_.size(); ++i) {
            const Face& f = faces_[i];
            const auto [lx, hx] = std::minmax({f.device[0][0], f.device[1][0], f.device[2][0]});
            const auto [ly, hy] = std::minmax({f.device[0][1], f.device[1][1], f.device[2][1]});
            for (int j = cell(ly - y0_); j <= cell(hy - y0_); ++j) {
                for (int k = cell(lx - x0_); k <= cell(hx - x0_); ++k) {
                    bins_[std::size_t(j) * std::size_t(cells_) + std::size_t(k)].push_back(i);
                }
            }
        }
    }

    // Where the eye ray through device point (x, y) meets the plane of the
    // face holding it (the nearest face for a point a rounding outside all),
    // false when there is none or the face is seen edge-on.
    bool modelPoint(const trimesh::vec3& device, const Eigen::Matrix4d& back,
                    trimesh::vec3& out) const {
        const trimesh::dvec2 p(device[0], device[1]);
        const Face* best = nullptr;
        double bestInside = -std::numeric_limits<double>::infinity();
        for (std::size_t i : bins_[std::size_t(cell(p[1] - y0_)) * std::size_t(cells_) +
                                   std::size_t(cell(p[0] - x0_))]) {
            const Face& f = faces_[i];
            const double area = cross(f.device[0], f.device[1], f.device[2]);
            if (area == 0.0) {
                continue;
            }
            double inside = std::numeric_limits<double>::infinity();
            for (int k = 0; k < 3; ++k) {
                inside = std::min(inside, cross(f.device[k], f.device[(k + 1) % 3], p) / area);
            }
            if (inside > bestInside) {
                bestInside = inside;
                best = &f;
            }
        }
        if (best == nullptr) {
            return false;
        }
        const auto unproject = [&](double z) {
            const Eigen::Vector4d h = back * Eigen::Vector4d(p[0], p[1], z, 1.0);
            return Eigen::Vector3d(h[0] / h[3], h[1] / h[3], h[2] / h[3]);
        };
        const Eigen::Vector3d a = unproject(-1.0);
        const Eigen::Vector3d ray = unproject(1.0) - a;
        const Eigen::Vector3d normal =
            (best->model[1] - best->model[0]).cross(best->model[2] - best->model[0]);
        const double along = normal.dot(ray);
        if (!(std::abs(along) > 1e-12 * normal.norm() * ray.norm())) {
            return false;
        }
        const Eigen::Vector3d hit = a + (normal.dot(best->model[0] - a) / along) * ray;
        // The coordinate the plane depends on most follows from the other
        // two once they are rounded, so a point of an axis-aligned face
        // lies exactly in it.
        int axis = 0;
        for (int k = 1; k < 3; ++k) {
            if (std::abs(normal[k]) > std::abs(normal[axis])) {
                axis = k;
            }
        }
        Eigen::Vector3d rounded = hit;
        for (int k = 0; k < 3; ++k) {
            if (k != axis) {
                rounded[k] = double(float(hit[k]));
            }
        }
        double rest = normal.dot(best->model[0]);
        for (int k = 0; k < 3; ++k) {
            if (k != axis) {
                rest -= normal[k] * rounded[k];
            }
        }
        rounded[axis] = rest / normal[axis];
        out = trimesh::vec3(float(rounded[0]), float(rounded[1]), float(rounded[2]));
        return std::isfinite(out[0]) && std::isfinite(out[1]) && std::isfinite(out[2]);
    }

private:
    struct Face {
        std::array<trimesh::dvec2, 3> device;
        std::array<Eigen::Vector3d, 3> model;
    };

    static double cross(const trimesh::dvec2& a, const trimesh::dvec2& b, const trimesh::dvec2& c) {
        return (b[0] - a[0]) * (c[1] - a[1]) - (b[1] - a[1]) * (c[0] - a[0]);
    }

    int cell(double t) const {
        const double c = std::floor(t * scale_);
        return c < 0.0 ? 0 : c >= double(cells_) ? cells_ - 1 : static_cast<int>(c);
    }

    std::vector<Face> faces_;
    double x0_ = 0.0;
    double y0_ = 0.0;
    double scale_ = 0.0;
    int cells_ = 1;
    std::vector<std::vector<std::size_t>> bins_;
};

// Twice the area vector of the face (a, c, d) of b, in double from its float
// corners.
Eigen::Vector3d doubledArea(const MMeshT& b, int a, int c, int d) {
    const trimesh::vec3& p = b.vertices[a].position;
    const trimesh::vec3& q = b.vertices[c].position;
    const trimesh::vec3& r = b.vertices[d].position;
    const Eigen::Vector3d u(double(q[0]) - p[0], double(q[1]) - p[1], double(q[2]) - p[2]);
    const Eigen::Vector3d v(double(r[0]) - p[0], double(r[1]) - p[1], double(r[2]) - p[2]);
    return u.cross(v);
}

// Whether the face (a, c, d) of b turns towards the eye, as every face the
// outlines were cut into does.
bool facesEye(const MMeshT& b, int a, int c, int d, const Eigen::Vector3d& eye) {
    const trimesh::vec3& p = b.vertices[a].position;
    return doubledArea(b, a, c, d).dot(eye - Eigen::Vector3d(p[0], p[1], p[2])) > 0.0;
}

// The cut is triangulated in device coordinates, where a vertex on an almost
// straight run of an outline may lie a tenth of a micrometre off the line
// through its neighbours; rounded to model floats, it can land on or across
// that line, and the thin face folds onto the face beside it. Such a face
// (turned away from the eye, or of no area) is flipped with the face across
// one of its edges, the longest first, when both new faces turn towards the
// eye and lie in that face's plane; no vertex moves. Faces first to last - 1
// are looked at (those of the cut). Returns the folds left.
int unfoldSlivers(MMeshT& b, std::size_t first, std::size_t last, const trimesh::vec3& eyeFloat) {
    const Eigen::Vector3d eye(eyeFloat[0], eyeFloat[1], eyeFloat[2]);
    int left = 0;
    for (std::size_t t = first; t < last; ++t) {
        if ((b.faces[t].flags & MMeshT::kDeleted) != 0) {
            continue;
        }
        const std::array<int, 3> c = b.faces[t].corners;
        if (facesEye(b, c[0], c[1], c[2], eye)) {
            continue;
        }
        std::array<int, 3> order{0, 1, 2};
        const auto length2 = [&](int k) {
            return trimesh::len2(b.vertices[c[(k + 1) % 3]].position - b.vertices[c[k]].position);
        };
        std::stable_sort(order.begin(), order.end(),
                         [&](int x, int y) { return length2(x) > length2(y); });
        bool flipped = false;
        for (int k : order) {
            const int from = c[k];
            const int to = c[(k + 1) % 3];
            const int apex = c[(k + 2) % 3];
            int across = -1;
            for (int g : b.vertices[from].adjacentFaces) {
                const MMeshFace& other = b.faces[g];
                if (g != int(t) && (other.flags & MMeshT::kDeleted) == 0 &&
                    std::find(other.corners.begin(), other.corners.end(), to) !=
                        other.corners.end()) {
                    across = g;
                    break;
                }
            }
            if (across < 0) {
                continue;
            }
            const std::array<int, 3> o = b.faces[across].corners;
            const int j = int(std::find(o.begin(), o.end(), to) - o.begin());
            if (o[(j + 1) % 3] != from) {
                continue; // the neighbour runs the edge the same way
            }
            const int far = o[(j + 2) % 3];
            const auto& ring = b.vertices[apex].neighbours;
            if (far == apex || std::find(ring.begin(), ring.end(), far) != ring.end()) {
                continue; // the new edge is there already
            }
            const Eigen::Vector3d plane = doubledArea(b, o[0], o[1], o[2]);
            // In the neighbour's plane: the new faces' normals within about
            // a degree of its own.
            const auto inPlane = [&plane](const Eigen::Vector3d& n) {
                return n.dot(plane) > 0.9998 * n.norm() * plane.norm();
            };
            if (!facesEye(b, apex, from, far, eye) || !facesEye(b, far, to, apex, eye) ||
                !inPlane(doubledArea(b, apex, from, far)) ||
                !inPlane(doubledArea(b, far, to, apex))) {
                continue;
            }
            b.deleteFace(int(t));
            b.deleteFace(across);
            const std::lock_guard<std::mutex> lock(meshAppendMutex());
            b.appendFace(apex, from, far);
            b.appendFace(far, to, apex);
            flipped = true;
            break;
        }
        left += flipped ? 0 : 1;
    }
    return left;
}

} // namespace

trimesh::TriMesh* letterOnMesh(const trimesh::TriMesh* mesh, const SimpleCamera& camera,
                               const LetterParam& param, const LetterOutlines& outlines,
                               bool& success, LetterDebugger* /*debugger*/,
                               wqglobal::Tracer* tracer) {
    auto* result = new trimesh::TriMesh(mesh != nullptr ? *mesh : trimesh::TriMesh());
    success = false;
    if (result->faces.empty() || outlines.empty()) {
        return result;
    }
    const std::lock_guard<std::recursive_mutex> state(letterStateMutex());
    report(tracer, 0.0f);
    result->buildVertexFaceMap();
    result->buildVertexNeighbors();
    report(tracer, 0.0f);

    CameraWork work = workFromCamera(camera);
    if (letterRequestRepeats(work, *result)) {
        report(tracer, 1.0f);
        return result;
    }
    scrivo::KVLog& log = scrivo::KVLog::Instance();
    log.debug("[Letter] camera center {}, {}, {}", camera.center[0], camera.center[1],
              camera.center[2]);
    log.debug("[Letter] camera pos {}, {}, {}", camera.pos[0], camera.pos[1], camera.pos[2]);
    log.debug("[Letter] camera up {}, {}, {}", camera.up[0], camera.up[1], camera.up[2]);
    log.debug("[Letter] camera n {},camera f {},camera fov {},camera aspect {}", camera.n, camera.f,
              camera.fov, camera.aspect);
    std::vector<trimesh::vec3> centroids(result->faces.size());
    for (std::size_t f = 0; f < result->faces.size(); ++f) {
        const trimesh::TriMesh::Face& face = result->faces[f];
        centroids[f] =
            (result->vertices[face[0]] + result->vertices[face[1]] + result->vertices[face[2]]) /
            3.0f;
    }
    report(tracer, 0.0f);
    computeFrame(work);
    Eigen::Matrix4f view;
    Eigen::Matrix4f projection;
    cameraMatrices(work, view, projection);
    report(tracer, 0.0f);

    const OutlineGroups groups = planarGroups(outlines);
    report(tracer, 0.0f);
    projectMesh(result, view, projection);
    report(tracer, 0.0f);

    std::vector<int> faceList = preselectFaces(*result, groups);
    report(tracer, 0.35f);
    if (faceList.empty()) {
        restoreModel(*result, *mesh);
        return result;
    }
    std::map<int, int> vertexMap;
    std::map<int, int> faceMap;
    {
        const MMeshT a(result, faceList, vertexMap, faceMap);
        report(tracer, 0.37f);
        faceList = choosePatches(a, faceMap, centroids, work.eye);
    }
    report(tracer, 0.42f);
    vertexMap.clear();
    faceMap.clear();
    MMeshT b(result, faceList, vertexMap, faceMap);
    b.vvEnabled = true;
    b.vfEnabled = true;
    b.ffEnabled = true;
    report(tracer, 0.45f);

    std::vector<int> candidates(b.faces.size());
    for (std::size_t i = 0; i < candidates.size(); ++i) {
        candidates[i] = static_cast<int>(i);
    }
    std::vector<Polyline2D> polylines;
    for (const auto& group : groups) {
        polylines.insert(polylines.end(), group.begin(), group.end());
    }
    // Room for what the cut and the extrusion append, so that records stay
    // in place instead of being moved as a long text outgrows the editable
    // mesh's own reserve. On a surface of few faces under the text (where
    // long texts go) the cut adds a vertex per outline point and about two
    // faces, the extrusion a copy of each rim vertex and two side faces per
    // rim edge: at most 2.01 vertices and 4.02 faces per point over the
    // sample texts. The room is kept that tight because a block above 32 MB
    // is always mapped afresh from the system and its every page faulted in
    // again; crossings of a finer surface grow the arrays as usual.
    std::size_t outlinePoints = 0;
    for (const Polyline2D& line : polylines) {
        outlinePoints += line.size();
    }
    b.vertices.reserve(std::max(b.vertices.capacity(),
                                b.vertices.size() + 2 * outlinePoints + outlinePoints / 16));
    b.faces.reserve(
        std::max(b.faces.capacity(), b.faces.size() + 4 * outlinePoints + outlinePoints / 8));
    const SurfaceFaces surface(b, *mesh, vertexMap);
    const std::size_t firstCut = b.vertices.size();
    std::vector<std::vector<std::int32_t>>& flags = embeddedPointFlags();
    if (flags.empty()) {
        for (const Polyline2D& line : polylines) {
            flags.emplace_back(line.size(), 0);
        }
    }
    const std::size_t builtFaces = b.faces.size();
    embedPolylines(b, polylines, candidates, true);
    const std::size_t cutFaces = b.faces.size();
    report(tracer, 0.85f);
    candidates.resize(b.faces.size());
    for (std::size_t i = 0; i < candidates.size(); ++i) {
        candidates[i] = static_cast<int>(i);
    }
    std::vector<int> letterFaces;
    b.innerFaces(groups, candidates, letterFaces, true);
    report(tracer, 0.90f);
    std::vector<trimesh::vec3> cutDevice;
    for (std::size_t v = firstCut; v < b.vertices.size(); ++v) {
        cutDevice.push_back(b.vertices[v].position);
    }
    unprojectEditableMesh(b, view, projection);
    // Vertices the cut did not create go back exactly, not through a round
    // trip that would move the whole model by rounding; the cut's own go onto
    // the plane of the face they were cut into.
    for (const auto& [resultVertex, own] : vertexMap) {
        b.vertices[own].position = mesh->vertices[resultVertex];
    }
    const Eigen::Matrix4d back = (projection.cast<double>() * view.cast<double>()).inverse();
    for (std::size_t v = firstCut; v < b.vertices.size(); ++v) {
        trimesh::vec3 onModel;
        if (surface.modelPoint(cutDevice[v - firstCut], back, onModel)) {
            b.vertices[v].position = onModel;
        }
    }
    restoreModel(*result, *mesh);
    report(tracer, 0.95f);
    const std::vector<char> border = markSurfaceBorder(b);
    // Border flags by result vertex: the input's own through the map as it
    // stands, the cut's follow in order, as the write-back appends them.
    std::vector<char> onBorder(mesh->vertices.size(), 0);
    for (const auto& [resultVertex, own] : vertexMap) {
        onBorder[std::size_t(resultVertex)] = border[std::size_t(own)];
    }
    onBorder.insert(onBorder.end(), border.begin() + std::ptrdiff_t(vertexMap.size()),
                    border.end());
    b.extrudeRegion(letterFaces, param.concave, param.depth);
    const int folds = unfoldSlivers(b, builtFaces, cutFaces, work.eye);
    if (folds > 0) {
        scrivo::KVLog::Instance().warn("[Letter] {} thin faces of the cut stay folded", folds);
    }
    b.writeBack(result, vertexMap, faceMap);
    onBorder.resize(result->vertices.size(), 0);
    closeSurfaceBorder(*result, static_cast<int>(mesh->vertices.size()), onBorder);
    success = true;
    report(tracer, 1.0f);
    return result;
}

} // namespace facetweave
