// Column mesh of a honeycomb cell set: walls, web, caps and wall tunnels.
#include "facetweave/ColumnarHoles.h"

#include <algorithm>
#include <cmath>

#include "facetweave/HexaPolygonQueries.h"
#include "facetweave/HexagonGrid.h"
#include "facetweave/PolygonTriangulate.h"
#include "msbase/Weld.h"
#include "scrivo/KVLog.h"

namespace facetweave {

namespace {

// Builds one triangle mesh for a set of cells: two vertex rings per cell, joints between cells at
// the bottom, top caps, side walls and tubes through the walls. generateHolesColumnar checks the
// input and drives one ColumnBuilder, whose methods append to shared vertex and face lists and
// leave indices and flags in the cells' neighbour records. Order matters: rings fixes the vertex
// numbering, neighbour data is generated before web and holeRings read it, and panels and tubes
// use what holeRings recorded. A missing index travels as -1, and face drops any triangle that has
// one.
int mod(int v, int n) {
    return ((v % n) + n) % n;
}

// Returns a pointer because 0 is a valid edge or point number, so a missing key needs a result of
// its own.
const int* lookup(const std::map<int, int>& m, int key) {
    const auto it = m.find(key);
    return it == m.end() ? nullptr : &it->second;
}

// Entry i of a bookkeeping list, or -1 past its end; faces with a -1 corner
// are not emitted.
int entry(const std::vector<std::int32_t>& list, int i) {
    return i >= 0 && static_cast<std::size_t>(i) < list.size() ? list[std::size_t(i)] : -1;
}

// Steps from the first vertex of a separator pair to the second. A missing pair must stay -1: a
// bare + 1 would turn it into 0, which is a real vertex.
int plusOne(int v) {
    return v < 0 ? -1 : v + 1;
}

// Position of `value` in an ascending list, or -1.
int positionOf(const std::vector<std::int32_t>& list, int value) {
    const auto it = std::find(list.begin(), list.end(), value);
    return it == list.end() ? -1 : int(it - list.begin());
}

// Vertex numbering is the contract between the methods: 0 to N - 1 are the lower ring points of
// all cells, N to 2N - 1 the upper ones in the same order, and hole vertices follow. With two
// hexagons N is 12, and point 2 of the second cell is 8 below and 20 above. The cells and
// parameters are held by reference and must outlive the builder.
struct ColumnBuilder {
    HexaPolygons& cells;
    const ColumnarHoleParam& param;
    HoleLayout layout;
    std::vector<trimesh::vec3> vertices;
    std::vector<trimesh::ivec3> faces;
    // Ring starts in pairs: an even entry is the ring on one side of a wall, the next entry its
    // partner on the facing cell. tubes relies on this order.
    std::vector<int> ringList;
    int N = 0;

    HexaPolygon& cell(int i) { return cells.polygons[std::size_t(i)]; }
    static int count(const HexaPolygon& c) { return static_cast<int>(c.points.size()); }
    // The index wraps, so callers may pass -1 or the point count: with 6 points, -1 is edge 5. The
    // cell must have points, since mod divides by their count.
    static HexaNeighbor& record(HexaPolygon& c, int i) {
        return c.neighbors[std::size_t(mod(i, count(c)))];
    }
    static int L(const HexaPolygon& c, int i) { return c.firstVertex + mod(i, count(c)); }
    int U(const HexaPolygon& c, int i) const { return N + L(c, i); }
    bool valid(int d) const { return d >= 0 && std::size_t(d) < cells.polygons.size(); }

    void face(int a, int b, int c) {
        if (a >= 0 && b >= 0 && c >= 0) {
            faces.emplace_back(a, b, c);
        }
    }

    void rings() {
        for (HexaPolygon& c : cells.polygons) {
            // Later code indexes neighbors by point number, so there must be at least one record
            // per point.
            if (c.neighbors.size() < c.points.size()) {
                c.neighbors.resize(c.points.size());
            }
            c.firstVertex = static_cast<int>(vertices.size());
            for (std::size_t i = 0; i < c.points.size(); ++i) {
                vertices.emplace_back(c.points[i][0], c.points[i][1], c.neighbors[i].bottomZ);
            }
        }
        N = static_cast<int>(vertices.size());
        // A separate pass, because the upper ring may start only after the lower points of every
        // cell; otherwise U could not be L plus N.
        for (const HexaPolygon& c : cells.polygons) {
            for (std::size_t i = 0; i < c.points.size(); ++i) {
                vertices.emplace_back(c.points[i][0], c.points[i][1], c.neighbors[i].topZ);
            }
        }
    }

    // Joint of edge w of c with edge x of d: two triangles from corners
    // (dFirst, dSecond) of d.
    void joint(HexaPolygon& c, int w, HexaPolygon& d, int dFirst, int dSecond, int markedEdge) {
        // Facing edges run in opposite directions, so corner w + 1 lies across from dFirst and w
        // from dSecond. The joint runs w to w + 1 along c while the wall panel runs w + 1 to w,
        // which keeps the winding consistent.
        face(L(c, w + 1), L(d, dFirst), L(d, dSecond));
        face(L(c, w + 1), L(d, dSecond), L(c, w));
        // Both edges are flagged, so the sweep does not add the same joint again when it reaches
        // d.
        record(c, w).baseJoined = true;
        record(d, markedEdge).baseJoined = true;
    }

    // Joins edges on opposite sides: side 1 of c meets side 4 of d. If the facing edge is not
    // found nothing is flagged, and the edge stays open for the later rules.
    void ruleA(HexaPolygon& c, int w) {
        const int s = c.edgeToSide[w];
        const int di = c.neighbors[std::size_t(w)].sideNeighbor;
        if (s < 0 || !valid(di) || count(cell(di)) == 0) {
            return;
        }
        HexaPolygon& d = cell(di);
        if (const int* x = lookup(d.sideToEdge, (s + 3) % 6)) {
            joint(c, w, d, *x, *x + 1, *x);
        }
    }

    // Rules B, C and D: corner-found neighbours.
    void ruleCorner(HexaPolygon& c, int w, char rule) {
        // Rule D starts from the far end of the edge, B and C from the near end.
        const int v = c.pointToCorner[rule == 'D' ? mod(w + 1, count(c)) : w];
        const int di = c.neighbors[std::size_t(w)].cornerNeighbor;
        if (v < 0 || !valid(di) || count(cell(di)) == 0) {
            return;
        }
        HexaPolygon& d = cell(di);
        // For corner 1, rule B looks for corner 5 of d, while C and D look for corner 4.
        const int* y = lookup(d.cornerToPoint, (v + (rule == 'B' ? 4 : 3)) % 6);
        if (y == nullptr) {
            return;
        }
        // In rule C the point found starts the facing edge; in B and D it ends that edge, which is
        // then *y - 1. At point 0 this wraps to the last edge.
        if (rule == 'C') {
            joint(c, w, d, *y, *y + 1, *y);
        } else {
            joint(c, w, d, *y - 1, *y, *y - 1);
        }
    }

    // Fills the triangular gap where three cells meet: c at corner w1, a across edge w and b
    // across edge w1. The first pass matches corners v + 2 and v + 4, so corner 1 meets 3 and 5.
    // The second takes the opposite corner v + 3 in both cells and steps one point back in a and
    // one forward in b. All three corners are flagged, so visiting a or b later does not repeat
    // the triangle.
    void cornerSweep(bool second) {
        for (HexaPolygon& c : cells.polygons) {
            const int n = count(c);
            for (int w = 0; w < n; ++w) {
                const int w1 = (w + 1) % n;
                const int ai = c.neighbors[std::size_t(w)].neighbor;
                const int bi = c.neighbors[std::size_t(w1)].neighbor;
                if (c.neighbors[std::size_t(w1)].cornerJoined || ai < 0 || bi < 0) {
                    continue;
                }
                const int v = c.pointToCorner[w1];
                if (v < 0 || !valid(ai) || !valid(bi) || count(cell(ai)) == 0 ||
                    count(cell(bi)) == 0) {
                    continue;
                }
                HexaPolygon& a = cell(ai);
                HexaPolygon& b = cell(bi);
                const int* x = lookup(a.cornerToPoint, (v + (second ? 3 : 2)) % 6);
                const int* y = lookup(b.cornerToPoint, (v + (second ? 3 : 4)) % 6);
                if (x == nullptr || y == nullptr) {
                    continue;
                }
                const int xi = second ? *x - 1 : *x;
                const int yi = second ? *y + 1 : *y;
                face(L(c, w1), L(b, yi), L(a, xi));
                c.neighbors[std::size_t(w1)].cornerJoined = true;
                record(a, xi).cornerJoined = true;
                record(b, yi).cornerJoined = true;
            }
        }
    }

    void web() {
        const auto sweep = [this](char first, char then) {
            for (HexaPolygon& c : cells.polygons) {
                for (char rule : {first, then}) {
                    for (int w = 0; w < count(c); ++w) {
                        if (c.neighbors[std::size_t(w)].baseJoined) {
                            continue;
                        }
                        if (rule == 'A') {
                            ruleA(c, w);
                        } else {
                            ruleCorner(c, w, rule);
                        }
                    }
                }
            }
        };
        // C and D start after A and B have gone through every cell, so they see only edges that
        // are still open.
        sweep('A', 'B');
        sweep('C', 'D');
        cornerSweep(false);
        cornerSweep(true);
    }

    int appendRing(const std::vector<trimesh::vec3>& ring, HexaNeighbor& r) {
        const int start = static_cast<int>(vertices.size());
        r.ringStarts.push_back(start);
        ringList.push_back(start);
        vertices.insert(vertices.end(), ring.begin(), ring.end());
        return start;
    }

    // The direction a - b makes the ring leave its top point towards point e + 1. Seen from the
    // facing cell the edge is reversed, so that ring turns the other way, and tubes pairs the two
    // accordingly.
    std::vector<trimesh::vec3> wallRing(const HexaPolygon& c, int e, float z,
                                        std::vector<int>& extremes) const {
        const trimesh::vec3& a = c.points[std::size_t(mod(e, count(c)))];
        const trimesh::vec3& b = c.points[std::size_t(mod(e + 1, count(c)))];
        const trimesh::vec3 centre((a[0] + b[0]) * 0.5f, (a[1] + b[1]) * 0.5f, z);
        return buildHoleRing(centre, layout.W, param.ringPoints, a - b, extremes);
    }

    // Adds a pair of vertices across the wall at height z, the first at corner e and the second at
    // corner e + 1. Only the first index is stored; m is the number of the hole just above.
    void separator(const HexaPolygon& c, int e, float z, HexaNeighbor& r, int m) {
        r.separatorVertices.push_back(static_cast<int>(vertices.size()));
        r.separatorHoles.push_back(m);
        const trimesh::vec3& a = c.points[std::size_t(mod(e, count(c)))];
        const trimesh::vec3& b = c.points[std::size_t(mod(e + 1, count(c)))];
        vertices.emplace_back(a[0], a[1], z);
        vertices.emplace_back(b[0], b[1], z);
    }

    void holeRings() {
        if (param.ringPoints < 3) {
            return;
        }
        for (std::size_t ci = 0; ci < cells.polygons.size(); ++ci) {
            for (int w = 0; w < count(cell(int(ci))); ++w) {
                HexaPolygon& c = cell(int(ci));
                HexaNeighbor& rc = c.neighbors[std::size_t(w)];
                const int s = c.edgeToSide[w];
                // A wall is reached from both of its cells; holesBuilt, set on both records, stops
                // the second visit from adding the rings again.
                if (!rc.holeFits || rc.holesBuilt || !valid(rc.sideNeighbor) || s < 0) {
                    continue;
                }
                HexaPolygon& d = cell(rc.sideNeighbor);
                const int* x = lookup(d.sideToEdge, (s + 3) % 6);
                if (x == nullptr || *x < 0 || *x >= count(d)) {
                    continue;
                }
                HexaNeighbor& rd = d.neighbors[std::size_t(*x)];
                wallHoles(c, w, rc, d, *x, rd);
            }
        }
    }

    // Both cells get the same holes, chosen from the height range their two walls share. If no
    // hole results, the records get no rings and panels draws the wall plain.
    void wallHoles(HexaPolygon& c, int w, HexaNeighbor& rc, HexaPolygon& d, int x,
                   HexaNeighbor& rd) {
        const float lo = std::max(rc.bottomZ, rd.bottomZ);
        const float hi = std::min(rc.topZ, rd.topZ);
        const float T0 = layout.T0;
        const float P = layout.P;
        int k0 = 0;
        int holes = 0;
        switch (wallHoleFit(lo, hi, layout)) {
        case WallHoleFit::Low:
            // Counts the levels T0 + k * P up to hi, starting at k = 0: with T0 = 3, P = 4 and hi
            // = 16 they are 3, 7, 11 and 15, so 4 holes.
            holes = static_cast<int>(std::floor((hi - T0) / P)) + 1;
            break;
        case WallHoleFit::Periodic: {
            // Keeps the levels T0 + k * P that are above lo and not above hi. With T0 = 3, P = 4,
            // lo = 5 and hi = 16, k0 is 1 and kEnd is 4, leaving the 3 levels 7, 11 and 15.
            k0 = lo >= T0 ? static_cast<int>(std::floor((lo - T0) / P)) + 1 : 0;
            const int kEnd = static_cast<int>(std::floor((hi - T0) / P + 1.0f));
            holes = kEnd - k0;
            rc.firstHole = k0;
            rd.firstHole = k0;
            break;
        }
        case WallHoleFit::None:
            return;
        }
        if (holes < 1) {
            return;
        }
        rc.holeCount = holes;
        rd.holeCount = holes;
        std::vector<trimesh::vec3> ringA = wallRing(c, w, layout.centre(k0), rc.ringExtremes);
        std::vector<trimesh::vec3> ringB = wallRing(d, x, layout.centre(k0), rd.ringExtremes);
        appendRing(ringA, rc);
        appendRing(ringB, rd);
        if (holes >= 2) {
            rc.multiHole = true;
            rd.multiHole = true;
            const trimesh::vec3 up(0.0f, 0.0f, P);
            // Each pass adds the separator below hole m and then the ring of hole m, so a wall
            // with n holes has n - 1 separators. The rings are shifted copies of the first, which
            // is why one set of extremes serves them all.
            for (int m = k0 + 1; m < k0 + holes; ++m) {
                const float z = float(2 * m - 1) * layout.H + layout.z0;
                separator(c, w, z, rc, m);
                separator(d, x, z, rd, m);
                translateTriPolygon(ringA, up);
                appendRing(ringA, rc);
                translateTriPolygon(ringB, up);
                appendRing(ringB, rd);
            }
        }
        rc.holesBuilt = true;
        rd.holesBuilt = true;
    }

    void caps() {
        std::vector<std::int32_t> capFaces;
        for (const HexaPolygon& c : cells.polygons) {
            std::vector<IndexedPoint> outline;
            outline.reserve(c.points.size());
            for (int i = 0; i < count(c); ++i) {
                const trimesh::vec3& p = c.points[std::size_t(i)];
                outline.push_back(IndexedPoint{p[0], p[1], p[2], U(c, i)});
            }
            for (const trimesh::ivec3& t : polygon_triangulate(outline)) {
                // Face numbers are taken as the caps are added; panels and tubes append behind
                // them and do not shift them.
                capFaces.push_back(static_cast<std::int32_t>(faces.size()));
                // Panels run along the upper edge from Ui to Uj, so the cap has to run from Uj to
                // Ui; the corners are reversed for that.
                faces.emplace_back(t[2], t[1], t[0]);
            }
        }
        cells.topFaces = std::move(capFaces);
    }

    // Fan over ring points a..b of ring r to X; `toEnd` picks the winding.
    void fan(int r, int a, int b, int X, bool toEnd) {
        if (r < 0 || X < 0) {
            return;
        }
        const int n = param.ringPoints;
        for (int k = a; k < b; ++k) {
            const int k1 = r + (k + 1) % n;
            // Both orders are rotations of the same triangle: the ring edge runs from k1 back to r
            // + k either way, opposite to the tube, and only the leading corner differs.
            if (toEnd) {
                face(r + k, X, k1);
            } else {
                face(X, k1, r + k);
            }
        }
    }

    // r, T, E, B and S are vertex numbers: ring start, top, the point nearest corner j, bottom,
    // and the point nearest corner i. e1, e2 and eS are offsets from r that bound the fans.
    struct Ring {
        int r, T, E, B, S, e1, e2, eS;
    };

    Ring ringAt(const HexaNeighbor& rec, int h) const {
        const int r = entry(rec.ringStarts, h);
        // Without a ring the vertices are -1 and the offsets equal, so most callers' triangles
        // simply drop out.
        if (r < 0) {
            return Ring{-1, -1, -1, -1, -1, 0, 0, 0};
        }
        const int e1 = rec.ringExtremes[1];
        const int e2 = rec.ringExtremes[2];
        // An odd ring has two lowest points, which pushes the last extreme to position 4: five
        // points give 0, 1, 2, 3, 4, eight give 0, 2, 4, 6.
        const int eS = rec.ringExtremes[param.ringPoints % 2 == 1 ? 4 : 3];
        return Ring{r, r + rec.ringExtremes[0], r + e1, r + e2, r + eS, e1, e2, eS};
    }

    // A wall can be marked as fitting a hole and still have no ring, for instance when no facing
    // edge was found; panels then treats it as plain.
    bool ringsUsable(const HexaNeighbor& rec) const {
        const std::size_t needed = param.ringPoints % 2 == 1 ? 5 : 4;
        return rec.holeFits && !rec.ringStarts.empty() && rec.ringExtremes.size() >= needed;
    }

    // A rectangle in two halves: the corner i side fans from Lj, the corner j side from Ui.
    // Separator vertices of the adjoining walls lie on these vertical edges and must be used as
    // corners here too, or the seam would stay open.
    void plainPanel(const HexaNeighbor& prev, const HexaNeighbor& next, int Li, int Lj, int Ui,
                    int Uj) {
        const auto& sp = prev.separatorVertices;
        const auto& sn = next.separatorVertices;
        if (prev.multiHole && !sp.empty()) {
            face(Lj, Li, sp[0] + 1);
            for (std::size_t q = 0; q + 1 < sp.size(); ++q) {
                face(Lj, sp[q] + 1, sp[q + 1] + 1);
            }
            face(Lj, sp.back() + 1, Ui);
        } else {
            face(Lj, Li, Ui);
        }
        if (next.multiHole && !sn.empty()) {
            face(Lj, Ui, sn[0]);
            for (std::size_t q = 0; q + 1 < sn.size(); ++q) {
                face(sn[q], Ui, sn[q + 1]);
            }
            face(sn.back(), Ui, Uj);
        } else {
            face(Lj, Ui, Uj);
        }
    }

    // Splits the wall around its ring into four fans, one per quarter, each to a nearby corner. EC
    // and SC are the targets of the two upper quarters: Uj and Ui, or the lowest separator of the
    // adjoining wall where it has one.
    void oneHolePanel(const HexaNeighbor& rec, const HexaNeighbor& prev, const HexaNeighbor& next,
                      int Li, int Lj, int Ui, int Uj) {
        const Ring g = ringAt(rec, 0);
        face(g.T, Ui, Uj);
        int EC = Uj;
        // Holes are numbered from 0, so a list containing separator 1 starts with it, and
        // separator m sits at position m - 1.
        if (const int p = positionOf(next.separatorHoles, 1); p >= 0) {
            auto nv = [&next](int q) {
                return entry(next.separatorVertices, entry(next.separatorHoles, q) - 1);
            };
            const int last = int(next.separatorHoles.size()) - 1;
            for (int q = p; q < last; ++q) {
                face(nv(q), g.T, nv(q + 1));
            }
            face(nv(last), g.T, Uj);
            EC = nv(p);
        }
        fan(g.r, 0, g.e1, EC, true);
        face(Lj, g.E, EC);
        fan(g.r, g.e1, g.e2, Lj, true);
        face(Lj, Li, g.B);
        fan(g.r, g.e2, g.eS, Li, false);
        int SC = Ui;
        if (const int p = positionOf(prev.separatorHoles, 1); p >= 0) {
            auto pv = [&prev](int q) {
                return plusOne(entry(prev.separatorVertices, entry(prev.separatorHoles, q) - 1));
            };
            const int last = int(prev.separatorHoles.size()) - 1;
            face(Li, pv(p), g.S);
            for (int q = p; q < last; ++q) {
                face(pv(q), pv(q + 1), g.T);
            }
            face(plusOne(entry(prev.separatorVertices, last)), Ui, g.T);
            SC = pv(p);
        } else {
            face(Li, Ui, g.S);
        }
        fan(g.r, g.eS, param.ringPoints, SC, false);
    }

    // Separators with the same number have the same height, so the wall's own vertex already
    // covers that spot on the shared edge. What remains are the extra heights this wall has to
    // take in.
    static std::vector<std::int32_t> withoutOwn(const std::vector<std::int32_t>& theirs,
                                                const std::vector<std::int32_t>& own) {
        std::vector<std::int32_t> out;
        for (const int m : theirs) {
            if (std::find(own.begin(), own.end(), m) == own.end()) {
                out.push_back(m);
            }
        }
        std::sort(out.begin(), out.end());
        return out;
    }

    // Stacks one panel per hole, divided at the wall's own separators. Extra separators of the
    // adjoining walls can lie only below the first or above the last of these, since each wall
    // numbers its separators without gaps; so the lowest and top panels handle them.
    void multiHolePanels(const HexaNeighbor& rec, const HexaNeighbor& prev,
                         const HexaNeighbor& next, int Li, int Lj, int Ui, int Uj) {
        const int holes = static_cast<int>(rec.ringStarts.size());
        const auto& sv = rec.separatorVertices;
        const std::vector<std::int32_t> DL = withoutOwn(prev.separatorHoles, rec.separatorHoles);
        const std::vector<std::int32_t> DR = withoutOwn(next.separatorHoles, rec.separatorHoles);
        auto nsv = [&next](int m) {
            // A wall's first separator is numbered firstHole + 1, so with firstHole 2, separator 4
            // is at position 1.
            return entry(next.separatorVertices, m - (next.firstHole + 1));
        };
        auto psv = [&prev](int m) {
            return plusOne(entry(prev.separatorVertices, m - (prev.firstHole + 1)));
        };
        const int lastDR = int(DR.size()) - 1;
        const int lastDL = int(DL.size()) - 1;

        // Lowest panel.
        {
            const Ring g = ringAt(rec, 0);
            const int s0 = entry(sv, 0);
            const int m0 = entry(rec.separatorHoles, 0);
            face(g.T, s0, plusOne(s0));
            fan(g.r, 0, g.e1, plusOne(s0), true);
            // Extras below the wall's first separator end at m0 - 1. With own separators 3 and 4
            // and 1 to 4 next door, DR is 1, 2 and p is 1, so the edge climbs Lj, 1, 2 and then
            // the own separator 3.
            if (const int p = positionOf(DR, m0 - 1); p >= 0) {
                face(nsv(DR[std::size_t(p)]), g.E, plusOne(s0));
                for (int q = 0; q < p; ++q) {
                    face(nsv(DR[std::size_t(q)]), g.E, nsv(DR[std::size_t(q + 1)]));
                }
                face(Lj, g.E, entry(next.separatorVertices, 0));
            } else {
                face(Lj, g.E, plusOne(s0));
            }
            fan(g.r, g.e1, g.e2, Lj, true);
            face(Lj, Li, g.B);
            int SC = Li;
            if (const int p = positionOf(DL, m0 - 1); p >= 0) {
                face(plusOne(entry(prev.separatorVertices, 0)), g.B, Li);
                for (int q = 0; q < p; ++q) {
                    face(psv(DL[std::size_t(q + 1)]), g.B, psv(DL[std::size_t(q)]));
                }
                SC = psv(DL[std::size_t(p)]);
            }
            fan(g.r, g.e2, g.eS, SC, false);
            face(SC, s0, g.S);
            fan(g.r, g.eS, param.ringPoints, s0, false);
        }
        // Middle panels.
        for (int h = 1; h + 1 < holes; ++h) {
            // Bounded by own separators b below and a above, so the adjoining walls play no part.
            const Ring g = ringAt(rec, h);
            const int b = entry(sv, h - 1);
            const int a = entry(sv, h);
            face(g.T, a, plusOne(a));
            fan(g.r, 0, g.e1, plusOne(a), true);
            face(plusOne(b), g.E, plusOne(a));
            fan(g.r, g.e1, g.e2, plusOne(b), true);
            face(plusOne(b), b, g.B);
            fan(g.r, g.e2, g.eS, b, false);
            face(b, a, g.S);
            fan(g.r, g.eS, param.ringPoints, a, false);
        }
        // Top panel.
        {
            const Ring g = ringAt(rec, holes - 1);
            const int s = entry(sv, holes - 2);
            const int m = entry(rec.separatorHoles, holes - 2);
            face(g.T, Ui, Uj);
            int EC = Uj;
            // The extras above start at m + 1: if the last own separator is 4 and the next wall
            // goes on to 6, the edge passes 5 and 6 before Uj, and the upper quarter fans to 5.
            if (const int p = positionOf(DR, m + 1); p >= 0) {
                for (int q = p; q < lastDR; ++q) {
                    face(nsv(DR[std::size_t(q)]), g.T, nsv(DR[std::size_t(q + 1)]));
                }
                face(nsv(DR[std::size_t(lastDR)]), g.T, Uj);
                EC = nsv(DR[std::size_t(p)]);
            }
            fan(g.r, 0, g.e1, EC, true);
            face(plusOne(s), g.E, EC);
            fan(g.r, g.e1, g.e2, plusOne(s), true);
            face(plusOne(s), s, g.B);
            fan(g.r, g.e2, g.eS, s, false);
            int SC = Ui;
            if (const int p = positionOf(DL, m + 1); p >= 0) {
                face(s, psv(DL[std::size_t(p)]), g.S);
                for (int q = p; q < lastDL; ++q) {
                    face(psv(DL[std::size_t(q)]), psv(DL[std::size_t(q + 1)]), g.T);
                }
                face(prev.separatorVertices.empty() ? -1 : prev.separatorVertices.back() + 1, Ui,
                     g.T);
                SC = psv(DL[std::size_t(p)]);
            } else {
                face(s, Ui, g.S);
            }
            fan(g.r, g.eS, param.ringPoints, SC, false);
        }
    }

    // Each wall needs the records on both sides of it, because their separators sit on its
    // vertical edges. Hence this runs after holeRings has finished all walls.
    void panels() {
        for (HexaPolygon& c : cells.polygons) {
            const int n = count(c);
            for (int i = 0; i < n; ++i) {
                const int j = (i + 1) % n;
                const HexaNeighbor& rec = record(c, i);
                const HexaNeighbor& prev = record(c, i - 1);
                const HexaNeighbor& next = record(c, j);
                const int Li = L(c, i);
                const int Lj = L(c, j);
                const int Ui = U(c, i);
                const int Uj = U(c, j);
                if (!ringsUsable(rec)) {
                    plainPanel(prev, next, Li, Lj, Ui, Uj);
                } else if (!rec.multiHole || rec.ringStarts.size() < 2) {
                    oneHolePanel(rec, prev, next, Li, Lj, Ui, Uj);
                } else {
                    multiHolePanels(rec, prev, next, Li, Lj, Ui, Uj);
                }
            }
        }
    }

    void tubes() {
        const int n = param.ringPoints;
        for (std::size_t p = 0; p + 1 < ringList.size(); p += 2) {
            const int a = ringList[p];
            const int b = a + n;
            for (int k = 0; k < n; ++k) {
                // The partner ring turns the other way, so point k faces point (n - k) % n: with 8
                // points, 0 faces 0 and 1 faces 7.
                face(a + (k + 1) % n, b + (n - k - 1) % n, b + (n - k) % n);
                face(a + (k + 1) % n, b + (n - k) % n, a + k);
            }
        }
    }
};

} // namespace

// Places n points in the vertical plane through direction, starting at the top and moving first
// against direction. extremes receives offsets within the ring, not vertex numbers; with n of 0 or
// less both results are empty.
std::vector<trimesh::vec3> buildHoleRing(const trimesh::vec3& centre, float radius, int n,
                                         const trimesh::vec3& direction,
                                         std::vector<int>& extremes) {
    extremes.clear();
    if (n <= 0) {
        return {};
    }
    const float len = std::sqrt(direction[0] * direction[0] + direction[1] * direction[1] +
                                direction[2] * direction[2]);
    // A zero direction would divide by zero; the vertical axis stands in, and the ring collapses
    // onto a vertical line.
    const trimesh::vec3 u = len > 0.0f ? direction / len : trimesh::vec3(0.0f, 0.0f, 1.0f);
    const float step = static_cast<float>(6.283185307179586 / n);
    std::vector<trimesh::vec3> ring;
    ring.reserve(std::size_t(n));
    std::vector<float> along(static_cast<std::size_t>(n));
    for (int k = 0; k < n; ++k) {
        const double theta = double(float(k) * step) + 1.5707963705062866;
        const float cs = static_cast<float>(std::cos(theta));
        const float sn = static_cast<float>(std::sin(theta));
        const trimesh::vec3 p =
            centre + radius * cs * u + radius * sn * trimesh::vec3(0.0f, 0.0f, 1.0f);
        ring.push_back(p);
        along[std::size_t(k)] = p[0] * u[0] + p[1] * u[1] + p[2] * u[2];
    }
    float zMax = ring[0][2];
    float zMin = ring[0][2];
    float aMin = along[0];
    float aMax = along[0];
    for (int k = 0; k < n; ++k) {
        zMax = std::max(zMax, ring[std::size_t(k)][2]);
        zMin = std::min(zMin, ring[std::size_t(k)][2]);
        aMin = std::min(aMin, along[std::size_t(k)]);
        aMax = std::max(aMax, along[std::size_t(k)]);
    }
    extremes.reserve(n % 2 == 1 ? 5 : 4);
    const auto collect = [&extremes, n](auto value, float target) {
        for (int k = 0; k < n; ++k) {
            if (std::fabs(value(k) - target) < 1e-8f) {
                extremes.push_back(k);
            }
        }
    };
    const auto z = [&ring](int k) { return ring[std::size_t(k)][2]; };
    const auto a = [&along](int k) { return along[std::size_t(k)]; };
    // ringAt reads the extremes by position, so this order is fixed: top, lowest along the
    // direction, bottom, highest along it. Ties are all kept, in ring order.
    collect(z, zMax);
    collect(a, aMin);
    collect(z, zMin);
    collect(a, aMax);
    return ring;
}

namespace {

// Runs before any geometry, because wallHoles converts quotients of these values to int, which is
// undefined for NaN or infinity.
bool columnInputFinite(const HexaPolygons& cells, const ColumnarHoleParam& param) {
    const auto finite = [](float v) { return std::isfinite(v); };
    if (!finite(cells.radius) || !finite(param.holeStart) || !finite(param.holeRatio) ||
        !finite(param.holeGap)) {
        return false;
    }
    for (const HexaPolygon& cell : cells.polygons) {
        for (const trimesh::vec3& p : cell.points) {
            if (!finite(p[0]) || !finite(p[1]) || !finite(p[2])) {
                return false;
            }
        }
        for (const HexaNeighbor& n : cell.neighbors) {
            if (!finite(n.bottomZ) || !finite(n.topZ)) {
                return false;
            }
        }
    }
    return true;
}

} // namespace

std::shared_ptr<trimesh::TriMesh> generateHolesColumnar(HexaPolygons& cells,
                                                        const ColumnarHoleParam& param) {
    if (!columnInputFinite(cells, param)) {
        scrivo::KVLog::Instance().warn(
            "facetweave::generateHolesColumnar : a cell point, span or size is not finite.");
        // Old cap numbers would point into a mesh that is now empty.
        cells.topFaces.clear();
        return std::make_shared<trimesh::TriMesh>();
    }
    ColumnBuilder b{cells, param, HoleLayout(cells.radius, param), {}, {}, {}, 0};
    b.rings();
    GenerateHexagonNeighbors(cells, param);
    if (cells.closeBottom) {
        b.web();
    }
    b.holeRings();
    // Only a reservation: two triangles per plain wall, and per ring point one in a fan and one in
    // a tube. A pair of 8-point rings gives 16 of each, which is 2 * 8 * 2.
    std::size_t expected = b.faces.size() + 2 * std::size_t(b.N) +
                           b.ringList.size() * std::size_t(std::max(param.ringPoints, 0)) * 2;
    b.faces.reserve(expected + std::size_t(b.N));
    if (cells.closeTop) {
        b.caps();
    } else {
        cells.topFaces.clear();
    }
    b.panels();
    b.tubes();
    auto mesh = std::make_shared<trimesh::TriMesh>();
    mesh->vertices = std::move(b.vertices);
    mesh->faces = std::move(b.faces);
    msbase::dumplicateMesh(mesh.get(), nullptr, 0.3f);
    return mesh;
}

} // namespace facetweave
