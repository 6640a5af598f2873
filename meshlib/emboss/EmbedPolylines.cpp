// Cutting planar polylines into the faces of an editable mesh: every
// candidate face is overlaid with the pieces of the segments crossing it,
// the planar graph of its border and those pieces is split into regions, and
// each region is triangulated. Which side of a line a point lies on is
// decided exactly, so neighbouring faces always agree on where a segment
// crosses their shared edge, and a point on an edge or a vertex splits that
// edge or meets that vertex instead of being moved.
#include "facetweave/EmbedPolylines.h"

#include <Eigen/LU>
#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <map>
#include <numeric>
#include <span>
#include <tuple>
#include <unordered_map>
#include <utility>

#include "facetweave/DelaunayFlips.h"
#include "facetweave/EarClipping.h"
#include "facetweave/ExactOrient.h"
#include "scrivo/KVLog.h"

namespace facetweave {

namespace {

using Point = trimesh::dvec2;

Point planar(const trimesh::vec3& p) {
    return Point(double(p[0]), double(p[1]));
}

Point planar(const trimesh::vec2& p) {
    return Point(double(p[0]), double(p[1]));
}

// A line through two exact points; an edge lying on it runs from a to b
// (forward) or back.
struct Carrier {
    Point a;
    Point b;
};

struct DirectedCarrier {
    Carrier line;
    bool forward = true;
};

// A segment of a polyline, from point `point` to the next one.
struct Segment {
    int line = 0;
    int point = 0;
    int endPoint = 0;
    Point p;
    Point q;
    bool endActive = true; // the end point is placed by this call too
};

// A candidate face with its corners counter-clockwise in x-y.
struct OverlayFace {
    int face = -1;
    bool reversed = false; // the face itself runs clockwise in x-y
    std::array<int, 3> corner{};
    std::array<int, 3> edge{}; // edge k runs corner k -> corner k + 1
};

struct EdgePoint {
    double t; // along the edge from its lower vertex number
    int vertex;
};

struct MeshEdge {
    int lo = -1;
    int hi = -1;
    std::vector<EdgePoint> points;
    std::vector<int> faces; // the candidate faces it borders
};

// A segment's piece inside one face, between two vertices, on the segment's
// carrier; u0 < u1 along it.
struct Chord {
    int from = -1;
    int to = -1;
    double u0 = 0.0;
    double u1 = 1.0;
    int segment = -1;
};

// Where a segment meets a face: a vertex at parameter u along the segment,
// with the face edges it lies on (bit k: edge k).
struct Meeting {
    double u = 0.0;
    int vertex = -1;
    int edges = 0;
    int pendingPoint = -1; // an inner polyline point whose vertex is made on use: 0 p, 1 q
};

// A place in x-y within one face or on one edge: (number, x, y) with the
// floats as rounded, hashed for the tables of vertices already placed.
using PlaceKey = std::tuple<int, float, float>;

struct PlaceKeyHash {
    std::size_t operator()(const PlaceKey& k) const {
        // + 0.0f: -0 and +0 are one place, as they compare equal.
        const std::uint64_t x = std::bit_cast<std::uint32_t>(std::get<1>(k) + 0.0f);
        const std::uint64_t y = std::bit_cast<std::uint32_t>(std::get<2>(k) + 0.0f);
        std::uint64_t h =
            (x << 32 | y) ^ (std::uint64_t(std::uint32_t(std::get<0>(k))) * 0x9E3779B97F4A7C15ull);
        h ^= h >> 29;
        h *= 0xBF58476D1CE4E5B9ull;
        h ^= h >> 32;
        return std::size_t(h);
    }
};

// Vertices by place, in one open-addressed array probed linearly: a long
// text puts a hundred thousand points into one face, and a node per entry
// made every look-up a trip to memory. Looked up, never walked.
class PlaceTable {
public:
    void reserve(std::size_t count) {
        if (2 * count > slots_.size()) {
            rehash(2 * count);
        }
    }

    // The vertex at the place, -1 when there is none.
    int find(const PlaceKey& key) const {
        if (slots_.empty()) {
            return -1;
        }
        for (std::size_t i = PlaceKeyHash{}(key)&mask_;; i = (i + 1) & mask_) {
            const Slot& slot = slots_[i];
            if (slot.vertex < 0 || slot.key == key) {
                return slot.vertex;
            }
        }
    }

    // Adds the vertex unless the place has one already.
    void emplace(const PlaceKey& key, int vertex) {
        if (2 * (size_ + 1) > slots_.size()) {
            rehash(std::max<std::size_t>(64, 2 * slots_.size()));
        }
        for (std::size_t i = PlaceKeyHash{}(key)&mask_;; i = (i + 1) & mask_) {
            Slot& slot = slots_[i];
            if (slot.vertex < 0) {
                slot = {key, vertex};
                ++size_;
                return;
            }
            if (slot.key == key) {
                return;
            }
        }
    }

private:
    struct Slot {
        PlaceKey key{};
        int vertex = -1;
    };

    void rehash(std::size_t atLeast) {
        std::vector<Slot> old(std::bit_ceil(atLeast));
        old.swap(slots_);
        mask_ = slots_.size() - 1;
        size_ = 0;
        for (const Slot& slot : old) {
            if (slot.vertex >= 0) {
                emplace(slot.key, slot.vertex);
            }
        }
    }

    std::vector<Slot> slots_;
    std::size_t mask_ = 0;
    std::size_t size_ = 0;
};

std::uint64_t pairKey(int a, int b) {
    return (static_cast<std::uint64_t>(static_cast<std::uint32_t>(a)) << 32) |
           static_cast<std::uint32_t>(b);
}

double segmentParameter(const Point& p, const Point& q, const Point& x) {
    const double dx = q[0] - p[0];
    const double dy = q[1] - p[1];
    const double length2 = dx * dx + dy * dy;
    return length2 > 0.0 ? ((x[0] - p[0]) * dx + (x[1] - p[1]) * dy) / length2 : 0.0;
}

// Parameter along a -> b where the line p -> q crosses it.
double crossingParameter(const Point& a, const Point& b, const Point& p, const Point& q) {
    const double da = (q[0] - p[0]) * (a[1] - p[1]) - (q[1] - p[1]) * (a[0] - p[0]);
    const double db = (q[0] - p[0]) * (b[1] - p[1]) - (q[1] - p[1]) * (b[0] - p[0]);
    const double t = da / (da - db);
    return std::clamp(t, 0.0, 1.0);
}

// Uniform grid of the candidate faces' boxes in x-y.
class FaceGrid {
public:
    FaceGrid(const MMeshT& mesh, const std::vector<OverlayFace>& faces) {
        minX_ = minY_ = std::numeric_limits<double>::max();
        double maxX = -minX_;
        double maxY = -minY_;
        for (const OverlayFace& f : faces) {
            for (int c : f.corner) {
                const Point p = planar(mesh.vertices[c].position);
                minX_ = std::min(minX_, p[0]);
                minY_ = std::min(minY_, p[1]);
                maxX = std::max(maxX, p[0]);
                maxY = std::max(maxY, p[1]);
            }
        }
        cells_ = std::clamp<int>(static_cast<int>(std::sqrt(double(faces.size()))), 1, 1024);
        const double side = std::max(maxX - minX_, maxY - minY_);
        scale_ = side > 0.0 ? double(cells_) / side : 0.0;
        bins_.assign(std::size_t(cells_) * std::size_t(cells_), {});
        for (std::size_t i = 0; i < faces.size(); ++i) {
            double x0 = std::numeric_limits<double>::max(), y0 = x0, x1 = -x0, y1 = -x0;
            for (int c : faces[i].corner) {
                const Point p = planar(mesh.vertices[c].position);
                x0 = std::min(x0, p[0]);
                y0 = std::min(y0, p[1]);
                x1 = std::max(x1, p[0]);
                y1 = std::max(y1, p[1]);
            }
            for (int j = cell(y0 - minY_); j <= cell(y1 - minY_); ++j) {
                for (int k = cell(x0 - minX_); k <= cell(x1 - minX_); ++k) {
                    bins_[std::size_t(j) * std::size_t(cells_) + std::size_t(k)].push_back(
                        static_cast<int>(i));
                }
            }
        }
        stamp_.assign(faces.size(), 0);
    }

    // Faces whose cells meet the box, each once, in candidate order.
    void query(double x0, double y0, double x1, double y1, std::vector<int>& out) {
        out.clear();
        ++round_;
        for (int j = cell(y0 - minY_); j <= cell(y1 - minY_); ++j) {
            for (int k = cell(x0 - minX_); k <= cell(x1 - minX_); ++k) {
                for (int f : bins_[std::size_t(j) * std::size_t(cells_) + std::size_t(k)]) {
                    if (stamp_[f] != round_) {
                        stamp_[f] = round_;
                        out.push_back(f);
                    }
                }
            }
        }
        std::sort(out.begin(), out.end());
    }

private:
    int cell(double t) const {
        const double c = std::floor(t * scale_);
        return c < 0.0 ? 0 : c >= double(cells_) ? cells_ - 1 : static_cast<int>(c);
    }

    double minX_ = 0.0;
    double minY_ = 0.0;
    double scale_ = 0.0;
    int cells_ = 1;
    std::vector<std::vector<int>> bins_;
    std::vector<std::uint32_t> stamp_;
    std::uint32_t round_ = 0;
};

// Where p lies against the counter-clockwise triangle a, b, c: -1 outside,
// else the bits of the edges it lies on (0 strictly inside).
int placeInTriangle(const Point& a, const Point& b, const Point& c, const Point& p) {
    const int s0 = orientSign(a, b, p);
    const int s1 = orientSign(b, c, p);
    const int s2 = orientSign(c, a, p);
    if (s0 < 0 || s1 < 0 || s2 < 0) {
        return -1;
    }
    return (s0 == 0 ? 1 : 0) | (s1 == 0 ? 2 : 0) | (s2 == 0 ? 4 : 0);
}

// The corner shared by the two edges of a two-bit edge mask.
int cornerOfEdges(int edges) {
    return edges == 5 ? 0 : edges == 3 ? 1 : 2;
}

class Overlay {
public:
    Overlay(MMeshT& mesh, std::vector<Polyline2D>& polylines, bool closed)
        : mesh_(mesh), polylines_(polylines), closed_(closed) {}

    void run(const std::vector<int>& candidates) {
        std::vector<std::vector<std::int32_t>>& flags = embeddedPointFlags();
        collectFaces(candidates);
        collectSegments(flags);
        if (faces_.empty()) {
            return;
        }
        // Room for a vertex at each segment's start and as many crossings
        // besides the faces' corners: a long text then fills the table
        // without rehashing every node again and again as it grows.
        placed_.reserve(3 * faces_.size() + 2 * segments_.size());
        FaceGrid grid(mesh_, faces_);
        std::vector<int> near;
        for (std::size_t pl = 0; pl < polylines_.size(); ++pl) {
            for (std::size_t r = 0; r < polylines_[pl].size(); ++r) {
                if (!active_[pl][r]) {
                    continue;
                }
                const Point p = planar(polylines_[pl][r]);
                grid.query(p[0], p[1], p[0], p[1], near);
                for (int f : near) {
                    if (placeIn(f, p) >= 0) {
                        flags[pl][r] = 1;
                        break;
                    }
                }
            }
        }
        for (std::size_t s = 0; s < segments_.size(); ++s) {
            const Segment& seg = segments_[s];
            grid.query(std::min(seg.p[0], seg.q[0]), std::min(seg.p[1], seg.q[1]),
                       std::max(seg.p[0], seg.q[0]), std::max(seg.p[1], seg.q[1]), near);
            for (int f : near) {
                cutSegment(static_cast<int>(s), f);
            }
        }
        for (std::size_t f = 0; f < faces_.size(); ++f) {
            rebuild(static_cast<int>(f));
        }
    }

private:
    const Point position(int v) const { return planar(mesh_.vertices[v].position); }

    int placeIn(int f, const Point& p) const {
        const OverlayFace& face = faces_[f];
        return placeInTriangle(position(face.corner[0]), position(face.corner[1]),
                               position(face.corner[2]), p);
    }

    void collectFaces(const std::vector<int>& candidates) {
        std::vector<char> seen(mesh_.faces.size(), 0);
        std::unordered_map<std::uint64_t, int> edgeIds;
        for (int f : candidates) {
            if (f < 0 || f >= static_cast<int>(mesh_.faces.size()) || seen[f] ||
                (mesh_.faces[f].flags & MMeshT::kDeleted) != 0) {
                continue;
            }
            seen[f] = 1;
            const std::array<int, 3>& c = mesh_.faces[f].corners;
            const int turn = orientSign(position(c[0]), position(c[1]), position(c[2]));
            if (turn == 0) {
                // Seen edge-on: no point lies inside it, and its edges keep
                // their vertices; its neighbours' cuts reach it only along
                // an edge, which the faces' own walls do not follow.
                continue;
            }
            OverlayFace face;
            face.face = f;
            face.reversed = turn < 0;
            face.corner = face.reversed ? std::array<int, 3>{c[0], c[2], c[1]} : c;
            for (int k = 0; k < 3; ++k) {
                const int a = face.corner[k];
                const int b = face.corner[(k + 1) % 3];
                const std::uint64_t key = pairKey(std::min(a, b), std::max(a, b));
                const auto [it, added] = edgeIds.emplace(key, static_cast<int>(edges_.size()));
                if (added) {
                    MeshEdge& e = edges_.emplace_back();
                    e.lo = std::min(a, b);
                    e.hi = std::max(a, b);
                }
                face.edge[k] = it->second;
                edges_[std::size_t(it->second)].faces.push_back(static_cast<int>(faces_.size()));
            }
            for (int c : face.corner) {
                const trimesh::vec3& q = mesh_.vertices[c].position;
                placed_.emplace(std::make_tuple(static_cast<int>(faces_.size()), q[0], q[1]), c);
            }
            faces_.push_back(face);
        }
        chords_.assign(faces_.size(), {});
    }

    void collectSegments(std::vector<std::vector<std::int32_t>>& flags) {
        active_.assign(polylines_.size(), {});
        for (std::size_t pl = 0; pl < polylines_.size(); ++pl) {
            const Polyline2D& line = polylines_[pl];
            active_[pl].resize(line.size());
            for (std::size_t r = 0; r < line.size(); ++r) {
                active_[pl][r] = flags[pl][r] == 0 ? 1 : 0;
            }
        }
        for (std::size_t pl = 0; pl < polylines_.size(); ++pl) {
            const Polyline2D& line = polylines_[pl];
            const std::size_t n = line.size();
            for (std::size_t r = 0; r < n; ++r) {
                if (!active_[pl][r] || (!closed_ && r + 1 == n)) {
                    continue;
                }
                const std::size_t e = (r + 1) % n;
                if (line[r] == line[e]) {
                    continue;
                }
                segments_.push_back({static_cast<int>(pl), static_cast<int>(r), static_cast<int>(e),
                                     planar(line[r]), planar(line[e]), active_[pl][e] != 0});
            }
        }
    }

    int appendVertex(const trimesh::vec3& position, int tag) {
        const std::lock_guard<std::mutex> lock(meshAppendMutex());
        mesh_.appendVertex(position);
        const int v = static_cast<int>(mesh_.vertices.size()) - 1;
        mesh_.vertices[v].pointTag = tag;
        return v;
    }

    // The vertex on mesh edge e at t (from its lower vertex), one per place
    // the edge is split.
    int edgeVertex(int e, double t, const Point& at, int tag) {
        MeshEdge& edge = edges_[e];
        const trimesh::vec3& a = mesh_.vertices[edge.lo].position;
        const trimesh::vec3& b = mesh_.vertices[edge.hi].position;
        const trimesh::vec3 p(static_cast<float>(at[0]), static_cast<float>(at[1]),
                              float(double(a[2]) + t * (double(b[2]) - double(a[2]))));
        const auto key = std::make_tuple(e, p[0], p[1]);
        const int known = edgeSplits_.find(key);
        if (known >= 0) {
            return known;
        }
        if ((p[0] == a[0] && p[1] == a[1]) || (p[0] == b[0] && p[1] == b[1])) {
            return (p[0] == a[0] && p[1] == a[1]) ? edge.lo : edge.hi;
        }
        // A crossing rounded onto a point already placed in one of the
        // edge's faces is that point: two vertices in one place would make
        // a face of no area.
        int v = -1;
        for (int f : edge.faces) {
            v = placed_.find(std::make_tuple(f, p[0], p[1]));
            if (v >= 0) {
                break;
            }
        }
        if (v < 0) {
            v = appendVertex(p, tag);
        }
        edge.points.push_back({t, v});
        edgeSplits_.emplace(key, v);
        for (int f : edge.faces) {
            placed_.emplace(std::make_tuple(f, p[0], p[1]), v);
        }
        return v;
    }

    // The vertex at p inside face f, its height on the face's plane.
    int innerVertex(int f, const Point& p, int tag) { return placedVertex(f, p, tag); }

    float heightIn(int f, const Point& p) const {
        const OverlayFace& face = faces_[f];
        const trimesh::vec3& p0 = mesh_.vertices[face.corner[0]].position;
        const trimesh::vec3& p1 = mesh_.vertices[face.corner[1]].position;
        const trimesh::vec3& p2 = mesh_.vertices[face.corner[2]].position;
        Eigen::Matrix2d m;
        m << double(p1[0]) - p0[0], double(p2[0]) - p0[0], double(p1[1]) - p0[1],
            double(p2[1]) - p0[1];
        const Eigen::Vector2d st = m.fullPivLu().solve(Eigen::Vector2d(p[0] - p0[0], p[1] - p0[1]));
        return float(double(p0[2]) + st[0] * (double(p1[2]) - p0[2]) +
                     st[1] * (double(p2[2]) - p0[2]));
    }

    // The meeting of segment s with face f at one of its ends.
    bool endMeeting(int s, int f, bool atEnd, Meeting& out) {
        const Segment& seg = segments_[s];
        const Point& p = atEnd ? seg.q : seg.p;
        const int place = placeIn(f, p);
        if (place < 0) {
            return false;
        }
        const OverlayFace& face = faces_[f];
        out = Meeting{};
        out.u = atEnd ? 1.0 : 0.0;
        out.edges = place;
        const int tag = (atEnd ? seg.endPoint : seg.point) + 1;
        if (place == 0) {
            out.pendingPoint = atEnd ? 1 : 0;
        } else if (place == 1 || place == 2 || place == 4) {
            const int k = place == 1 ? 0 : place == 2 ? 1 : 2;
            const MeshEdge& e = edges_[face.edge[k]];
            out.vertex = edgeVertex(face.edge[k],
                                    segmentParameter(position(e.lo), position(e.hi), p), p, tag);
        } else {
            out.vertex = face.corner[cornerOfEdges(place)];
        }
        return true;
    }

    // The proper crossing of segment s with edge k of face f, shared with
    // the face across it.
    bool edgeMeeting(int s, int f, int k, Meeting& out) {
        const Segment& seg = segments_[s];
        const OverlayFace& face = faces_[f];
        const Point a = position(face.corner[k]);
        const Point b = position(face.corner[(k + 1) % 3]);
        const int sa = orientSign(seg.p, seg.q, a);
        const int sb = orientSign(seg.p, seg.q, b);
        if (sa * sb >= 0) {
            return false;
        }
        const int sp = orientSign(a, b, seg.p);
        const int sq = orientSign(a, b, seg.q);
        if (sp * sq >= 0) {
            return false;
        }
        const int e = face.edge[k];
        const std::uint64_t key = pairKey(e, s);
        auto known = crossings_.find(key);
        if (known == crossings_.end()) {
            const MeshEdge& edge = edges_[e];
            const Point lo = position(edge.lo);
            const Point hi = position(edge.hi);
            const double t = crossingParameter(lo, hi, seg.p, seg.q);
            const Point at(lo[0] + t * (hi[0] - lo[0]), lo[1] + t * (hi[1] - lo[1]));
            known = crossings_.emplace(key, edgeVertex(e, t, at, seg.point)).first;
        }
        out.vertex = known->second;
        out.u = crossingParameter(seg.p, seg.q, a, b);
        out.edges = 1 << k;
        return true;
    }

    void cutSegment(int s, int f) {
        const Segment& seg = segments_[s];
        const OverlayFace& face = faces_[f];
        std::array<Meeting, 8> meetings{};
        int count = 0;
        Meeting m;
        if (endMeeting(s, f, false, m)) {
            meetings[count++] = m;
        }
        if (seg.endActive && endMeeting(s, f, true, m)) {
            meetings[count++] = m;
        }
        for (int k = 0; k < 3; ++k) {
            const Point c = position(face.corner[k]);
            if (orientSign(seg.p, seg.q, c) == 0) {
                const double u = segmentParameter(seg.p, seg.q, c);
                const bool between =
                    (c[0] - seg.p[0]) * (seg.q[0] - c[0]) + (c[1] - seg.p[1]) * (seg.q[1] - c[1]) >
                    0.0;
                if (between) {
                    meetings[count++] = {u, face.corner[k], (1 << k) | (1 << ((k + 2) % 3)), -1};
                }
            }
            Meeting x;
            if (edgeMeeting(s, f, k, x)) {
                meetings[count++] = x;
            }
        }
        if (count < 2) {
            return;
        }
        const auto first =
            std::min_element(meetings.begin(), meetings.begin() + count,
                             [](const Meeting& a, const Meeting& b) { return a.u < b.u; });
        const auto last =
            std::max_element(meetings.begin(), meetings.begin() + count,
                             [](const Meeting& a, const Meeting& b) { return a.u < b.u; });
        if (first == last || (first->edges & last->edges) != 0) {
            return; // a single touch, or a run along one edge
        }
        Meeting from = *first;
        Meeting to = *last;
        for (Meeting* end : {&from, &to}) {
            if (end->pendingPoint >= 0) {
                const bool atEnd = end->pendingPoint == 1;
                end->vertex =
                    innerVertex(f, atEnd ? seg.q : seg.p, (atEnd ? seg.endPoint : seg.point) + 1);
            }
        }
        if (from.vertex == to.vertex) {
            return;
        }
        chords_[f].push_back({from.vertex, to.vertex, from.u, to.u, s});
    }

    void rebuild(int f);
    std::vector<int> borderRing(int f) const;
    bool splitChords(int f, std::vector<std::pair<int, int>>& pieces,
                     std::vector<DirectedCarrier>& carriers);
    int crossVertex(int f, const Point& at, int tag);
    int placedVertex(int f, const Point& p, int tag);
    void replaceFace(int f, const std::vector<RingTriangle>& triangles);
    bool closeBorderOnly(int f);

    MMeshT& mesh_;
    std::vector<Polyline2D>& polylines_;
    bool closed_;
    std::vector<OverlayFace> faces_;
    std::vector<MeshEdge> edges_;
    std::vector<Segment> segments_;
    std::vector<std::vector<char>> active_;
    std::vector<std::vector<Chord>> chords_;
    std::unordered_map<std::uint64_t, int> crossings_;
    // The vertex splitting each edge at a place, by edge and x-y.
    PlaceTable edgeSplits_;
    // Every vertex lying in or on a candidate face, by face and x-y.
    PlaceTable placed_;
    // A face's own number for each mesh vertex it uses, -1 elsewhere.
    std::vector<int> localOf_;

public:
    int failedFaces = 0;
};

// Directions round a vertex of a face's planar graph, counter-clockwise from
// the +x axis, decided exactly on the carriers of the edges.
bool upperHalf(const DirectedCarrier& d) {
    const double dy = d.forward ? d.line.b[1] - d.line.a[1] : d.line.a[1] - d.line.b[1];
    const double dx = d.forward ? d.line.b[0] - d.line.a[0] : d.line.a[0] - d.line.b[0];
    return dy > 0.0 || (dy == 0.0 && dx > 0.0);
}

// -1, 0, +1: d1 before, along, after d2 counter-clockwise.
int compareAround(const DirectedCarrier& d1, const DirectedCarrier& d2) {
    const bool u1 = upperHalf(d1);
    const bool u2 = upperHalf(d2);
    if (u1 != u2) {
        return u1 ? -1 : 1;
    }
    const int turn = crossSign(d1.line.a, d1.line.b, d2.line.a, d2.line.b) * (d1.forward ? 1 : -1) *
                     (d2.forward ? 1 : -1);
    return turn > 0 ? -1 : turn < 0 ? 1 : 0;
}

int findRoot(std::vector<int>& parent, int v) {
    while (parent[v] != v) {
        parent[v] = parent[parent[v]];
        v = parent[v];
    }
    return v;
}

// The planar graph of one face: its border ring and the pieces of polylines
// inside it, split into regions that are triangulated with their holes.
class FaceGraph {
public:
    FaceGraph(const std::vector<Point>& positions, std::size_t ringSize)
        : positions_(positions), ringSize_(ringSize) {}

    void addEdge(int a, int b, const Carrier& line) { edges_.push_back({a, b, line}); }

    // Regions as rings of local vertices (counter-clockwise) with their
    // holes (clockwise); false when the graph is not a plane subdivision.
    bool regions(std::vector<std::vector<int>>& outer,
                 std::vector<std::vector<std::vector<int>>>& holes) {
        const int n = static_cast<int>(positions_.size());
        buildAround();
        for (int v = 0; v < n; ++v) {
            const std::span<Step> list = around(v);
            std::sort(list.begin(), list.end(), [this](const Step& x, const Step& y) {
                return compareAround(direction(x), direction(y)) < 0;
            });
            for (std::size_t i = 0; i + 1 < list.size(); ++i) {
                if (compareAround(direction(list[i]), direction(list[i + 1])) == 0) {
                    return false; // two edges along one line out of a vertex
                }
            }
        }
        const std::vector<std::size_t>& first = first_;
        std::vector<int> cycleOf(first.back(), -1);
        std::vector<std::vector<int>> cycles;
        for (int v = 0; v < n; ++v) {
            for (std::size_t i = 0; i < around(v).size(); ++i) {
                if (cycleOf[first[v] + i] >= 0) {
                    continue;
                }
                const int id = static_cast<int>(cycles.size());
                std::vector<int>& cycle = cycles.emplace_back();
                int a = v;
                std::size_t slot = i;
                while (cycleOf[first[a] + slot] < 0) {
                    cycleOf[first[a] + slot] = id;
                    cycle.push_back(a);
                    const int b = around(a)[slot].to;
                    const std::span<const Step> list = around(b);
                    std::size_t back = 0;
                    while (back < list.size() && list[back].to != a) {
                        ++back;
                    }
                    if (back == list.size()) {
                        return false;
                    }
                    slot = (back + list.size() - 1) % list.size();
                    a = b;
                }
                if (a != v || slot != i) {
                    return false;
                }
            }
        }
        // The border ring runs counter-clockwise: the walk back along its
        // first edge is the face's outside.
        std::size_t exteriorStep = first[1];
        for (std::size_t i = 0; i < around(1).size(); ++i) {
            if (around(1)[i].to == 0) {
                exteriorStep = first[1] + i;
            }
        }
        const int exterior = cycleOf[exteriorStep];
        std::vector<int> parent(static_cast<std::size_t>(n));
        std::iota(parent.begin(), parent.end(), 0);
        for (int v = 0; v < n; ++v) {
            for (const Step& s : around(v)) {
                parent[findRoot(parent, v)] = findRoot(parent, s.to);
            }
        }
        std::vector<double> area(cycles.size(), 0.0);
        for (std::size_t c = 0; c < cycles.size(); ++c) {
            const Point& o = positions_[cycles[c][0]];
            for (std::size_t k = 0; k < cycles[c].size(); ++k) {
                const Point& p = positions_[cycles[c][k]];
                const Point& q = positions_[cycles[c][(k + 1) % cycles[c].size()]];
                area[c] += (p[0] - o[0]) * (q[1] - o[1]) - (q[0] - o[0]) * (p[1] - o[1]);
            }
        }
        // Each piece of the graph has one outer cycle: the face's outside for
        // the piece holding the border, the cycle of least area for a piece
        // floating inside.
        const int borderRoot = findRoot(parent, 0);
        std::map<int, int> outerOf;
        for (std::size_t c = 0; c < cycles.size(); ++c) {
            const int root = findRoot(parent, cycles[c][0]);
            if (root == borderRoot) {
                continue;
            }
            const auto it = outerOf.find(root);
            if (it == outerOf.end() || area[c] < area[it->second]) {
                outerOf[root] = static_cast<int>(c);
            }
        }
        outerOf[borderRoot] = exterior;
        std::vector<int> regionOf(cycles.size(), -1);
        std::vector<char> isOuter(cycles.size(), 0);
        for (const auto& entry : outerOf) {
            isOuter[entry.second] = 1;
        }
        for (std::size_t c = 0; c < cycles.size(); ++c) {
            if (!isOuter[c]) {
                regionOf[c] = static_cast<int>(outer.size());
                outer.push_back(std::move(cycles[c])); // inner cycles are not read again
            }
        }
        holes.assign(outer.size(), {});
        // Floating pieces, leftmost first: a ray west from a piece's
        // leftmost vertex meets first the region holding it, or a piece
        // lying in the same region and already placed.
        std::vector<std::pair<int, int>> floating; // leftmost vertex, outer cycle
        for (const auto& [root, cycle] : outerOf) {
            if (root == borderRoot) {
                continue;
            }
            int left = cycles[cycle][0];
            for (int v : cycles[cycle]) {
                const Point& p = positions_[v];
                const Point& l = positions_[left];
                if (p[0] < l[0] || (p[0] == l[0] && p[1] < l[1])) {
                    left = v;
                }
            }
            floating.emplace_back(left, cycle);
        }
        std::sort(floating.begin(), floating.end(), [&](const auto& x, const auto& y) {
            const Point& p = positions_[x.first];
            const Point& q = positions_[y.first];
            return p[0] != q[0] ? p[0] < q[0] : p[1] < q[1];
        });
        buildRayIndex(parent);
        for (const auto& [left, cycle] : floating) {
            const std::size_t step = westHit(positions_[left], findRoot(parent, left));
            if (step == kNoStep) {
                return false;
            }
            // The region east of the hit edge; a piece's outer cycle stands
            // for the region already found to hold it.
            const int cycleHit = cycleOf[step];
            const int hit = cycleHit == exterior ? -1 : regionOf[cycleHit];
            if (hit < 0) {
                return false;
            }
            regionOf[cycle] = hit;
            holes[hit].push_back(std::move(cycles[cycle]));
        }
        return true;
    }

private:
    // A step names its edge instead of copying the edge's carrier: a face
    // under a long text has hundreds of thousands.
    struct Step {
        int to;
        int edge;
        bool forward; // along the edge's carrier
    };
    static constexpr std::size_t kNoStep = std::numeric_limits<std::size_t>::max();

    struct RowEdge {
        Point lower;
        Point upper;
        int root; // of the piece holding the edge
        std::size_t step;
    };

    // Edges by the rows of y they span, for the westward rays: each row's
    // downward steps in one run, with their ends and the piece they belong
    // to. A row of a face under a long text crosses every character on its
    // line, and a ray reading the steps through the graph would jump to a
    // new place in memory at each.
    void buildRayIndex(std::vector<int>& parent) {
        double y0 = std::numeric_limits<double>::max();
        double y1 = -y0;
        for (const Point& p : positions_) {
            y0 = std::min(y0, p[1]);
            y1 = std::max(y1, p[1]);
        }
        rows_ = std::clamp<int>(static_cast<int>(positions_.size() / 4), 1, 4096);
        rowY0_ = y0;
        rowScale_ = y1 > y0 ? double(rows_) / (y1 - y0) : 0.0;
        // Each edge once, by its downward step (the region east of it lies
        // on that step's left); counted into rows first, then filled in
        // step order.
        const auto eachDownward = [this](const auto& visit) {
            std::size_t step = 0;
            for (std::size_t v = 0; v + 1 < first_.size(); ++v) {
                for (const Step& s : around(int(v))) {
                    const Point& a = positions_[v];
                    const Point& b = positions_[s.to];
                    if (a[1] > b[1]) {
                        visit(int(v), a, b, step);
                    }
                    ++step;
                }
            }
        };
        rowStart_.assign(static_cast<std::size_t>(rows_) + 1, 0);
        eachDownward([this](int, const Point& a, const Point& b, std::size_t) {
            for (int r = row(b[1]); r <= row(a[1]); ++r) {
                ++rowStart_[static_cast<std::size_t>(r) + 1];
            }
        });
        for (std::size_t r = 0; r < static_cast<std::size_t>(rows_); ++r) {
            rowStart_[r + 1] += rowStart_[r];
        }
        rowEdges_.resize(rowStart_.back());
        std::vector<std::size_t> fill(rowStart_.begin(), rowStart_.end() - 1);
        eachDownward([&](int v, const Point& a, const Point& b, std::size_t step) {
            const RowEdge edge{b, a, findRoot(parent, v), step};
            for (int r = row(b[1]); r <= row(a[1]); ++r) {
                rowEdges_[fill[static_cast<std::size_t>(r)]++] = edge;
            }
        });
    }

    int row(double y) const {
        const double r = std::floor((y - rowY0_) * rowScale_);
        return r < 0.0 ? 0 : r >= double(rows_) ? rows_ - 1 : static_cast<int>(r);
    }

    // The downward step of the nearest edge west of p on its row of y that
    // does not belong to p's own piece.
    std::size_t westHit(const Point& p, int root) const {
        std::size_t best = kNoStep;
        double bestX = -std::numeric_limits<double>::infinity();
        const std::size_t r = static_cast<std::size_t>(row(p[1]));
        for (std::size_t k = rowStart_[r]; k < rowStart_[r + 1]; ++k) {
            const RowEdge& e = rowEdges_[k];
            const Point& a = e.upper;
            const Point& b = e.lower;
            // Upper end open: a ray through a vertex meets one of its edges.
            if (!(b[1] <= p[1] && p[1] < a[1]) || e.root == root) {
                continue;
            }
            const double x = b[0] + (p[1] - b[1]) * (a[0] - b[0]) / (a[1] - b[1]);
            if (x < p[0] && x > bestX) {
                bestX = x;
                best = e.step;
            }
        }
        return best;
    }

    struct AddedEdge {
        int from;
        int to;
        Carrier line;
    };

    // The steps out of each vertex in one array, a vertex's own in the order
    // its edges were added: a face under a long text would otherwise hold a
    // heap block per vertex.
    void buildAround() {
        first_.assign(positions_.size() + 1, 0);
        for (const AddedEdge& e : edges_) {
            ++first_[std::size_t(e.from) + 1];
            ++first_[std::size_t(e.to) + 1];
        }
        for (std::size_t v = 0; v < positions_.size(); ++v) {
            first_[v + 1] += first_[v];
        }
        steps_.resize(first_.back());
        std::vector<std::size_t> fill(first_.begin(), first_.end() - 1);
        for (std::size_t i = 0; i < edges_.size(); ++i) {
            const AddedEdge& e = edges_[i];
            steps_[fill[std::size_t(e.from)]++] = {e.to, static_cast<int>(i), true};
            steps_[fill[std::size_t(e.to)]++] = {e.from, static_cast<int>(i), false};
        }
    }

    DirectedCarrier direction(const Step& s) const {
        return {edges_[std::size_t(s.edge)].line, s.forward};
    }

    std::span<Step> around(int v) {
        return {steps_.data() + first_[std::size_t(v)], steps_.data() + first_[std::size_t(v) + 1]};
    }

    std::span<const Step> around(int v) const {
        return {steps_.data() + first_[std::size_t(v)], steps_.data() + first_[std::size_t(v) + 1]};
    }

    const std::vector<Point>& positions_;
    std::size_t ringSize_;
    std::vector<AddedEdge> edges_;
    std::vector<std::size_t> first_;
    std::vector<Step> steps_;
    int rows_ = 1;
    double rowY0_ = 0.0;
    double rowScale_ = 0.0;
    std::vector<std::size_t> rowStart_;
    std::vector<RowEdge> rowEdges_;
};

// Edges tying each vertex with one edge (a loose end; the first ringSize
// vertices form the border ring and have two) to the nearest vertex it sees
// past every other edge and vertex.
std::vector<std::array<int, 2>> looseEndTies(const std::vector<Point>& positions,
                                             std::size_t ringSize,
                                             std::vector<std::array<int, 2>> edges) {
    const int n = static_cast<int>(positions.size());
    std::vector<std::vector<int>> next(static_cast<std::size_t>(n));
    for (const auto& [a, b] : edges) {
        next[std::size_t(a)].push_back(b);
        next[std::size_t(b)].push_back(a);
    }
    for (int k = 0; k < static_cast<int>(ringSize); ++k) {
        edges.push_back({k, (k + 1) % static_cast<int>(ringSize)});
    }
    const auto sees = [&](int d, int w) {
        const Point& p = positions[std::size_t(d)];
        const Point& q = positions[std::size_t(w)];
        for (int x = 0; x < n; ++x) {
            if (x == d || x == w || orientSign(p, q, positions[std::size_t(x)]) != 0) {
                continue;
            }
            const Point& r = positions[std::size_t(x)];
            if ((r[0] - p[0]) * (q[0] - r[0]) + (r[1] - p[1]) * (q[1] - r[1]) > 0.0) {
                return false; // a vertex on the way
            }
        }
        for (const auto& [a, b] : edges) {
            if (a == d || b == d || a == w || b == w) {
                continue;
            }
            const Point& u = positions[std::size_t(a)];
            const Point& v = positions[std::size_t(b)];
            if (orientSign(p, q, u) * orientSign(p, q, v) < 0 &&
                orientSign(u, v, p) * orientSign(u, v, q) < 0) {
                return false;
            }
        }
        return true;
    };
    std::vector<std::array<int, 2>> ties;
    for (int d = static_cast<int>(ringSize); d < n; ++d) {
        if (next[std::size_t(d)].size() != 1) {
            continue;
        }
        std::vector<int> order;
        for (int w = 0; w < n; ++w) {
            if (w != d && w != next[std::size_t(d)][0]) {
                order.push_back(w);
            }
        }
        const Point& p = positions[std::size_t(d)];
        const auto distance2 = [&](int w) {
            const Point& q = positions[std::size_t(w)];
            return (q[0] - p[0]) * (q[0] - p[0]) + (q[1] - p[1]) * (q[1] - p[1]);
        };
        std::stable_sort(order.begin(), order.end(),
                         [&](int a, int b) { return distance2(a) < distance2(b); });
        for (int w : order) {
            if (sees(d, w)) {
                ties.push_back({d, w});
                edges.push_back({d, w});
                next[std::size_t(d)].push_back(w);
                next[std::size_t(w)].push_back(d);
                break;
            }
        }
    }
    return ties;
}

std::vector<int> Overlay::borderRing(int f) const {
    const OverlayFace& face = faces_[f];
    std::vector<int> ring;
    for (int k = 0; k < 3; ++k) {
        ring.push_back(face.corner[k]);
        std::vector<EdgePoint> along = edges_[face.edge[k]].points;
        const bool ascending = face.corner[k] == edges_[face.edge[k]].lo;
        std::sort(along.begin(), along.end(), [ascending](const EdgePoint& a, const EdgePoint& b) {
            return ascending ? a.t < b.t : a.t > b.t;
        });
        for (const EdgePoint& p : along) {
            ring.push_back(p.vertex);
        }
    }
    return ring;
}

int Overlay::crossVertex(int f, const Point& at, int tag) {
    return placedVertex(f, at, tag);
}

// The one vertex of face f at p once rounded (a corner, a vertex on its
// edges or one placed inside before), made when there is none.
int Overlay::placedVertex(int f, const Point& p, int tag) {
    const trimesh::vec3 at(static_cast<float>(p[0]), static_cast<float>(p[1]), heightIn(f, p));
    const auto key = std::make_tuple(f, at[0], at[1]);
    const int known = placed_.find(key);
    if (known >= 0) {
        return known;
    }
    const int v = appendVertex(at, tag);
    placed_.emplace(key, v);
    return v;
}

// The chords of face f cut where they cross or touch each other, as pieces
// between vertices with the carrier each lies on.
bool Overlay::splitChords(int f, std::vector<std::pair<int, int>>& pieces,
                          std::vector<DirectedCarrier>& carriers) {
    const std::vector<Chord>& chords = chords_[f];
    // Every place a chord is cut, (chord, parameter, vertex), in one list:
    // a face under a long text would otherwise hold a heap block per chord.
    std::vector<std::tuple<std::size_t, double, int>> cuts;
    const std::size_t count = chords.size();
    // Each chord's box (low x, low y, high x, high y), read once from its
    // ends' records: the pairs below would read them again and again.
    std::vector<std::array<double, 4>> boxes(count);
    for (std::size_t c = 0; c < count; ++c) {
        const Point a = position(chords[c].from);
        const Point b = position(chords[c].to);
        boxes[c] = {std::min(a[0], b[0]), std::min(a[1], b[1]), std::max(a[0], b[0]),
                    std::max(a[1], b[1])};
    }
    const auto box = [&boxes](std::size_t c, int axis, bool high) {
        return boxes[c][std::size_t(axis + (high ? 2 : 0))];
    };
    // The chords on a grid of their boxes: a pair is compared only where its
    // boxes meet, so a face under many lines of text costs no more per chord
    // than a face under a few.
    double x0 = std::numeric_limits<double>::max();
    double y0 = x0;
    double x1 = -x0;
    double y1 = -x0;
    for (std::size_t c = 0; c < count; ++c) {
        x0 = std::min(x0, box(c, 0, false));
        y0 = std::min(y0, box(c, 1, false));
        x1 = std::max(x1, box(c, 0, true));
        y1 = std::max(y1, box(c, 1, true));
    }
    const int cells = std::clamp<int>(static_cast<int>(std::sqrt(double(count))), 1, 1024);
    const double scaleX = x1 > x0 ? double(cells) / (x1 - x0) : 0.0;
    const double scaleY = y1 > y0 ? double(cells) / (y1 - y0) : 0.0;
    const auto cellOf = [cells](double t, double scale) {
        const double c = std::floor(t * scale);
        return c < 0.0 ? 0 : c >= double(cells) ? cells - 1 : static_cast<int>(c);
    };
    // The cells' chords in one array, each cell's in chord order: counted
    // first, then filled.
    const auto eachCell = [&](std::size_t c, const auto& visit) {
        for (int r = cellOf(box(c, 1, false) - y0, scaleY);
             r <= cellOf(box(c, 1, true) - y0, scaleY); ++r) {
            for (int k = cellOf(box(c, 0, false) - x0, scaleX);
                 k <= cellOf(box(c, 0, true) - x0, scaleX); ++k) {
                visit(std::size_t(r) * std::size_t(cells) + std::size_t(k));
            }
        }
    };
    std::vector<std::size_t> binStart(std::size_t(cells) * std::size_t(cells) + 1, 0);
    for (std::size_t c = 0; c < count; ++c) {
        eachCell(c, [&binStart](std::size_t bin) { ++binStart[bin + 1]; });
    }
    for (std::size_t bin = 0; bin + 1 < binStart.size(); ++bin) {
        binStart[bin + 1] += binStart[bin];
    }
    std::vector<std::uint32_t> binned(binStart.back());
    {
        std::vector<std::size_t> fill(binStart.begin(), binStart.end() - 1);
        for (std::size_t c = 0; c < count; ++c) {
            eachCell(c, [&](std::size_t bin) { binned[fill[bin]++] = std::uint32_t(c); });
        }
    }
    std::vector<std::size_t> seenBy(count, count);
    const auto inside = [](const Chord& c, double u) { return c.u0 < u && u < c.u1; };
    for (std::size_t i = 0; i < count; ++i) {
        const Chord& ci = chords[i];
        const Segment& si = segments_[ci.segment];
        eachCell(i, [&](std::size_t bin) {
            for (std::size_t b = binStart[bin]; b < binStart[bin + 1]; ++b) {
                const std::size_t j = binned[b];
                if (j <= i || seenBy[j] == i) {
                    continue;
                }
                seenBy[j] = i;
                if (box(j, 0, false) > box(i, 0, true) || box(i, 0, false) > box(j, 0, true) ||
                    box(j, 1, false) > box(i, 1, true) || box(i, 1, false) > box(j, 1, true)) {
                    continue;
                }
                const Chord& cj = chords[j];
                const Segment& sj = segments_[cj.segment];
                const int o1 = orientSign(si.p, si.q, sj.p);
                const int o2 = orientSign(si.p, si.q, sj.q);
                const int o3 = orientSign(sj.p, sj.q, si.p);
                const int o4 = orientSign(sj.p, sj.q, si.q);
                if (o1 == 0 && o2 == 0) {
                    // One line: each is cut where the other ends inside it.
                    for (const auto& [c, other, s] :
                         {std::tuple{i, j, &si}, std::tuple{j, i, &sj}}) {
                        for (int v : {chords[other].from, chords[other].to}) {
                            const double u = segmentParameter(s->p, s->q, position(v));
                            if (inside(chords[c], u)) {
                                cuts.emplace_back(c, u, v);
                            }
                        }
                    }
                    continue;
                }
                if (o1 * o2 < 0 && o3 * o4 < 0) {
                    const double ui = crossingParameter(si.p, si.q, sj.p, sj.q);
                    const double uj = crossingParameter(sj.p, sj.q, si.p, si.q);
                    if (inside(ci, ui) && inside(cj, uj)) {
                        const Point at(si.p[0] + ui * (si.q[0] - si.p[0]),
                                       si.p[1] + ui * (si.q[1] - si.p[1]));
                        const int v = crossVertex(f, at, si.point);
                        cuts.emplace_back(i, ui, v);
                        cuts.emplace_back(j, uj, v);
                    }
                    continue;
                }
                // A polyline point lying on the other segment cuts it there.
                const auto touch = [&](std::size_t c, const Segment& s, const Chord& other,
                                       int sideFrom, int sideTo) {
                    if (sideFrom == 0 && other.u0 == 0.0) {
                        const double u = segmentParameter(s.p, s.q, position(other.from));
                        if (inside(chords[c], u)) {
                            cuts.emplace_back(c, u, other.from);
                        }
                    }
                    if (sideTo == 0 && other.u1 == 1.0) {
                        const double u = segmentParameter(s.p, s.q, position(other.to));
                        if (inside(chords[c], u)) {
                            cuts.emplace_back(c, u, other.to);
                        }
                    }
                };
                touch(i, si, cj, o1, o2);
                touch(j, sj, ci, o3, o4);
            }
        });
    }
    for (std::size_t c = 0; c < count; ++c) {
        cuts.emplace_back(c, chords[c].u0, chords[c].from);
        cuts.emplace_back(c, chords[c].u1, chords[c].to);
    }
    // By chord, then along it: counted into a run per chord, each run (a
    // few cuts) sorted on its own instead of the whole list at once.
    {
        std::vector<std::size_t> runStart(count + 1, 0);
        for (const auto& cut : cuts) {
            ++runStart[std::get<0>(cut) + 1];
        }
        for (std::size_t c = 0; c < count; ++c) {
            runStart[c + 1] += runStart[c];
        }
        std::vector<std::tuple<std::size_t, double, int>> byChord(cuts.size());
        std::vector<std::size_t> fill(runStart.begin(), runStart.end() - 1);
        for (const auto& cut : cuts) {
            byChord[fill[std::get<0>(cut)]++] = cut;
        }
        for (std::size_t c = 0; c < count; ++c) {
            std::sort(byChord.begin() + std::ptrdiff_t(runStart[c]),
                      byChord.begin() + std::ptrdiff_t(runStart[c + 1]));
        }
        cuts = std::move(byChord);
    }
    // Pieces between neighbouring cuts of a chord, chord by chord; a piece
    // two chords share is kept where it first comes.
    std::vector<std::pair<std::uint64_t, std::size_t>> candidates;
    for (std::size_t k = 0; k + 1 < cuts.size(); ++k) {
        const int a = std::get<2>(cuts[k]);
        const int b = std::get<2>(cuts[k + 1]);
        if (std::get<0>(cuts[k]) == std::get<0>(cuts[k + 1]) && a != b) {
            candidates.emplace_back(pairKey(std::min(a, b), std::max(a, b)), k);
        }
    }
    std::vector<std::pair<std::uint64_t, std::size_t>> firsts = candidates;
    std::sort(firsts.begin(), firsts.end());
    std::vector<char> keep(cuts.size(), 0);
    for (std::size_t i = 0; i < firsts.size(); ++i) {
        if (i == 0 || firsts[i].first != firsts[i - 1].first) {
            keep[firsts[i].second] = 1;
        }
    }
    for (const auto& [key, k] : candidates) {
        if (keep[k] != 0) {
            const Segment& s = segments_[chords[std::get<0>(cuts[k])].segment];
            pieces.emplace_back(std::get<2>(cuts[k]), std::get<2>(cuts[k + 1]));
            carriers.push_back({{s.p, s.q}, true});
        }
    }
    return true;
}

void Overlay::replaceFace(int f, const std::vector<RingTriangle>& triangles) {
    const OverlayFace& face = faces_[f];
    mesh_.deleteFace(face.face);
    const std::lock_guard<std::mutex> lock(meshAppendMutex());
    for (const RingTriangle& t : triangles) {
        // Triangles come counter-clockwise; the face keeps its own turn.
        if (face.reversed) {
            mesh_.appendFace(t[0], t[2], t[1]);
        } else {
            mesh_.appendFace(t[0], t[1], t[2]);
        }
    }
}

// The face split only at the vertices on its edges: the neighbours' cuts
// stay joined to it, whatever became of the cut inside.
bool Overlay::closeBorderOnly(int f) {
    const std::vector<int> ring = borderRing(f);
    if (ring.size() == 3) {
        return true;
    }
    std::vector<Point> points;
    std::vector<int> local;
    for (int v : ring) {
        local.push_back(static_cast<int>(points.size()));
        points.push_back(position(v));
    }
    std::vector<RingTriangle> triangles = earClipRing(points, local, false);
    if (triangles.size() + 2 != ring.size()) {
        return false;
    }
    std::vector<std::uint64_t> fixedEdges;
    for (std::size_t i = 0; i < ring.size(); ++i) {
        fixedEdges.push_back(undirectedEdgeKey(int(i), int((i + 1) % ring.size())));
    }
    std::sort(fixedEdges.begin(), fixedEdges.end());
    delaunayFlips(points, triangles, fixedEdges);
    for (RingTriangle& t : triangles) {
        t = {ring[t[0]], ring[t[1]], ring[t[2]]};
    }
    replaceFace(f, triangles);
    return true;
}

void Overlay::rebuild(int f) {
    const OverlayFace& face = faces_[f];
    if ((mesh_.faces[face.face].flags & MMeshT::kDeleted) != 0) {
        return;
    }
    const std::vector<int> ring = borderRing(f);
    if (chords_[f].empty() && ring.size() == 3) {
        return;
    }
    std::vector<std::pair<int, int>> pieces;
    std::vector<DirectedCarrier> carriers;
    splitChords(f, pieces, carriers);
    // Local numbers: the ring first, in its order. The table by mesh vertex
    // is kept from face to face and cleared where this face set it: a face
    // under a long text costs no heap block per vertex.
    std::vector<int> global;
    std::vector<Point> positions;
    localOf_.resize(mesh_.vertices.size(), -1);
    const auto number = [&](int v) {
        int& slot = localOf_[std::size_t(v)];
        if (slot < 0) {
            slot = static_cast<int>(global.size());
            global.push_back(v);
            positions.push_back(position(v));
        }
        return slot;
    };
    for (int v : ring) {
        number(v);
    }
    std::vector<std::array<int, 2>> localPieces;
    for (const auto& [a, b] : pieces) {
        localPieces.push_back({number(a), number(b)});
    }
    for (int v : global) {
        localOf_[std::size_t(v)] = -1;
    }
    if (localPieces.empty()) {
        if (!closeBorderOnly(f)) {
            ++failedFaces;
        }
        return;
    }
    FaceGraph graph(positions, ring.size());
    std::map<std::pair<int, int>, int> ringEdges;
    for (std::size_t i = 0; i < ring.size(); ++i) {
        const int a = static_cast<int>(i);
        const int b = static_cast<int>((i + 1) % ring.size());
        ringEdges[{std::min(a, b), std::max(a, b)}] = 1;
    }
    // The border's pieces lie on the face's edges.
    {
        int k = -1;
        for (std::size_t i = 0; i < ring.size(); ++i) {
            if (ring[i] == face.corner[0] || ring[i] == face.corner[1] ||
                ring[i] == face.corner[2]) {
                ++k;
            }
            const Carrier line{position(face.corner[k]), position(face.corner[(k + 1) % 3])};
            graph.addEdge(static_cast<int>(i), static_cast<int>((i + 1) % ring.size()), line);
        }
    }
    std::vector<std::array<int, 2>> inner;
    for (std::size_t p = 0; p < localPieces.size(); ++p) {
        const int a = localPieces[p][0];
        const int b = localPieces[p][1];
        if (ringEdges.count({std::min(a, b), std::max(a, b)}) != 0) {
            continue; // already an edge of the border
        }
        graph.addEdge(a, b, carriers[p].line);
        inner.push_back({a, b});
    }
    // A polyline ending loose inside the face (an open one, or one whose
    // next points were placed before) is tied to a vertex it sees, so that
    // every region has a proper border to triangulate.
    std::vector<std::uint64_t> fixedEdges;
    for (const auto& [a, b] : ringEdges) {
        fixedEdges.push_back(undirectedEdgeKey(a.first, a.second));
    }
    for (const auto& [a, b] : inner) {
        fixedEdges.push_back(undirectedEdgeKey(a, b));
    }
    for (const auto& [d, w] : looseEndTies(positions, ring.size(), inner)) {
        graph.addEdge(d, w, Carrier{positions[std::size_t(d)], positions[std::size_t(w)]});
        fixedEdges.push_back(undirectedEdgeKey(d, w));
    }
    std::sort(fixedEdges.begin(), fixedEdges.end());
    std::vector<std::vector<int>> outer;
    std::vector<std::vector<std::vector<int>>> holes;
    std::vector<RingTriangle> triangles;
    bool ok = graph.regions(outer, holes);
    for (std::size_t r = 0; ok && r < outer.size(); ++r) {
        std::size_t corners = outer[r].size();
        for (const std::vector<int>& h : holes[r]) {
            corners += h.size();
        }
        std::vector<RingTriangle> part;
        ok = earClipWithHoles(positions, outer[r], holes[r], part) &&
             part.size() + 2 == corners + 2 * holes[r].size();
        triangles.insert(triangles.end(), part.begin(), part.end());
    }
    if (!ok) {
        ++failedFaces;
        closeBorderOnly(f);
        return;
    }
    delaunayFlips(positions, triangles, fixedEdges);
    // Faces go in by their lowest local vertex (counted, stable): vertices
    // are numbered along the outlines, so faces side by side on the model
    // lie side by side in the mesh's records, and the passes after the cut
    // stay within the cache instead of jumping between lines of text as the
    // sweep's order does.
    std::vector<std::size_t> start(positions.size() + 1, 0);
    for (const RingTriangle& t : triangles) {
        ++start[std::size_t(std::min({t[0], t[1], t[2]})) + 1];
    }
    for (std::size_t v = 0; v < positions.size(); ++v) {
        start[v + 1] += start[v];
    }
    std::vector<RingTriangle> ordered(triangles.size());
    for (const RingTriangle& t : triangles) {
        ordered[start[std::size_t(std::min({t[0], t[1], t[2]}))]++] = {global[t[0]], global[t[1]],
                                                                       global[t[2]]};
    }
    replaceFace(f, ordered);
}

} // namespace

std::vector<std::vector<std::int32_t>>& embeddedPointFlags() {
    static std::vector<std::vector<std::int32_t>> table;
    return table;
}

std::recursive_mutex& letterStateMutex() {
    static std::recursive_mutex m;
    return m;
}

std::mutex& meshAppendMutex() {
    static std::mutex m;
    return m;
}

bool embedPolylines(MMeshT& mesh, std::vector<Polyline2D>& polylines,
                    const std::vector<int>& candidateFaces, bool closed) {
    const std::lock_guard<std::recursive_mutex> state(letterStateMutex());
    // A NaN or huge point cannot be placed, and the segments into it would be
    // cut into faces they never cross.
    for (std::size_t pl = 0; pl < polylines.size(); ++pl) {
        for (std::size_t r = 0; r < polylines[pl].size(); ++r) {
            const trimesh::vec2& p = polylines[pl][r];
            if (!(std::abs(p[0]) <= kMaxPolylineCoordinate) ||
                !(std::abs(p[1]) <= kMaxPolylineCoordinate)) {
                scrivo::KVLog::Instance().warn(
                    "embedPolylines: point {} of polyline {} is not finite or beyond {}; nothing "
                    "is cut",
                    r, pl, kMaxPolylineCoordinate);
                return false;
            }
        }
    }
    std::vector<std::vector<std::int32_t>>& flags = embeddedPointFlags();
    if (flags.size() < polylines.size()) {
        flags.resize(polylines.size());
    }
    for (std::size_t pl = 0; pl < polylines.size(); ++pl) {
        if (flags[pl].size() < polylines[pl].size()) {
            flags[pl].resize(polylines[pl].size(), 0);
        }
    }
    Overlay overlay(mesh, polylines, closed);
    overlay.run(candidateFaces);
    if (overlay.failedFaces > 0) {
        scrivo::KVLog::Instance().warn(
            "embedPolylines: {} faces could not follow the polylines crossing them; they were "
            "split at their edges only",
            overlay.failedFaces);
    }
    return true;
}

} // namespace facetweave
