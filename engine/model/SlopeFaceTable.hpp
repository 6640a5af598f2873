#pragma once

// The mesh side of adaptive layer heights: an object's faces with their height
// span and tilt, and the largest layer height their slopes allow at a height.

#include <cstddef>
#include <vector>

namespace Plyvex {

class ModelObject;

struct SlopeFace {
    float z_low = 0.f;
    float z_high = 0.f;
    // |nz| and sqrt(nx^2 + ny^2) of the unit normal.
    float cos_tilt = 0.f;
    float sin_tilt = 0.f;
};

// The layer heights of the object's slicing parameters the table reads (mm).
struct SlopeLayerHeights {
    double layer_height = 0.;
    double min_layer_height = 0.;
    double max_layer_height = 0.;
};

// The height a face's slope allows for the deviation `deviation`.
float slope_limited_height(const SlopeFace& face, float deviation);

class SlopeFaceTable {
public:
    explicit SlopeFaceTable(const SlopeLayerHeights& heights) : m_heights(heights) {}

    // The faces of the object's model parts under its first placement, sorted
    // by lowest then highest z. The object must have a placement.
    void build(const ModelObject& object);
    // The height of the layer whose bottom lies at `print_z`, for a quality
    // factor from 0 (finest) to 1 (coarsest). `cursor` starts at 0 and is
    // passed back unchanged with rising `print_z`.
    float next_height(float print_z, float quality, size_t& cursor) const;

    const std::vector<SlopeFace>& faces() const { return m_faces; }

private:
    SlopeLayerHeights m_heights;
    std::vector<SlopeFace> m_faces;
};

} // namespace Plyvex
