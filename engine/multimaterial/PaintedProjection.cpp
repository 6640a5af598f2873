#include "engine/multimaterial/PaintedProjection.hpp"

#include "engine/geometry/SegmentDistance.hpp"
#include "engine/model/IndexedMesh.hpp"
#include "engine/model/ModelVolume.hpp"
#include "engine/multimaterial/LoadedPainting.hpp"
#include "engine/print/Layer.hpp"
#include "engine/print/LayerPassLoop.hpp"
#include "engine/print/PrintObject.hpp"

#include <algorithm>
#include <cmath>
#include <span>
#include <utility>

namespace Plyvex {
namespace {

constexpr float projection_layer_epsilon = 1e-4f;
constexpr float projection_plane_tolerance = 0.001f;
constexpr double projection_margin = 5000.000000000001;
constexpr double projection_close_sq = 25000000.000000007;
// Past the square root of the closeness limit, with a unit to spare.
constexpr double projection_near = 5001.;
// The finer cells of a grid cell's entries: 0.5 mm, or wider so that one
// grid cell gets at most about 64 of them across.
constexpr int64_t projection_fine_cell = 500000;
constexpr int64_t projection_fine_cells = 64;
// cos²(30°): a contour segment further from parallel is not under the facet.
const double projection_parallel_limit = std::pow(std::cos(0.5235987755982988), 2);

int32_t projection_scaled(float mm) {
    return int32_t(std::lround(double(mm) / 1e-6));
}

double projection_sq(double x, double y) {
    return x * x + y * y;
}

// One painted line searched on one layer's grid.
class PaintedPieceVisitor {
public:
    PaintedPieceVisitor(const SegmentGrid& grid, std::vector<PaintedPiece>& out)
        : m_grid(grid), m_out(out) {}

    // Starts the search of one painted line.
    void start(const Line& line, int32_t color) {
        m_line = line;
        m_color = color;
        m_reach = line.euclidean_length() + projection_margin;
        m_near = BoundingBox();
        m_near.include(line.a);
        m_near.include(line.b);
        m_near.inflate(projection_near);
        m_seen.clear();
    }

    bool operator()(uint64_t row, uint64_t column) {
        const std::span<const SegmentGrid::Entry> entries = m_grid.cell_entries(row, column);
        if (entries.empty())
            return true;
        const FineCells& fine = fine_cells(row * m_grid.columns() + column, entries);
        // Only the entries whose boxes may meet the line's surroundings, in
        // the cell's own order.
        const int64_t x0 = std::max<int64_t>(m_near.min.x, fine.min_x);
        const int64_t y0 = std::max<int64_t>(m_near.min.y, fine.min_y);
        const int64_t x1 = std::min<int64_t>(m_near.max.x, fine.max_x);
        const int64_t y1 = std::min<int64_t>(m_near.max.y, fine.max_y);
        if (x0 > x1 || y0 > y1)
            return true;
        m_candidates.clear();
        for (int64_t r = (y0 - fine.min_y) / fine.size; r <= (y1 - fine.min_y) / fine.size; ++r)
            for (int64_t c = (x0 - fine.min_x) / fine.size; c <= (x1 - fine.min_x) / fine.size;
                 ++c) {
                const size_t cell = size_t(r * fine.columns + c);
                m_candidates.insert(m_candidates.end(), fine.positions.begin() + fine.starts[cell],
                                    fine.positions.begin() + fine.starts[cell + 1]);
            }
        std::sort(m_candidates.begin(), m_candidates.end());
        m_candidates.erase(std::unique(m_candidates.begin(), m_candidates.end()),
                           m_candidates.end());
        for (const uint32_t k : m_candidates)
            examine(entries[k]);
        return true;
    }

private:
    // The entries of one grid cell filed again into square cells of their
    // own by the entries' boxes: the grid's cells hold far more segments than
    // one facet's cut comes near, and a box that meets the line's
    // surroundings shares at least one of these cells with them.
    struct FineCells {
        int64_t min_x = 0, min_y = 0, max_x = 0, max_y = 0;
        int64_t size = 1, columns = 0;
        std::vector<uint32_t> starts;
        // Positions in the grid cell's entry list.
        std::vector<uint32_t> positions;
    };

    static BoundingBox entry_box(const GridContour& contour, size_t segment) {
        BoundingBox box;
        box.include(contour.point(segment));
        box.include(contour.segment_end(segment));
        return box;
    }

    const FineCells& fine_cells(size_t cell, std::span<const SegmentGrid::Entry> entries) {
        if (m_fine.empty())
            m_fine.resize(size_t(m_grid.rows() * m_grid.columns()));
        FineCells& fine = m_fine[cell];
        if (!fine.starts.empty())
            return fine;
        const std::vector<GridContour>& contours = m_grid.contours();
        BoundingBox all;
        for (const SegmentGrid::Entry& entry : entries)
            all.include(entry_box(contours[entry.first], entry.second));
        fine.min_x = all.min.x;
        fine.min_y = all.min.y;
        fine.max_x = all.max.x;
        fine.max_y = all.max.y;
        const int64_t extent = std::max(fine.max_x - fine.min_x, fine.max_y - fine.min_y);
        fine.size = std::max<int64_t>(projection_fine_cell, extent / projection_fine_cells + 1);
        fine.columns = (fine.max_x - fine.min_x) / fine.size + 1;
        const int64_t rows = (fine.max_y - fine.min_y) / fine.size + 1;
        fine.starts.assign(size_t(rows * fine.columns) + 1, 0);
        const auto for_each_cell = [&](const BoundingBox& box, auto&& f) {
            for (int64_t r = (box.min.y - fine.min_y) / fine.size;
                 r <= (box.max.y - fine.min_y) / fine.size; ++r)
                for (int64_t c = (box.min.x - fine.min_x) / fine.size;
                     c <= (box.max.x - fine.min_x) / fine.size; ++c)
                    f(size_t(r * fine.columns + c));
        };
        for (const SegmentGrid::Entry& entry : entries)
            for_each_cell(entry_box(contours[entry.first], entry.second),
                          [&](size_t c) { ++fine.starts[c + 1]; });
        for (size_t c = 1; c < fine.starts.size(); ++c)
            fine.starts[c] += fine.starts[c - 1];
        fine.positions.resize(fine.starts.back());
        std::vector<uint32_t> next(fine.starts.begin(), fine.starts.end() - 1);
        for (size_t k = 0; k < entries.size(); ++k)
            for_each_cell(entry_box(contours[entries[k].first], entries[k].second),
                          [&](size_t c) { fine.positions[next[c]++] = uint32_t(k); });
        return fine;
    }

    void examine(const SegmentGrid::Entry& entry) {
        const GridContour& contour = m_grid.contours()[entry.first];
        const Line segment(contour.point(entry.second), contour.segment_end(entry.second));
        // A segment whose box keeps clear of the line's box by more than the
        // closeness distance can come close to it nowhere: integer compares
        // reject most of a cell's segments.
        if (std::max(segment.a.x, segment.b.x) < m_near.min.x ||
            std::min(segment.a.x, segment.b.x) > m_near.max.x ||
            std::max(segment.a.y, segment.b.y) < m_near.min.y ||
            std::min(segment.a.y, segment.b.y) > m_near.max.y)
            return;
        // The direction test needs no square root, so it goes first: most
        // segments of a cell run across the line.
        const double ux = double(m_line.b.x) - double(m_line.a.x);
        const double uy = double(m_line.b.y) - double(m_line.a.y);
        const double vx = double(segment.b.x) - double(segment.a.x);
        const double vy = double(segment.b.y) - double(segment.a.y);
        const double dot = ux * vx + uy * vy;
        if (!(dot * dot >
              projection_sq(ux, uy) * projection_sq(vx, vy) * projection_parallel_limit))
            return;
        const double far_sq = std::pow(segment.euclidean_length() + m_reach, 2);
        if (squared_distance(segment.a, m_line.a) > far_sq ||
            squared_distance(segment.b, m_line.a) > far_sq ||
            squared_distance(segment.a, m_line.b) > far_sq ||
            squared_distance(segment.b, m_line.b) > far_sq)
            return;
        if (std::find(m_seen.begin(), m_seen.end(), entry) != m_seen.end())
            return;
        Point foot;
        if (!(line_foot_point_sq_distance(segment, m_line.a, foot) < projection_close_sq ||
              line_foot_point_sq_distance(segment, m_line.b, foot) < projection_close_sq ||
              line_foot_point_sq_distance(m_line, segment.a, foot) < projection_close_sq ||
              line_foot_point_sq_distance(m_line, segment.b, foot) < projection_close_sq))
            return;
        Point pa = project(segment, m_line.a, vx, vy);
        Point pb = project(segment, m_line.b, vx, vy);
        if (squared_distance(pa, segment.a) > squared_distance(pb, segment.a))
            std::swap(pa, pb);
        m_seen.push_back(entry);
        m_out.push_back(PaintedPiece{entry.first, entry.second, Line(pa, pb), m_color});
    }

    static Point project(const Line& segment, const Point& x, double vx, double vy) {
        const double length_sq = projection_sq(vx, vy);
        double t = 0;
        if (length_sq > 0)
            t = ((double(x.x) - double(segment.a.x)) * vx +
                 (double(x.y) - double(segment.a.y)) * vy) /
                length_sq;
        t = std::clamp(t, 0., 1.);
        return Point(int32_t(double(segment.a.x) + int64_t(vx * t)),
                     int32_t(double(segment.a.y) + int64_t(vy * t)));
    }

    const SegmentGrid& m_grid;
    std::vector<PaintedPiece>& m_out;
    Line m_line;
    int32_t m_color = 0;
    double m_reach = 0;
    BoundingBox m_near;
    // A facet's cut meets only a few contour segments: a list beats a hash set,
    // and it is kept from line to line.
    std::vector<SegmentGrid::Entry> m_seen;
    // By grid cell, built when a line first reaches the cell.
    std::vector<FineCells> m_fine;
    std::vector<uint32_t> m_candidates;
};

bool projection_boxes_overlap(const Line& line, const BoundingBox& box) {
    BoundingBox line_box;
    line_box.include(line.a);
    line_box.include(line.b);
    return boxes_overlap(line_box, box);
}

bool projection_inside(const Point& p, const BoundingBox& box) {
    return p.x >= box.min.x && p.x <= box.max.x && p.y >= box.min.y && p.y <= box.max.y;
}

} // namespace

void project_painted_triangles(const PrintObject& object, const ModelVolume& volume,
                               size_t extruders, const std::vector<SegmentGrid>& grids,
                               const std::vector<ExPolygons>& layer_inputs,
                               PaintedPieceTable& table, const std::function<void()>& cancel) {
    if (cancel)
        cancel();
    if (!volume.is_model_part() || extruders == 0)
        return;
    std::vector<IndexedMesh> by_state;
    loaded_painting(volume).facets_by_state(by_state);
    const Eigen::Matrix4f transform =
        object.trafo().matrix().cast<float>() * volume.get_matrix().matrix().cast<float>();
    const LayerPtrs& layers = object.layers();
    const size_t count = std::min({layers.size(), grids.size(), layer_inputs.size()});

    // Each painted facet placed, its corners sorted by height, with the range
    // of layers whose slicing planes it may cross.
    struct FacetCut {
        std::array<Eigen::Vector3f, 3> p;
        int32_t color = 0;
        size_t first = 0;
        size_t end = 0;
    };
    std::vector<FacetCut> cuts;
    for (size_t state = 1; state <= extruders && state <= size_t(max_paint_state); ++state) {
        const IndexedMesh& painted = by_state[state];
        const size_t base = cuts.size();
        cuts.resize(base + painted.indices.size());
        parallel_for_layers(painted.indices.size(), 1024, [&](size_t t) {
            FacetCut& cut = cuts[base + t];
            cut.color = int32_t(state);
            std::array<Eigen::Vector3f, 3>& p = cut.p;
            for (int k = 0; k < 3; ++k) {
                const Vec3f& v = painted.vertices[size_t(painted.indices[t][k])];
                const Eigen::Vector4f h = transform * Eigen::Vector4f(v.x(), v.y(), v.z(), 1.f);
                p[size_t(k)] = h.head<3>();
            }
            std::sort(p.begin(), p.end(), [](const Eigen::Vector3f& l, const Eigen::Vector3f& r) {
                return l.z() < r.z();
            });
            // A facet flat in one plane has no long edge to cut; its outline
            // already belongs to the neighbouring facets.
            if (!(p[2].z() > p[0].z()))
                return;
            const double lo = double(float(p[0].z() - projection_layer_epsilon));
            const double hi = double(float(p[2].z() + projection_layer_epsilon));
            const auto first =
                std::upper_bound(layers.begin(), layers.end(), lo,
                                 [](double z, const Layer* l) { return z < l->slice_z; });
            const auto end = std::upper_bound(
                first, layers.end(), hi, [](double z, const Layer* l) { return z < l->slice_z; });
            cut.first = std::min(size_t(first - layers.begin()), count);
            cut.end = std::min(size_t(end - layers.begin()), count);
        });
    }
    // The facets of each layer, in the order above: every layer is then
    // searched by one task, which alone writes its list.
    std::vector<size_t> starts(count + 1, 0);
    for (const FacetCut& cut : cuts)
        for (size_t j = cut.first; j < cut.end; ++j)
            ++starts[j + 1];
    for (size_t j = 0; j < count; ++j)
        starts[j + 1] += starts[j];
    std::vector<uint32_t> facets(starts[count]);
    {
        std::vector<size_t> next(starts.begin(), starts.end() - 1);
        for (size_t f = 0; f < cuts.size(); ++f)
            for (size_t j = cuts[f].first; j < cuts[f].end; ++j)
                facets[next[j]++] = uint32_t(f);
    }
    const Point offset = object.center_offset();
    parallel_for_layers(count, 1, [&](size_t j) {
        if (starts[j] == starts[j + 1] || layer_inputs[j].empty())
            return;
        const double slice_z = layers[j]->slice_z;
        const float z = float(slice_z);
        const BoundingBox& box = grids[j].box();
        PaintedPieceVisitor visitor(grids[j], table.layers[j]);
        for (size_t k = starts[j]; k < starts[j + 1]; ++k) {
            const FacetCut& cut = cuts[facets[k]];
            const std::array<Eigen::Vector3f, 3>& p = cut.p;
            const float z0 = p[0].z(), z1 = p[1].z(), z2 = p[2].z();
            if (z0 > z + projection_plane_tolerance || z > z2 + projection_plane_tolerance)
                continue;
            const float ta = (z - z0) / (z2 - z0);
            const Eigen::Vector3f a = p[0] + (p[2] - p[0]) * ta;
            Eigen::Vector3f b;
            if ((std::abs(z0 - z1) <= projection_plane_tolerance &&
                 std::abs(z1 - z) <= projection_plane_tolerance) ||
                (std::abs(z1 - z2) <= projection_plane_tolerance &&
                 std::abs(z1 - z) <= projection_plane_tolerance))
                b = p[1];
            else if (double(z1) > slice_z)
                b = p[0] + (p[1] - p[0]) * ((z - z0) / (z1 - z0));
            else
                b = p[1] + (p[2] - p[1]) * ((z - z1) / (z2 - z1));
            Line line(
                Point(projection_scaled(a.x()) - offset.x, projection_scaled(a.y()) - offset.y),
                Point(projection_scaled(b.x()) - offset.x, projection_scaled(b.y()) - offset.y));
            if (!projection_inside(line.a, box) || !projection_inside(line.b, box)) {
                if (!projection_boxes_overlap(line, box) || !line.crop_to_box(box))
                    continue;
            }
            visitor.start(line, cut.color);
            grids[j].visit_cells_along_segment(line.a, line.b, visitor);
        }
    });
}

} // namespace Plyvex
