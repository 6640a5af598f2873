#pragma once

// The width of an automatic brim: wider for tall, slender parts on a stiff-less
// footprint, for large parts of materials that shrink over a short length, for
// fast prints and for materials that hold the bed poorly; at most 18 mm.

#include "engine/geometry/ExPolygon.hpp"

#include <vector>

namespace Plyvex {

class ModelVolume;
class PrintObject;

// Second moments of area (scaled units^4) of all islands about their common
// centroid: ixx about the horizontal axis, iyy about the vertical one. False,
// leaving both alone, when no island has a contour of 3 points or more or
// their total area is zero.
bool footprint_second_moments(const ExPolygons& islands, double& ixx, double& iyy);

// The brim width (mm, 0 to 18) for the islands of a group of volumes;
// `height` receives the height of the volumes' model parts.
double auto_brim_width(double adhesion, double max_speed,
                       const std::vector<const ModelVolume*>& volumes, const ExPolygons& islands,
                       double& height);

// 2 when a volume prints its first-layer walls in "PETG", 0.5 in "TPU"; the
// last such match wins; 1 otherwise.
double brim_adhesion_factor(const PrintObject& object);

} // namespace Plyvex
