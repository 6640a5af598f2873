#pragma once
// Orders point indices by squared distance from a centre, then by x, then by
// y. Points are a flat sequence x0, y0, x1, y1, ...

#include <cstddef>
#include <vector>

namespace facetweave {

class DistanceOrder {
public:
    DistanceOrder(const std::vector<double>& coords, double cx, double cy)
        : coords_(coords), cx_(cx), cy_(cy) {}

    bool operator()(std::size_t i, std::size_t j) const {
        const double di = squaredDistance(i);
        const double dj = squaredDistance(j);
        if (di != dj) {
            return di < dj;
        }
        if (coords_[2 * i] != coords_[2 * j]) {
            return coords_[2 * i] < coords_[2 * j];
        }
        return coords_[2 * i + 1] < coords_[2 * j + 1];
    }

private:
    double squaredDistance(std::size_t i) const {
        const double dx = coords_[2 * i] - cx_;
        const double dy = coords_[2 * i + 1] - cy_;
        return dx * dx + dy * dy;
    }

    const std::vector<double>& coords_;
    double cx_;
    double cy_;
};

} // namespace facetweave
