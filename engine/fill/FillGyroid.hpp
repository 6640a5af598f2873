#pragma once

// Gyroid infill: the horizontal section of a gyroid surface at the layer's
// height, as a family of waves whose shape changes continuously with z, so
// that successive layers stack into a three-dimensional lattice.

#include "engine/fill/Fill.hpp"

#include <vector>

namespace Plyvex {

// One sample of a wave, in wave units (one gyroid period is 2 pi).
struct GyroidSample {
    double x = 0;
    double y = 0;
};
using GyroidSamples = std::vector<GyroidSample>;

// The wave's height at x for a layer whose phase has the given sine and
// cosine; vertical waves run along y, flip picks the mirrored family.
double gyroid_wave_height(double x, double sin_z, double cos_z, bool vertical, bool flip);

// One period (or the whole width when it is shorter) of a wave family,
// sampled every quarter period and refined until no midpoint deviates by
// more than the tolerance (wave units) from its chord; ascending x.
GyroidSamples gyroid_period_samples(double width, double cos_z, double sin_z, bool vertical,
                                    bool flip, double tolerance);

// One wave across the whole width, the period repeated, offset by y0 and
// clamped to [0, height], scaled by scale into units (x and y exchanged for
// vertical waves).
Polyline gyroid_build_wave(const GyroidSamples& samples, double width, double height, double y0,
                           double scale, double cos_z, double sin_z, bool vertical, bool flip);

// Every wave of a layer at height z (units) for the adjusted density and the
// spacing (mm), over width x height wave units from the origin.
Polylines gyroid_wave_set(double z, double density, double spacing, double width, double height);

// The waves of a layer at height z (mm) over the region's box, its origin
// snapped to whole wave modules so that regions and layers line up;
// unclipped. None for a density (fraction) and spacing (mm) that give no
// line distance in [1, 2^30] units.
Polylines gyroid_region_waves(const ExPolygon& region, double z, float density, double spacing);

// Lines tracing a gyroid surface cut at the layer's height. The pattern turns
// with the filler's angle only, never from layer to layer, and its waves line
// up across regions and layers.
class FillGyroid : public Fill {
public:
    std::unique_ptr<Fill> clone() const override { return std::make_unique<FillGyroid>(*this); }
    // Density 0 or less, no number, or a line distance outside [1, 2^30]
    // units gives no lines.
    void fill_region(const InfillParams& params, unsigned int thickness_layers,
                     const FillDirection& direction, ExPolygon region, Polylines& out) override;
};

} // namespace Plyvex
