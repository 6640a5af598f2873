#pragma once
// The voxel library's hollowing settings, handed to it by reference. The
// layout is the library's binary interface: callers write the fields at
// these offsets, so each one is checked below. Every field starts at zero;
// the caller sets them all.

#include <cstddef>
#include <cstdint>

namespace voxkit {

struct HollowingParameter {
    double thickness = 0;       // shell wall, in the mesh's length unit
    double precision = 0;       // voxel edge relative to half the wall, 0 to 1
    double offset = 0;          // extra outward offset of the outer surface
    double quality = 0;         // surface smoothing of the shell
    double closingDistance = 0; // gaps narrower than this are closed first
    bool fillEnabled = false;   // fill the hollow interior with a lattice
    std::int32_t fillType = 0;  // lattice kind; 0 the gyroid, the only one
    float fillScale = 0;        // factor on both lattice periods
    float fillRatio = 0;        // the lattice's share of the hollow, above 0 to 1
    float fillThickness = 0;    // narrowest lattice member, in the mesh's unit
    float fillSpacingXY = 0;    // lattice period across, in the mesh's unit
    float fillSpacingZ = 0;     // lattice period upwards, in the mesh's unit
};

static_assert(offsetof(HollowingParameter, thickness) == 0);
static_assert(offsetof(HollowingParameter, precision) == 8);
static_assert(offsetof(HollowingParameter, offset) == 16);
static_assert(offsetof(HollowingParameter, quality) == 24);
static_assert(offsetof(HollowingParameter, closingDistance) == 32);
static_assert(offsetof(HollowingParameter, fillEnabled) == 40);
static_assert(offsetof(HollowingParameter, fillType) == 44);
static_assert(offsetof(HollowingParameter, fillScale) == 48);
static_assert(offsetof(HollowingParameter, fillRatio) == 52);
static_assert(offsetof(HollowingParameter, fillThickness) == 56);
static_assert(offsetof(HollowingParameter, fillSpacingXY) == 60);
static_assert(offsetof(HollowingParameter, fillSpacingZ) == 64);
static_assert(sizeof(bool) == 1 && sizeof(float) == 4 && sizeof(double) == 8);

} // namespace voxkit
