// Even-odd test of face centroids against outline groups in x-y.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <limits>
#include <vector>

#include "facetweave/ExactOrient.h"
#include "facetweave/MMeshT.h"

namespace facetweave {

namespace {

// A contour edge against the horizontal ray through a point c: it counts
// when one end lies above the ray and the other on it or below (so a ray
// through a vertex meets exactly one of its two edges), on the side of c its
// crossing lies, decided exactly. A face's centroid lies strictly inside the
// face, so once the outlines are edges of the mesh no rounding can put it on
// the wrong side of one, however thin the face.
struct ContourEdge {
    trimesh::dvec2 lo; // the lower end
    trimesh::dvec2 hi;
};

// One group's edges by bands of y, so that a point meets only the edges
// spanning its own band.
class GroupEdges {
public:
    explicit GroupEdges(const std::vector<std::vector<trimesh::vec2>>& group) {
        double y0 = std::numeric_limits<double>::max();
        double y1 = -y0;
        for (const auto& contour : group) {
            const std::size_t n = contour.size();
            for (std::size_t c = 0; c < n; ++c) {
                const trimesh::vec2& a = contour[c];
                const trimesh::vec2& b = contour[(c + 1) % n];
                minX = std::min(minX, double(a[0]));
                maxX = std::max(maxX, double(a[0]));
                if (a[1] == b[1]) {
                    continue; // never straddles a ray
                }
                const bool up = a[1] < b[1];
                edges_.push_back({up ? trimesh::dvec2(a[0], a[1]) : trimesh::dvec2(b[0], b[1]),
                                  up ? trimesh::dvec2(b[0], b[1]) : trimesh::dvec2(a[0], a[1])});
                y0 = std::min(y0, edges_.back().lo[1]);
                y1 = std::max(y1, edges_.back().hi[1]);
            }
        }
        minY = y0;
        maxY = y1;
        bands_ = std::clamp<int>(static_cast<int>(edges_.size() / 8), 1, 1 << 16);
        scale_ = y1 > y0 ? double(bands_) / (y1 - y0) : 0.0;
        members_.assign(static_cast<std::size_t>(bands_), {});
        for (std::size_t e = 0; e < edges_.size(); ++e) {
            for (int b = band(edges_[e].lo[1]); b <= band(edges_[e].hi[1]); ++b) {
                members_[static_cast<std::size_t>(b)].push_back(e);
            }
        }
    }

    // Crossings east and west of c.
    void count(const trimesh::dvec2& c, int& east, int& west) const {
        if (edges_.empty() || c[1] < minY || c[1] >= maxY) {
            return;
        }
        for (std::size_t e : members_[static_cast<std::size_t>(band(c[1]))]) {
            const ContourEdge& edge = edges_[e];
            if (!(edge.lo[1] <= c[1] && c[1] < edge.hi[1])) {
                continue;
            }
            // Going up the edge, c on its left means the crossing lies east.
            if (orientSign(edge.lo, edge.hi, c) >= 0) {
                ++east;
            } else {
                ++west;
            }
        }
    }

    double minX = std::numeric_limits<double>::max();
    double maxX = -std::numeric_limits<double>::max();
    double minY = 0.0;
    double maxY = 0.0;

private:
    int band(double y) const {
        const double b = std::floor((y - minY) * scale_);
        return b < 0.0 ? 0 : b >= double(bands_) ? bands_ - 1 : static_cast<int>(b);
    }

    std::vector<ContourEdge> edges_;
    int bands_ = 1;
    double scale_ = 0.0;
    std::vector<std::vector<std::size_t>> members_;
};

// The groups on a grid of their boxes: a point outside a group's box is
// outside all its closed contours, which then add an even count on either
// side, so only the groups whose box holds a centroid are counted.
class GroupGrid {
public:
    explicit GroupGrid(const std::vector<GroupEdges>& groups) {
        x0_ = y0_ = std::numeric_limits<double>::max();
        double x1 = -x0_;
        double y1 = -y0_;
        for (const GroupEdges& g : groups) {
            if (g.minX > g.maxX || g.minY >= g.maxY) {
                continue;
            }
            x0_ = std::min(x0_, g.minX);
            y0_ = std::min(y0_, g.minY);
            x1 = std::max(x1, g.maxX);
            y1 = std::max(y1, g.maxY);
        }
        cells_ = std::clamp<int>(static_cast<int>(std::sqrt(double(groups.size()))), 1, 1024);
        scaleX_ = x1 > x0_ ? double(cells_) / (x1 - x0_) : 0.0;
        scaleY_ = y1 > y0_ ? double(cells_) / (y1 - y0_) : 0.0;
        bins_.assign(std::size_t(cells_) * std::size_t(cells_), {});
        for (std::size_t i = 0; i < groups.size(); ++i) {
            const GroupEdges& g = groups[i];
            if (g.minX > g.maxX || g.minY >= g.maxY) {
                continue;
            }
            for (int j = cell(g.minY - y0_, scaleY_); j <= cell(g.maxY - y0_, scaleY_); ++j) {
                for (int k = cell(g.minX - x0_, scaleX_); k <= cell(g.maxX - x0_, scaleX_); ++k) {
                    bins_[std::size_t(j) * std::size_t(cells_) + std::size_t(k)].push_back(
                        static_cast<int>(i));
                }
            }
        }
    }

    // Groups whose box may hold p, in group order.
    const std::vector<int>& near(const trimesh::dvec2& p) const {
        return bins_[std::size_t(cell(p[1] - y0_, scaleY_)) * std::size_t(cells_) +
                     std::size_t(cell(p[0] - x0_, scaleX_))];
    }

private:
    int cell(double t, double scale) const {
        const double c = std::floor(t * scale);
        return c < 0.0 ? 0 : c >= double(cells_) ? cells_ - 1 : static_cast<int>(c);
    }

    double x0_ = 0.0;
    double y0_ = 0.0;
    double scaleX_ = 0.0;
    double scaleY_ = 0.0;
    int cells_ = 1;
    std::vector<std::vector<int>> bins_;
};

} // namespace

void MMeshT::innerFaces(const OutlineGroups& groups, const std::vector<int>& faceList,
                        std::vector<int>& out, bool listOnce) const {
    std::vector<GroupEdges> edges;
    edges.reserve(groups.size());
    for (const auto& group : groups) {
        edges.emplace_back(group);
    }
    const GroupGrid grid(edges);
    const int groupCount = static_cast<int>(groups.size());
    for (int f : faceList) {
        if (!validFace(f) || (faces[f].flags & kDeleted) != 0) {
            continue;
        }
        const MMeshFace& face = faces[f];
        trimesh::dvec2 centroid(0.0, 0.0);
        for (int v : face.corners) {
            centroid[0] += double(vertices[v].position[0]) / 3.0;
            centroid[1] += double(vertices[v].position[1]) / 3.0;
        }
        // The counts change only at groups that hold the centroid's ray;
        // between them the face is listed after every group while a count
        // is odd.
        int east = 0;
        int west = 0;
        const std::vector<int>& near = grid.near(centroid);
        for (std::size_t h = 0; h < near.size(); ++h) {
            const GroupEdges& g = edges[std::size_t(near[h])];
            if (centroid[0] < g.minX || centroid[0] > g.maxX) {
                continue;
            }
            g.count(centroid, east, west);
            if (east % 2 == 0 && west % 2 == 0) {
                continue;
            }
            int until = groupCount;
            for (std::size_t k = h + 1; k < near.size(); ++k) {
                const GroupEdges& later = edges[std::size_t(near[k])];
                if (centroid[0] >= later.minX && centroid[0] <= later.maxX &&
                    centroid[1] >= later.minY && centroid[1] < later.maxY) {
                    until = near[k];
                    break;
                }
            }
            for (int g2 = near[h]; g2 < until; ++g2) {
                out.push_back(face.index);
                if (listOnce) {
                    break;
                }
            }
            if (listOnce) {
                break;
            }
        }
    }
}

} // namespace facetweave
