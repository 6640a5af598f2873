// The hexagon grid: cell layout with cube coordinates, neighbour links and the
// wall hole-fit test.
#include "facetweave/HexagonGrid.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace facetweave {

namespace {

// Cube steps of the six directions; the neighbour in direction d faces back
// with side d + 3.
constexpr int kCubeSteps[6][3] = {{1, 0, -1}, {0, 1, -1}, {-1, 1, 0},
                                  {-1, 0, 1}, {0, -1, 1}, {1, -1, 0}};

// The remainder of a negative number is negative in C++, hence the second step: -1 gives -1, then
// 5.
int wrap6(int v) {
    return ((v % 6) + 6) % 6;
}

// The count must not be zero; recordBefore checks for a cell without points first.
int wrapIndex(int v, std::size_t n) {
    const int m = static_cast<int>(n);
    return ((v % m) + m) % m;
}

// Looks up without inserting, so a side or corner that clipping removed stays absent from the map.
// The pointer refers to the map's own entry.
const int* findValue(const std::map<int, int>& map, int key) {
    const auto it = map.find(key);
    return it == map.end() ? nullptr : &it->second;
}

HexaNeighbor* recordAt(HexaPolygon& cell, int index) {
    if (index < 0 || static_cast<std::size_t>(index) >= cell.neighbors.size()) {
        return nullptr;
    }
    return &cell.neighbors[static_cast<std::size_t>(index)];
}

// Record (index - 1) modulo the point count, or null for a cell without points.
HexaNeighbor* recordBefore(HexaPolygon& cell, int index) {
    if (cell.points.empty()) {
        return nullptr;
    }
    // Edge i starts at point i, so this is the edge that ends at the point: for point 0 of six it
    // is record 5.
    return recordAt(cell, wrapIndex(index - 1, cell.points.size()));
}

// The same key for both orders of a pair, so a pair settled from one cell is recognised from the
// other: (2, 7) and (7, 2) both put 7 in the high half and 2 in the low half.
std::uint64_t pairKey(int a, int b) {
    const auto lo = static_cast<std::uint32_t>(std::min(a, b));
    const auto hi = static_cast<std::uint32_t>(std::max(a, b));
    return (std::uint64_t(hi) << 32) | lo;
}

struct CubeHash {
    std::size_t operator()(const trimesh::ivec3& c) const {
        std::uint64_t h = std::uint32_t(c[0]);
        h = h * 0x9E3779B97F4A7C15ull ^ std::uint32_t(c[1]);
        h = h * 0x9E3779B97F4A7C15ull ^ std::uint32_t(c[2]);
        return static_cast<std::size_t>(h ^ (h >> 29));
    }
};

// For every cell, the cells at one cube step from it, ascending: the only
// pairs any rule can link, visited in the order an all-pairs scan would.
std::vector<std::vector<int>> adjacentCells(const HexaPolygons& cells) {
    std::unordered_map<trimesh::ivec3, std::vector<int>, CubeHash> byCoord;
    byCoord.reserve(cells.polygons.size());
    for (std::size_t i = 0; i < cells.polygons.size(); ++i) {
        // A list for each coordinate, since nothing here requires coordinates to be unique.
        byCoord[cells.polygons[i].coord].push_back(static_cast<int>(i));
    }
    std::vector<std::vector<int>> adjacent(cells.polygons.size());
    for (std::size_t i = 0; i < cells.polygons.size(); ++i) {
        const trimesh::ivec3& c = cells.polygons[i].coord;
        for (const auto& step : kCubeSteps) {
            const trimesh::ivec3 n(c[0] + step[0], c[1] + step[1], c[2] + step[2]);
            const auto it = byCoord.find(n);
            if (it != byCoord.end()) {
                adjacent[i].insert(adjacent[i].end(), it->second.begin(), it->second.end());
            }
        }
        // The steps deliver the cells in direction order. Sorting matters because a later link
        // overwrites an earlier one in the same record, so the visiting order decides which link
        // stays.
        std::sort(adjacent[i].begin(), adjacent[i].end());
    }
    return adjacent;
}

// In a whole hexagon point, corner, edge and side numbers agree. Entries already present are kept,
// since emplace does not replace them.
void fillCompleteMaps(HexaPolygon& cell) {
    for (int k = 0; k < 6; ++k) {
        cell.pointToCorner.emplace(k, k);
        cell.cornerToPoint.emplace(k, k);
        cell.edgeToSide.emplace(k, k);
        cell.sideToEdge.emplace(k, k);
    }
}

// Links two cells across a wall when both still have the facing sides. For a at (0, 0, 0) and b at
// (1, 0, -1) the direction is 0, so side 0 of a meets side 3 of b. The second visit, from b, finds
// the pair settled.
void linkSides(HexaPolygons& cells, const std::vector<std::vector<int>>& adjacent,
               std::unordered_set<std::uint64_t>& sideSettled) {
    for (std::size_t li = 0; li < cells.polygons.size(); ++li) {
        const int l = static_cast<int>(li);
        for (const int t : adjacent[li]) {
            if (sideSettled.count(pairKey(l, t)) != 0) {
                continue;
            }
            HexaPolygon& a = cells.polygons[li];
            HexaPolygon& b = cells.polygons[static_cast<std::size_t>(t)];
            const int d = neighborDirection(a.coord, b.coord);
            const int* ea = findValue(a.sideToEdge, d);
            const int* eb = findValue(b.sideToEdge, wrap6(d + 3));
            // A side missing from either cell leaves the pair unsettled, which hands it on to the
            // corner passes.
            if (ea == nullptr || eb == nullptr) {
                continue;
            }
            if (HexaNeighbor* ra = recordAt(a, *ea)) {
                ra->sideNeighbor = t;
            }
            if (HexaNeighbor* rb = recordAt(b, *eb)) {
                rb->sideNeighbor = l;
            }
            sideSettled.insert(pairKey(l, t));
        }
    }
}

// One corner pass over the pairs that neither rule has settled yet.
template <typename Rule>
void cornerPass(HexaPolygons& cells, const std::vector<std::vector<int>>& adjacent,
                const std::unordered_set<std::uint64_t>& sideSettled,
                std::unordered_set<std::uint64_t>& cornerSettled, Rule rule) {
    for (std::size_t li = 0; li < cells.polygons.size(); ++li) {
        const int l = static_cast<int>(li);
        for (const int t : adjacent[li]) {
            const std::uint64_t key = pairKey(l, t);
            if (sideSettled.count(key) != 0 || cornerSettled.count(key) != 0) {
                continue;
            }
            HexaPolygon& a = cells.polygons[li];
            HexaPolygon& b = cells.polygons[static_cast<std::size_t>(t)];
            const int d = neighborDirection(a.coord, b.coord);
            // A pair whose rule fails is not recorded, so it is tried again from the other cell
            // with the direction reversed, and once more in the next pass.
            if (d >= 0 && rule(l, a, t, b, d)) {
                cornerSettled.insert(key);
            }
        }
    }
}

// Links cells that lost a facing side but kept a corner of it. Side d runs from corner d to corner
// d + 1, and the neighbour's side d + 3 from its corner d + 3 to d + 4. The first pass pairs
// corners facing each other at one end of the wall; the second accepts corners at opposite ends,
// for pairs the first left over.
void linkCorners(HexaPolygons& cells, const std::vector<std::vector<int>>& adjacent,
                 const std::unordered_set<std::uint64_t>& sideSettled) {
    std::unordered_set<std::uint64_t> cornerSettled;
    cornerPass(cells, adjacent, sideSettled, cornerSettled,
               [](int l, HexaPolygon& a, int t, HexaPolygon& b, int d) {
                   const int* pa = findValue(a.cornerToPoint, d);
                   const int* pb = findValue(b.cornerToPoint, wrap6(d + 4));
                   if (pa == nullptr || pb == nullptr) {
                       return false;
                   }
                   if (HexaNeighbor* r = recordAt(a, *pa)) {
                       r->cornerNeighbor = t;
                   }
                   // Corner d + 4 is where b's facing side ends, so the edge towards a is the one
                   // before that point. For a, corner d starts the side and its own record is
                   // used.
                   if (HexaNeighbor* r = recordBefore(b, *pb)) {
                       r->cornerNeighbor = l;
                   }
                   return true;
               });
    cornerPass(cells, adjacent, sideSettled, cornerSettled,
               [](int l, HexaPolygon& a, int t, HexaPolygon& b, int d) {
                   // Either pair of corners settles the cells. The first pair starts both facing
                   // sides and uses the records at the points; the second ends both sides and uses
                   // the records before them.
                   bool settled = false;
                   const int* pa = findValue(a.cornerToPoint, d);
                   const int* pb = findValue(b.cornerToPoint, wrap6(d + 3));
                   if (pa != nullptr && pb != nullptr) {
                       if (HexaNeighbor* r = recordAt(a, *pa)) {
                           r->cornerNeighbor = t;
                       }
                       if (HexaNeighbor* r = recordAt(b, *pb)) {
                           r->cornerNeighbor = l;
                       }
                       settled = true;
                   }
                   pa = findValue(a.cornerToPoint, wrap6(d + 1));
                   pb = findValue(b.cornerToPoint, wrap6(d + 4));
                   if (pa != nullptr && pb != nullptr) {
                       if (HexaNeighbor* r = recordBefore(a, *pa)) {
                           r->cornerNeighbor = t;
                       }
                       if (HexaNeighbor* r = recordBefore(b, *pb)) {
                           r->cornerNeighbor = l;
                       }
                       settled = true;
                   }
                   return settled;
               });
}

// The span of a wall face is the overlap of the spans at its two ends.
void mergeSpan(HexaPolygon& cell, std::size_t edge) {
    // Needs a cell with points and a record for each of them. Ends spanning 0 to 10 and 2 to 8
    // give 2 to 8; ends that do not overlap give a top below the bottom, for which wallHoleFit
    // finds no hole.
    HexaNeighbor& r = cell.neighbors[edge];
    const HexaNeighbor& next = cell.neighbors[(edge + 1) % cell.points.size()];
    r.bottomZ = std::max(r.bottomZ, next.bottomZ);
    r.topZ = std::min(r.topZ, next.topZ);
}

// Expects side links and spans to be set already. A corner link alone gives no holes, since a hole
// has to pass through two facing sides.
void fitHoles(HexaPolygons& cells, const ColumnarHoleParam& param) {
    const HoleLayout layout(cells.radius, param);
    for (HexaPolygon& c : cells.polygons) {
        for (std::size_t l = 0; l < c.points.size(); ++l) {
            const int s = c.edgeToSide[static_cast<int>(l)];
            HexaNeighbor& rc = c.neighbors[l];
            // A record whose flag was set from the other side of the wall is skipped here, so that
            // wall is not worked out twice.
            if (rc.sideNeighbor < 0 || rc.holeFits || s < 0 ||
                static_cast<std::size_t>(rc.sideNeighbor) >= cells.polygons.size()) {
                continue;
            }
            HexaPolygon& e = cells.polygons[static_cast<std::size_t>(rc.sideNeighbor)];
            const int* g = findValue(e.sideToEdge, wrap6(s + 3));
            if (g == nullptr || *g < 0 || static_cast<std::size_t>(*g) >= e.points.size()) {
                continue;
            }
            HexaNeighbor& re = e.neighbors[static_cast<std::size_t>(*g)];
            mergeSpan(c, l);
            mergeSpan(e, static_cast<std::size_t>(*g));
            // Tested only after the merging, so the wall spans are narrowed even when holes are
            // turned off.
            if (!param.enableHoles) {
                continue;
            }
            // The hole passes through both cells, so it has to fit the height range they have in
            // common, and both records get the same answer.
            const float lo = std::max(rc.bottomZ, re.bottomZ);
            const float hi = std::min(rc.topZ, re.topZ);
            if (wallHoleFit(lo, hi, layout) != WallHoleFit::None) {
                rc.holeFits = true;
                re.holeFits = true;
            }
        }
    }
}

} // namespace

// Gives the index of the matching row in kCubeSteps, or -1 when the cells are not one step apart.
// The tests rely on both coordinates having the same sum: (0, 1, -1) has dr = 1 and dq = 0 and
// gives 1.
int neighborDirection(const trimesh::ivec3& a, const trimesh::ivec3& b) {
    const int dq = b[0] - a[0];
    const int dr = b[1] - a[1];
    const int ds = b[2] - a[2];
    if (std::abs(dq) + std::abs(dr) + std::abs(ds) != 2) {
        return -1;
    }
    if (dq == 1) {
        return dr != 0 ? 5 : 0;
    }
    if (dr == 1) {
        return dq != 0 ? 2 : 1;
    }
    if (ds == 1) {
        return dq != 0 ? 3 : 4;
    }
    return -1;
}

// W is half a hole's height, P the pitch from one hole centre to the next, z0 the centre of the
// lowest hole and T0 its top. Radius 3, ratio 2.5 / 3, gap 1 and start 1 give W = 1.25, P = 3.5,
// z0 = 2.25 and T0 = 3.5.
HoleLayout::HoleLayout(float radius, const ColumnarHoleParam& param) {
    W = radius * param.holeRatio * 0.5f;
    P = 2.0f * W + param.holeGap;
    z0 = param.holeStart + W;
    T0 = param.holeStart + 2.0f * W;
    H = P * 0.5f;
}

// Asks whether the hole centred nearest the middle of the span lies strictly inside it; one that
// just touches an end does not fit. An inverted span has a negative half and never fits.
WallHoleFit wallHoleFit(float lo, float hi, const HoleLayout& layout) {
    // Holes of no size, or a pitch that is not positive, stack nothing.
    if (!(layout.W > 0.0f) || !(layout.P > 0.0f)) {
        return WallHoleFit::None;
    }
    const float mid = (hi + lo) * 0.5f;
    const float half = (hi - lo) * 0.5f;
    // Below the first centre there is no lower hole to choose, so only the first can fit. Its top
    // is the tighter end: with z0 = 2.25 and T0 = 3.5, a span of 0 to 4 has 3.5 - 2 = 1.5 < 2 and
    // gives Low.
    if (mid < layout.z0) {
        return layout.T0 - mid < half ? WallHoleFit::Low : WallHoleFit::None;
    }
    // j counts pitches up from the first hole. With W = 1.25 and P = 3.5, a span of 0 to 6 has its
    // middle at 3, so j = 0 and 0.75 + 1.25 = 2 < 3 gives Periodic.
    const float j = std::round((mid - layout.z0) / layout.P);
    return std::fabs((mid - layout.z0) - j * layout.P) + layout.W < half ? WallHoleFit::Periodic
                                                                         : WallHoleFit::None;
}

// Lays the cells out in columns 1.5 radii apart, rows running towards -y at twice D, with odd
// columns lowered by D so that they interlock.
HexaPolygons GenerateHexagonsGridArray(const HexagonArrayParam& param) {
    const float a = static_cast<float>(param.radius);
    const float X = a * 1.5f;
    const float D = static_cast<float>(a * 0.8660254037844385);
    // Taking wallWidth / sqrt(3) off the corner radius moves each side in by half the wall width,
    // so two facing sides stand one full width apart.
    const float R = static_cast<float>(a - static_cast<float>(param.wallWidth) / 1.732050807568877);

    HexaPolygons cells;
    cells.closeTop = true;
    cells.closeBottom = true;
    // A wall as wide as the pitch allows leaves no cell (a rounded R may still
    // come out a hair above zero).
    if (!(R > 0.0f) || !(param.wallWidth < 1.732050807568877 * param.radius)) {
        return cells;
    }
    cells.radius = R;
    // The radius is already set here, so an empty grid still reports the size its cells would have
    // had.
    if (param.rows < 1 || param.columns < 1) {
        return cells;
    }
    cells.polygons.reserve(std::size_t(param.rows) * std::size_t(param.columns));
    for (int row = 0; row < param.rows; ++row) {
        for (int k = 0; k < param.columns; ++k) {
            HexaPolygon cell;
            const float x = param.origin[0] + float(k) * X;
            float y = param.origin[1] - float(2 * row) * D;
            if (k % 2 == 1) {
                y = static_cast<float>(double(y) - double(D));
            }
            cell.center = trimesh::vec3(x, y, 0.0f);
            cell.points.reserve(6);
            for (int l = 0; l < 6; ++l) {
                // Corners go counterclockwise in steps of about 60 degrees from +x, the numbering
                // the side and corner rules rely on.
                const double angle = l * 1.0471975333333334;
                cell.points.emplace_back(static_cast<float>(x + R * std::cos(angle)),
                                         static_cast<float>(y + R * std::sin(angle)),
                                         param.origin[2]);
            }
            const int odd = k % 2;
            // The three parts sum to zero, and adding odd makes both numerators even, so the
            // halving is exact. Row 1, column 3 gives (3, -3, 0); one row further down adds (0,
            // -1, 1), direction 4.
            cell.coord = trimesh::ivec3(k, -(2 * row + k + odd) / 2, (2 * row - k + odd) / 2);
            cells.polygons.push_back(std::move(cell));
        }
    }
    return cells;
}

// The steps build on each other: maps before links, links before the combined neighbour, side
// links before holes. Clipped cells must arrive with their maps filled, as only complete ones are
// filled here.
void GenerateHexagonNeighbors(HexaPolygons& cells, const ColumnarHoleParam& param) {
    for (HexaPolygon& cell : cells.polygons) {
        if (cell.complete) {
            fillCompleteMaps(cell);
        }
        // Only grows the list, so spans already stored in the records survive.
        if (cell.neighbors.size() < cell.points.size()) {
            cell.neighbors.resize(cell.points.size());
        }
    }
    if (!cells.polygons.empty()) {
        const std::vector<std::vector<int>> adjacent = adjacentCells(cells);
        std::unordered_set<std::uint64_t> sideSettled;
        linkSides(cells, adjacent, sideSettled);
        linkCorners(cells, adjacent, sideSettled);
    }
    for (HexaPolygon& cell : cells.polygons) {
        for (std::size_t i = 0; i < cell.points.size(); ++i) {
            HexaNeighbor& r = cell.neighbors[i];
            // A corner link takes precedence over a side link; with neither, the record keeps the
            // side link's negative value.
            r.neighbor = r.cornerNeighbor >= 0 ? r.cornerNeighbor : r.sideNeighbor;
        }
    }
    fitHoles(cells, param);
}

} // namespace facetweave
