// Cell-set conversions, outline queries and the integer path filter.
#include "facetweave/HexaPolygonQueries.h"

#include <atomic>
#include <limits>

#include "facetweave/PolygonRef.h"

namespace facetweave {

namespace {

// The sign is tested before the cast: a negative index, as an unlinked record holds, would
// otherwise turn into a huge unsigned value.
bool validCell(const HexaPolygons& cells, int cell) {
    return cell >= 0 && static_cast<std::size_t>(cell) < cells.polygons.size();
}

// Squares a length for comparison with squared distances. 10 gives 100, while a value above root
// gives the largest signed number instead of wrapping round.
std::int64_t squaredClamped(std::uint64_t v) {
    constexpr std::uint64_t root = 3037000499ull; // floor(sqrt(2^63 - 1))
    return v > root ? std::numeric_limits<std::int64_t>::max() : std::int64_t(v * v);
}

} // namespace

TriPolygons convertFromHexaPolygons(const HexaPolygons& cells) {
    TriPolygons out;
    out.reserve(cells.polygons.size());
    for (const HexaPolygon& c : cells.polygons) {
        out.push_back(c.points);
    }
    return out;
}

HexaPolygons convertFromTriPolygons(const TriPolygons& polygons, const trimesh::ivec3& t) {
    HexaPolygons cells;
    cells.closeTop = true;
    cells.closeBottom = true;
    cells.radius = 0.0f;
    cells.polygons.resize(polygons.size());
    for (std::size_t j = 0; j < polygons.size(); ++j) {
        cells.polygons[j].points = polygons[j];
        // Only a set of exactly three polygons gets coordinates, each repeating its own entry of
        // t: with t = (4, 7, 9), polygon 1 gets (7, 7, 7). For other counts t is ignored.
        if (polygons.size() == 3) {
            cells.polygons[j].coord = trimesh::ivec3(t[int(j)], t[int(j)], t[int(j)]);
        }
    }
    return cells;
}

TriPolygons traitCurrentPolygons(const HexaPolygons& cells, int cell) {
    if (!validCell(cells, cell)) {
        return {};
    }
    return {cells.polygons[std::size_t(cell)].points};
}

TriPolygons traitDirctionPolygon(const HexaPolygons& cells, int cell, int direction) {
    if (!validCell(cells, cell) || direction < 0 || direction > 5) {
        return {};
    }
    // The direction is used as a record index, without going through sideToEdge, so it equals the
    // side number only where edges and sides are numbered alike, as in a complete cell. Cells not
    // linked yet may have no records.
    const auto& records = cells.polygons[std::size_t(cell)].neighbors;
    if (std::size_t(direction) >= records.size()) {
        return {};
    }
    const int n = records[std::size_t(direction)].neighbor;
    if (!validCell(cells, n)) {
        return {};
    }
    return {cells.polygons[std::size_t(n)].points};
}

// Follows the records in order, so a neighbour named by two records appears twice in the result.
TriPolygons traitNeighborPolygons(const HexaPolygons& cells, int cell) {
    TriPolygons out;
    if (!validCell(cells, cell)) {
        return out;
    }
    for (const HexaNeighbor& r : cells.polygons[std::size_t(cell)].neighbors) {
        if (validCell(cells, r.neighbor)) {
            out.push_back(cells.polygons[std::size_t(r.neighbor)].points);
        }
    }
    return out;
}

void translateTriPolygon(TriPolygon& polygon, const trimesh::vec3& offset) {
    // Atomic so that rings shared between threads may be moved concurrently.
    for (trimesh::vec3& p : polygon) {
        // Each coordinate is added on its own: concurrent moves lose no offset, but a reader in
        // between can see a point moved in x and not yet in y.
        for (int c = 0; c < 3; ++c) {
            std::atomic_ref<float>(p[c]).fetch_add(offset[c]);
        }
    }
}

void simplifyPolygons(ClipperLib::Paths& paths, std::uint64_t minSegmentLength,
                      std::uint64_t maxDeviation) {
    const std::int64_t minSq = squaredClamped(minSegmentLength);
    const std::int64_t devSq = squaredClamped(maxDeviation);
    for (std::size_t i = 0; i < paths.size();) {
        PolygonRef(paths[i]).simplify(minSq, devSq);
        if (paths[i].size() < 3) {
            // The last path fills the gap, so the order of the paths is not kept. The index stays
            // put because the path just moved in has not been simplified yet; the test avoids
            // moving the last path onto itself.
            if (i + 1 != paths.size()) {
                paths[i] = std::move(paths.back());
            }
            paths.pop_back();
            continue;
        }
        ++i;
    }
}

} // namespace facetweave
