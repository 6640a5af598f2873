#pragma once

// A stand-in for the wall generator, which lives above the print: walls the
// outline of every slice with one loop and leaves the slices shrunk by 0.1 mm
// as infill area and by 0.2 mm as the area without overlap. Enough for the
// print's own steps to run over real slices.

#include "engine/geometry/ops/OffsetFamilies.hpp"
#include "engine/print/PerimeterGeneratorInput.hpp"
#include "engine/slicing/ExtrusionLoop.hpp"
#include "engine/slicing/SurfaceLists.hpp"

namespace Plyvex::test {

inline void outline_wall_generator(const PerimeterGeneratorInput& in, WallGeneratorRoad) {
    constexpr float mm = 1000000.f;
    for (const Surface& s : in.slices->surfaces) {
        ExtrusionPath path(ExtrusionRole::OuterWall);
        path.polyline.points = s.expolygon.contour.points;
        path.polyline.points.push_back(s.expolygon.contour.points.front());
        ExtrusionPaths paths{path};
        in.wall_entities->entities.push_back(new ExtrusionLoop(std::move(paths), 0));
        surfaces_append(in.fill_surfaces->surfaces, offset_to_expolygons(s.expolygon, -0.1f * mm),
                        SurfaceType::Internal);
        ExPolygons inner = offset_to_expolygons(s.expolygon, -0.2f * mm);
        in.fill_no_overlap_expolygons->insert(in.fill_no_overlap_expolygons->end(), inner.begin(),
                                              inner.end());
    }
}

} // namespace Plyvex::test
