#pragma once
// The hollow's interior fill: a gyroid lattice whose members take the fill
// ratio's share of space. The gyroid needs no support inside a closed
// hollow, and both its members and its open space are each one connected
// network, so every member holds on to the wall and no pocket of open space
// is cut off from the rest.

#include "voxkit/HollowingParameter.h"

#include <optional>

namespace voxkit {

class GyroidFill {
public:
    // The lattice `parameter` asks for on a grid of `voxel` edges, or none
    // when its fill fields are out of range: a ratio outside 0 to 1 (0
    // excluded), a kind other than 0, a scale or spacing not positive, a
    // member width negative, any of them not finite. The period across is
    // the scale times the spacing across, upwards the scale times the spacing
    // upwards; each grows where the ratio would make the lattice's thinnest
    // member narrower than the member width or three voxels, or its thinnest
    // opening narrower than three voxels, so that the grid resolves both.
    static std::optional<GyroidFill> fromParameter(const HollowingParameter& parameter,
                                                   double voxel);

    // A ratio of 1 fills the hollow whole: there is no open space to draw.
    bool solid() const { return m_ratio >= 1.0; }

    // The lattice as a level set at a point (mesh units): zero on its
    // surface, positive inside a member, negative in the open space; near the
    // surface 0.45 to 1.75 times the distance to it where the two periods are
    // equal. Pure and thread-safe.
    float level(double x, double y, double z) const;

private:
    GyroidFill(double ratio, double periodAcross, double periodUp);

    double m_ratio;
    double m_periodAcross;
    double m_periodUp;
    double m_threshold; // members where the gyroid's value is below it
};

} // namespace voxkit
