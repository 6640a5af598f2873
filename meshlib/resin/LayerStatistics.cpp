// Resin volume and per-layer areas of a filled result record.
#include "facetweave/DLPData.h"
#include "facetweave/InscribedCircle.h"

#include <algorithm>

namespace facetweave {

void DLPData::calculateVolumeAreas(SliceInfo& info) const {
    const int n = layers();
    if (n <= 0) {
        return;
    }
    info.layerInfos.resize(static_cast<std::size_t>(n));
    // Each layer stands for the slab between the boundary below it and the
    // next one up. The cuts of a slice lie in the middle of their layers, the
    // first ones (the initial rule) at their tops: a cut at least three
    // quarters of the top spacing above the boundary below it is a top cut.
    // In double: a loaded record may hold any heights.
    const double spacing = n >= 2 ? double((*layers_)[n - 1].z) - double((*layers_)[n - 2].z) : 0.0;
    double below = 0.0;
    double volume = 0.0;
    for (int i = 0; i < n; ++i) {
        const DLPLayer& layer = (*layers_)[i];
        const double z = double(layer.z);
        const bool topCut = n >= 2 && z - below >= 0.75 * spacing;
        const double above = std::max(below, topCut ? z : 2.0 * z - below);
        const double thickness = above - below;
        LayerInfo& record = info.layerInfos[i];
        record = LayerInfo{};
        for (const ClipperLib::Path& path : layer.paths) {
            const double a = ClipperLib::Area(path) / 1000.0 / 1000.0;
            record.area += a;
            record.maxArea = std::max(record.maxArea, a);
        }
        record.maxInscribedRadius = double(largestInscribedCircle(layer.paths).radius) / 1000.0;
        volume += (thickness / 1e6) * record.area / 1e6;
        below = above;
    }
    info.volume = volume;
}

} // namespace facetweave
