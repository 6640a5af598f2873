#include "engine/fill/FillAdaptive.hpp"

#include "engine/fill/AdaptiveOctree.hpp"

#include <cmath>

namespace Plyvex::FillAdaptive {

void Filler::fill_region(const InfillParams&, unsigned int, const FillDirection&, ExPolygon,
                         Polylines&) {
    if (octree == nullptr || octree->root == nullptr || octree->levels.empty())
        return;
    // The root cube, standing on its corner, spans its height around its centre.
    if (std::abs(z - octree->root->center.z()) > octree->levels.back().height * 0.5)
        return;
    throw_pattern_not_built("adaptivecubic/supportcubic");
}

} // namespace Plyvex::FillAdaptive
