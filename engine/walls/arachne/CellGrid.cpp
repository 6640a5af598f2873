#include "engine/walls/arachne/CellGrid.hpp"

namespace Plyvex::Arachne {

SegmentBucketGrid::SegmentBucketGrid(const Polygons& polygons, int32_t cell_size)
    : m_grid(cell_size) {
    size_t count = 0;
    for (const Polygon& p : polygons)
        count += p.points.size();
    m_cells.reserve(count);
    for (uint32_t i = 0; i < polygons.size(); ++i) {
        const Points& pts = polygons[i].points;
        for (uint32_t k = 0; k < pts.size(); ++k) {
            const PolygonEdgeIndex edge{i, k};
            m_grid.cellsAlongSegment(pts[k], pts[k + 1 == pts.size() ? 0 : k + 1],
                                     [&](const Point& cell) {
                                         m_cells[cell].push_back(edge);
                                         return true;
                                     });
        }
    }
}

void SegmentBucketGrid::collectNearby(const Point& q, int64_t r,
                                      std::vector<PolygonEdgeIndex>& out) const {
    out.clear();
    m_grid.nearbyCells(q, r, [&](const Point& cell) {
        const auto it = m_cells.find(cell);
        if (it != m_cells.end())
            out.insert(out.end(), it->second.begin(), it->second.end());
        return true;
    });
}

} // namespace Plyvex::Arachne
