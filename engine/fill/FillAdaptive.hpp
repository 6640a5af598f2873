#pragma once

// Cubic infill refined where the object needs it (adaptive) or where support
// surfaces above need it (support cubic), drawn from an octree of the object.

#include "engine/fill/Fill.hpp"
#include "engine/geometry/Line.hpp"

#include <array>
#include <vector>

namespace Plyvex::FillAdaptive {

struct CubeLevel;
struct OctreeCube;

// The lines of one direction at one height, grown cube by cube.
struct OctreeSliceContext {
    const std::vector<CubeLevel>& levels;
    // Millimetres.
    double z;
    std::array<int, 8> visit_order;
    double cos_a;
    double sin_a;
    // Entry a grows the line of the cubes sharing address a; an entry whose
    // first x is the largest 32-bit integer is empty.
    Lines open_lines;
    // Lines that can no longer grow.
    Lines finished_lines;

    // direction_index 0, 1 or 2: lines at 0, 120 and -120 degrees.
    OctreeSliceContext(const AdaptiveOctree& octree, double z, size_t direction_index);
};

// Cuts the walls of the cube and its descendants at the context's height
// into lines; the root has address 0 and depth levels.size() - 1.
void generate_cube_lines(OctreeSliceContext& context, const OctreeCube& cube, size_t address,
                         int depth);

class Filler : public Fill {
public:
    std::unique_ptr<Fill> clone() const override { return std::make_unique<Filler>(*this); }
    // Lines in three directions, clipped to the region, hooked to each other
    // and joined along the boundary. No octree draws nothing.
    void fill_region(const InfillParams& params, unsigned int thickness_layers,
                     const FillDirection& direction, ExPolygon region, Polylines& out) override;
};

} // namespace Plyvex::FillAdaptive
