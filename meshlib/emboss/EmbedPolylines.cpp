// Cutting planar polylines into the faces of an editable mesh.
#include "facetweave/EmbedPolylines.h"

#include <Eigen/LU>
#include <algorithm>
#include <array>
#include <cmath>
#include <utility>

#include "scrivo/KVLog.h"

namespace facetweave {

namespace {

using CutRecord = std::array<std::int32_t, 4>; // edge position or -1, vertex, point, polyline

// Face marks of one embedding, above the bits the editable mesh keeps for
// itself (deleted, construction, incomplete, counters, visit).
constexpr std::uint32_t kCrossed = 1u << 16;
constexpr std::uint32_t kUnresolved = 1u << 17;
constexpr std::uint32_t kHoldsStart = 1u << 18;
constexpr std::uint32_t kCorner = 8u;
constexpr std::uint32_t kLabelShift = 16u;
constexpr std::uint32_t kLowHalf = 0xFFFFu;
constexpr int kMaxNudges = 64;
constexpr int kMaxDepth = 16;

struct EdgeSplit {
    int lo;
    int hi;
    int vertex;
};

float cross2(const trimesh::vec3& a, const trimesh::vec3& b, const trimesh::vec2& p) {
    return (b[0] - a[0]) * (p[1] - a[1]) - (b[1] - a[1]) * (p[0] - a[0]);
}

int appendTaggedVertex(MMeshT& mesh, const trimesh::vec3& position, int tag) {
    const std::lock_guard<std::mutex> lock(meshAppendMutex());
    mesh.appendVertex(position);
    const int v = static_cast<int>(mesh.vertices.size()) - 1;
    mesh.vertices[v].userData.push_back(tag);
    return v;
}

void appendLockedFace(MMeshT& mesh, int a, int b, int c) {
    const std::lock_guard<std::mutex> lock(meshAppendMutex());
    mesh.appendFace(a, b, c);
}

bool liveFace(const MMeshT& mesh, int f) {
    return f >= 0 && f < static_cast<int>(mesh.faces.size()) &&
           (mesh.faces[f].flags & MMeshT::kDeleted) == 0;
}

// Whether p lies on the line of an edge of a live candidate face: the point
// test cannot decide which side such a point is on.
bool onSomeEdgeLine(const MMeshT& mesh, const std::vector<int>& candidates,
                    const trimesh::vec2& p) {
    for (int f : candidates) {
        if (!liveFace(mesh, f)) {
            continue;
        }
        const MMeshFace& face = mesh.faces[f];
        for (int k = 0; k < 3; ++k) {
            if (cross2(mesh.vertices[face.vertexAt(k)].position,
                       mesh.vertices[face.vertexAfter(k)].position, p) == 0.0f) {
                return true;
            }
        }
    }
    return false;
}

// Moves point r of line towards its predecessor until no candidate edge line
// holds it; false when that takes more than kMaxNudges moves.
bool nudgeOffEdges(const MMeshT& mesh, const std::vector<int>& candidates, Polyline2D& line,
                   std::size_t r) {
    const std::size_t n = line.size();
    const trimesh::vec2 pred = line[(r + n - 1) % n];
    for (int nudges = 0; onSomeEdgeLine(mesh, candidates, line[r]); ++nudges) {
        if (nudges == kMaxNudges) {
            return false;
        }
        line[r] = line[r] + 0.01f * (pred - line[r]);
    }
    return true;
}

// Places point r of polyline pl and cuts its segment into the candidates.
void placePoint(MMeshT& mesh, std::vector<Polyline2D>& polylines, int pl, int r,
                const std::vector<int>& candidates, bool closed,
                std::vector<std::vector<std::int32_t>>& flags) {
    Polyline2D& line = polylines[pl];
    const int n = static_cast<int>(line.size());
    if (!nudgeOffEdges(mesh, candidates, line, r)) {
        scrivo::KVLog::Instance().warn(
            "embedPolylines: point {} of polyline {} stays on a face edge after {} moves; "
            "left unplaced",
            r, pl, kMaxNudges);
        return;
    }
    const trimesh::vec2 p = line[r];
    const bool hasSegment = closed || r + 1 < n;
    const trimesh::vec2 q = line[(r + 1) % n];
    std::vector<EdgeSplit> splits;
    std::vector<EdgeCrossing> found;
    std::vector<CutRecord> collected;
    for (int f : candidates) {
        if (!liveFace(mesh, f)) {
            continue;
        }
        const std::array<int, 3> c = mesh.faces[f].corners;
        for (const CutRecord& rec : mesh.faces[f].annotationsAlt) {
            if (rec[2] == r && rec[3] == pl) {
                splits.push_back({std::min(c[0], c[1]), std::max(c[0], c[1]), rec[1]});
            }
        }
        const trimesh::vec3 p0 = mesh.vertices[c[0]].position;
        const trimesh::vec3 p1 = mesh.vertices[c[1]].position;
        const trimesh::vec3 p2 = mesh.vertices[c[2]].position;
        const float d0 = cross2(p0, p1, p);
        const float d1 = cross2(p1, p2, p);
        const float d2 = cross2(p2, p0, p);
        if ((d0 >= 0 && d1 >= 0 && d2 >= 0) || (d0 <= 0 && d1 <= 0 && d2 <= 0)) {
            flags[pl][r] = 1;
            if (r == 0) {
                mesh.faces[f].flags |= kHoldsStart;
            }
            Eigen::Matrix2f a;
            a << p1[0] - p0[0], p2[0] - p0[0], p1[1] - p0[1], p2[1] - p0[1];
            const Eigen::Vector2f st =
                a.fullPivLu().solve(Eigen::Vector2f(p[0] - p0[0], p[1] - p0[1]));
            const trimesh::vec3 at = p0 + st[0] * (p1 - p0) + st[1] * (p2 - p0);
            const int v = appendTaggedVertex(mesh, at, r + 1);
            mesh.faces[f].annotations.push_back({-1, v, r, pl});
        }
        if (!hasSegment) {
            continue;
        }
        collected.clear();
        for (int k = 0; k < 3; ++k) {
            found.clear();
            mesh.segmentEdgeCrossings({{c[k], c[(k + 1) % 3]}}, trimesh::vec3(p[0], p[1], 0.0f),
                                      trimesh::vec3(q[0], q[1], 0.0f), found);
            for (const EdgeCrossing& x : found) {
                mesh.faces[f].flags |= kCrossed;
                const int lo = std::min(x.from, x.to);
                const int hi = std::max(x.from, x.to);
                const auto known =
                    std::find_if(splits.begin(), splits.end(),
                                 [&](const EdgeSplit& s) { return s.lo == lo && s.hi == hi; });
                int v = 0;
                if (known != splits.end()) {
                    v = known->vertex;
                } else {
                    const trimesh::vec3 va = mesh.vertices[x.from].position;
                    const trimesh::vec3 vb = mesh.vertices[x.to].position;
                    v = appendTaggedVertex(mesh, va + x.t * (vb - va), r);
                    splits.push_back({lo, hi, v});
                }
                collected.push_back({k, v, r, pl});
            }
        }
        if (collected.size() == 1) {
            mesh.faces[f].annotations.push_back(collected[0]);
        } else if (collected.size() >= 2) {
            const auto dist2 = [&](const CutRecord& rec) {
                const trimesh::vec3& v = mesh.vertices[rec[1]].position;
                return (v[0] - p[0]) * (v[0] - p[0]) + (v[1] - p[1]) * (v[1] - p[1]);
            };
            const bool firstNearer = dist2(collected[0]) < dist2(collected[1]);
            mesh.faces[f].annotations.push_back(firstNearer ? collected[0] : collected[1]);
            mesh.faces[f].annotations.push_back(firstNearer ? collected[1] : collected[0]);
        }
    }
}

struct Chord {
    std::vector<int> interior;
    int last = -1;
};

class FaceRebuild {
public:
    FaceRebuild(MMeshT& mesh, int face) : mesh_(mesh), face_(face) {}

    void run() {
        const MMeshFace& f = mesh_.faces[face_];
        records_ = f.annotations;
        corners_ = f.corners;
        const bool holdsStart = (f.flags & kHoldsStart) != 0;
        const trimesh::vec3& p0 = mesh_.vertices[corners_[0]].position;
        const trimesh::vec3& p1 = mesh_.vertices[corners_[1]].position;
        const trimesh::vec3& p2 = mesh_.vertices[corners_[2]].position;
        clockwise_ = (p1[0] - p0[0]) * (p2[1] - p0[1]) - (p1[1] - p0[1]) * (p2[0] - p0[0]) <= 0.0f;
        mesh_.deleteFace(face_);
        if (records_.size() == 2 && records_[0][0] >= 0 && records_[1][0] >= 0 &&
            records_[0][0] != records_[1][0]) {
            splitOneChord();
            return;
        }
        label(holdsStart);
        split();
    }

private:
    void splitOneChord() {
        const int k0 = records_[0][0];
        const int k1 = records_[1][0];
        const int m0 = records_[0][1];
        const int m1 = records_[1][1];
        const MMeshFace f = mesh_.faces[face_];
        if (k1 == (k0 + 1) % 3) {
            appendLockedFace(mesh_, f.vertexAt(k0), m0, f.vertexBefore(k0));
            appendLockedFace(mesh_, m0, f.vertexAt(k1), m1);
            appendLockedFace(mesh_, m0, m1, f.vertexBefore(k0));
        } else {
            appendLockedFace(mesh_, f.vertexAt(k1), m1, f.vertexAfter(k0));
            appendLockedFace(mesh_, f.vertexAt(k0), m0, m1);
            appendLockedFace(mesh_, f.vertexAfter(k0), m1, m0);
        }
    }

    void labelRecord(const CutRecord& rec) {
        MMeshVertex& v = mesh_.vertices[rec[1]];
        if (chordLabel_ < 65536) {
            v.flags =
                (v.flags & kLowHalf) | (static_cast<std::uint32_t>(chordLabel_) << kLabelShift);
        }
        chords_.back().last = rec[1];
        if (rec[0] < 0) {
            chords_.back().interior.push_back(rec[1]);
            return;
        }
        if (++crossings_ == 2) {
            crossings_ = 0;
            ++chordLabel_;
            chords_.emplace_back();
        }
    }

    void label(bool holdsStart) {
        std::vector<int> startsHere; // polylines whose first record here is a point
        if (holdsStart) {
            std::vector<int> seen;
            for (const CutRecord& rec : records_) {
                if (std::find(seen.begin(), seen.end(), rec[3]) == seen.end()) {
                    seen.push_back(rec[3]);
                    if (rec[0] < 0) {
                        startsHere.push_back(rec[3]);
                    }
                }
            }
        }
        const auto starts = [&](int pl) {
            return std::find(startsHere.begin(), startsHere.end(), pl) != startsHere.end();
        };
        chords_.assign(2, Chord{}); // label 0 unused
        for (const CutRecord& rec : records_) {
            if (!starts(rec[3])) {
                labelRecord(rec);
            }
        }
        for (int pl : startsHere) {
            std::vector<CutRecord> own;
            for (const CutRecord& rec : records_) {
                if (rec[3] == pl) {
                    own.push_back(rec);
                }
            }
            const auto firstCrossing =
                std::find_if(own.begin(), own.end(), [](const CutRecord& r) { return r[0] >= 0; });
            if (firstCrossing == own.end()) {
                continue;
            }
            for (auto it = firstCrossing + 1; it != own.end(); ++it) {
                labelRecord(*it);
            }
            for (auto it = own.begin(); it != firstCrossing + 1; ++it) {
                labelRecord(*it);
            }
        }
        for (int k = 0; k < 3; ++k) {
            const int corner = corners_[k];
            mesh_.vertices[corner].flags |= kCorner;
            boundary_.push_back(corner);
            std::vector<int> onEdge;
            for (const CutRecord& rec : records_) {
                if (rec[0] == k &&
                    std::find(onEdge.begin(), onEdge.end(), rec[1]) == onEdge.end()) {
                    onEdge.push_back(rec[1]);
                }
            }
            const trimesh::vec3 from = mesh_.vertices[corner].position;
            std::stable_sort(onEdge.begin(), onEdge.end(), [&](int a, int b) {
                return trimesh::len2(mesh_.vertices[a].position - from) <
                       trimesh::len2(mesh_.vertices[b].position - from);
            });
            boundary_.insert(boundary_.end(), onEdge.begin(), onEdge.end());
        }
    }

    int labelOf(int v) const { return static_cast<int>(mesh_.vertices[v].flags >> kLabelShift); }

    bool holdsLaterLabel(const std::vector<int>& loop, int l) const {
        return std::any_of(loop.begin(), loop.end(), [&](int v) {
            return (mesh_.vertices[v].flags & kCorner) == 0 && labelOf(v) > l;
        });
    }

    void closeLoop(std::vector<int>& loop) {
        if (loop.size() == 3) {
            appendLockedFace(mesh_, loop[0], loop[1], loop[2]);
        } else if (loop.size() > 3) {
            mesh_.earClipLoop(loop, clockwise_);
        }
    }

    static void addInterior(std::vector<int>& loop, const Chord& chord) {
        if (loop.back() == chord.last) {
            loop.insert(loop.end(), chord.interior.rbegin(), chord.interior.rend());
        } else {
            loop.insert(loop.end(), chord.interior.begin(), chord.interior.end());
        }
    }

    void split() {
        std::vector<std::vector<int>> work{boundary_};
        const int labels = std::min(chordLabel_, 65535);
        for (int l = 1; l < labels; ++l) {
            for (std::size_t w = 0; w < work.size(); ++w) {
                const std::vector<int>& loop = work[w];
                std::vector<std::size_t> at;
                for (std::size_t i = 0; i < loop.size() && at.size() < 2; ++i) {
                    if ((mesh_.vertices[loop[i]].flags & kCorner) == 0 && labelOf(loop[i]) == l) {
                        at.push_back(i);
                    }
                }
                if (at.size() < 2) {
                    continue;
                }
                std::vector<int> a(loop.begin() + static_cast<std::ptrdiff_t>(at[0]),
                                   loop.begin() + static_cast<std::ptrdiff_t>(at[1]) + 1);
                std::vector<int> b(loop.begin() + static_cast<std::ptrdiff_t>(at[1]), loop.end());
                b.insert(b.end(), loop.begin(),
                         loop.begin() + static_cast<std::ptrdiff_t>(at[0]) + 1);
                work.erase(work.begin() + static_cast<std::ptrdiff_t>(w));
                for (std::vector<int>* part : {&a, &b}) {
                    if (!chords_[l].interior.empty()) {
                        addInterior(*part, chords_[l]);
                    }
                    if (holdsLaterLabel(*part, l)) {
                        work.push_back(std::move(*part));
                    } else {
                        closeLoop(*part);
                    }
                }
                break;
            }
        }
        // A loop whose chords never paired up still covers part of the old
        // face: closing it keeps the surface free of holes.
        for (std::vector<int>& loop : work) {
            closeLoop(loop);
        }
        for (int v : boundary_) {
            mesh_.vertices[v].flags &= ~kCorner;
        }
        for (const CutRecord& rec : records_) {
            mesh_.vertices[rec[1]].flags &= kLowHalf;
        }
    }

    MMeshT& mesh_;
    int face_;
    std::vector<CutRecord> records_;
    std::array<int, 3> corners_{};
    bool clockwise_ = false;
    std::vector<Chord> chords_;
    std::vector<int> boundary_;
    int chordLabel_ = 1;
    int crossings_ = 0;
};

// Phase 2 for one face: rebuild it, leave it, or mark it unresolved.
void rebuildCrossedFace(MMeshT& mesh, int f) {
    const std::vector<CutRecord>& records = mesh.faces[f].annotations;
    std::vector<int> lines;
    int crossings = 0;
    for (const CutRecord& rec : records) {
        if (lines.empty() || lines.back() != rec[3]) {
            lines.push_back(rec[3]);
        }
        crossings += rec[0] >= 0 ? 1 : 0;
    }
    if (crossings % 2 != 0) {
        return;
    }
    for (int pl : lines) {
        const bool crosses = std::any_of(records.begin(), records.end(), [pl](const CutRecord& r) {
            return r[3] == pl && r[0] >= 0;
        });
        if (!crosses) {
            mesh.faces[f].flags |= kUnresolved;
            return;
        }
    }
    FaceRebuild(mesh, f).run();
}

// Phase 3 for one face: split it at its centroid; returns the new faces.
void subdivideUnresolved(MMeshT& mesh, int f, std::vector<std::vector<std::int32_t>>& flags,
                         std::vector<int>& created) {
    const MMeshFace old = mesh.faces[f];
    for (const CutRecord& rec : old.annotations) {
        if (rec[3] >= 0 && rec[3] < static_cast<int>(flags.size()) && rec[2] >= 0 &&
            rec[2] < static_cast<int>(flags[rec[3]].size())) {
            flags[rec[3]][rec[2]] = 0;
        }
    }
    mesh.deleteFace(f);
    const trimesh::vec3 centroid =
        (mesh.vertices[old.corners[0]].position + mesh.vertices[old.corners[1]].position +
         mesh.vertices[old.corners[2]].position) /
        3.0f;
    int c = 0;
    {
        const std::lock_guard<std::mutex> lock(meshAppendMutex());
        mesh.appendVertex(centroid);
        c = static_cast<int>(mesh.vertices.size()) - 1;
    }
    for (int k = 0; k < 3; ++k) {
        const int before = static_cast<int>(mesh.faces.size());
        appendLockedFace(mesh, old.vertexAt(k), old.vertexAfter(k), c);
        if (static_cast<int>(mesh.faces.size()) == before) {
            continue;
        }
        created.push_back(before);
        for (const CutRecord& rec : old.annotations) {
            if (rec[0] == k) {
                mesh.faces[before].annotationsAlt.push_back({0, rec[1], rec[2], rec[3]});
            }
        }
    }
}

void embedPass(MMeshT& mesh, std::vector<Polyline2D>& polylines, const std::vector<int>& candidates,
               bool closed, int depth) {
    std::vector<std::vector<std::int32_t>>& flags = embeddedPointFlags();
    if (flags.size() < polylines.size()) {
        flags.resize(polylines.size());
    }
    for (std::size_t pl = 0; pl < polylines.size(); ++pl) {
        if (flags[pl].size() < polylines[pl].size()) {
            flags[pl].resize(polylines[pl].size(), 0);
        }
    }
    // Faces change only after every point is placed, so points are moved off
    // the candidates' edge lines first: a point moved after the segment into
    // it was cut would leave that cut ending where the point no longer is.
    for (std::size_t pl = 0; pl < polylines.size(); ++pl) {
        for (std::size_t r = 0; r < polylines[pl].size(); ++r) {
            if (flags[pl][r] == 0) {
                nudgeOffEdges(mesh, candidates, polylines[pl], r);
            }
        }
    }
    for (std::size_t pl = 0; pl < polylines.size(); ++pl) {
        for (std::size_t r = 0; r < polylines[pl].size(); ++r) {
            if (flags[pl][r] == 0) {
                placePoint(mesh, polylines, static_cast<int>(pl), static_cast<int>(r), candidates,
                           closed, flags);
            }
        }
    }
    for (int f : candidates) {
        if (liveFace(mesh, f) && (mesh.faces[f].flags & (kCrossed | kHoldsStart)) != 0 &&
            mesh.faces[f].annotations.size() > 1) {
            rebuildCrossedFace(mesh, f);
        }
    }
    std::vector<int> created;
    for (int f : candidates) {
        if (liveFace(mesh, f) && (mesh.faces[f].flags & kUnresolved) != 0) {
            subdivideUnresolved(mesh, f, flags, created);
        }
    }
    if (created.empty()) {
        return;
    }
    if (depth >= kMaxDepth) {
        scrivo::KVLog::Instance().warn(
            "embedPolylines: {} faces still unresolved after {} subdivisions; left uncut",
            created.size(), kMaxDepth);
        return;
    }
    embedPass(mesh, polylines, created, true, depth + 1);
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
    // A NaN or huge point cannot be placed or moved off an edge line, and
    // the segments into it would be cut into faces they never cross.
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
    embedPass(mesh, polylines, candidateFaces, closed, 0);
    return true;
}

} // namespace facetweave
