/*
 * Files every polygon edge, the closing one included, under the cells it passes, then sorts the
 * buckets so that they can be read.
 */
#include "engine/walls/arachne/CellGrid.hpp"

namespace Plyvex::Arachne {

SegmentBucketGrid::SegmentBucketGrid(const Polygons& polygons, int32_t cell_size)
    : m_grid(cell_size) {
    for (uint32_t i = 0; i < polygons.size(); ++i) {
        const Points& pts = polygons[i].points;
        for (uint32_t k = 0; k < pts.size(); ++k) {
            const PolygonEdgeIndex edge{i, k};
            m_grid.cellsAlongSegment(pts[k], pts[k + 1 == pts.size() ? 0 : k + 1],
                                     [&](const Point& cell) {
                                         // Returning true keeps the walk going until the segment's
                                         // end cell.
                                         m_buckets.file(cell, edge);
                                         return true;
                                     });
        }
    }
    m_buckets.close();
}

} // namespace Plyvex::Arachne
