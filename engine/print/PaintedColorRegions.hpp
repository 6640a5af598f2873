#pragma once

// Colour painting of an object moved into regions: the part of a region
// painted with a filament goes to the region the object's region set gives
// that region painted with it; the unpainted rest stays.

#include "engine/geometry/ExPolygon.hpp"

#include <cstddef>
#include <functional>
#include <vector>

namespace Plyvex {

class Print;
class PrintObject;

// Per layer of the object, per filament (index 0 for filament 1), the areas
// painted with it.
using ColorSegmentsByLayer = std::vector<std::vector<ExPolygons>>;

// The painted multi-material segmentation of an object's layers; `cancel`
// throws once the print is canceled.
using ColorSegmentation = std::function<ColorSegmentsByLayer(const PrintObject& object,
                                                             const std::function<void()>& cancel)>;
// Installed by the multi-material code; null uninstalls it.
void set_color_segmentation(ColorSegmentation segmentation);

// Segments the object's painting and reassigns the painted material of every
// layer. Throws RuntimeError while no segmentation is installed, and
// CanceledException once the print is canceled.
void apply_painted_color_segmentation(PrintObject& object, const Print& print);

// Layers [begin, end): region slices reassigned by the painted areas, which
// are moved out of `segments`. A layer without painted areas is left alone.
void assign_color_segments(PrintObject& object, ColorSegmentsByLayer& segments, const Print& print,
                           size_t begin, size_t end);

} // namespace Plyvex
