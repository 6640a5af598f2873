// Resin volume and per-layer areas of a filled result record.
#include "facetweave/DLPData.h"
#include "facetweave/InscribedCircle.h"

namespace facetweave {

void DLPData::calculateVolumeAreas(SliceInfo& info) const {
    const int n = layers();
    if (n <= 0) {
        return;
    }
    info.layerInfos.resize(static_cast<std::size_t>(n));
    std::int64_t previousZ = 0;
    double volume = 0.0;
    for (int i = 0; i < n; ++i) {
        const DLPLayer& layer = (*layers_)[i];
        // The first cut is taken as the middle of its layer. In double: a
        // loaded record may hold any heights.
        const double thickness =
            previousZ != 0 ? double(layer.z) - double(previousZ) : 2.0 * double(layer.z);
        LayerInfo& record = info.layerInfos[i];
        record = LayerInfo{};
        for (const ClipperLib::Path& path : layer.paths) {
            const double a = ClipperLib::Area(path) / 1000.0 / 1000.0;
            record.area += a;
            record.maxArea = std::max(record.maxArea, a);
        }
        record.maxInscribedRadius = double(largestInscribedCircle(layer.paths).radius) / 1000.0;
        volume += (thickness / 1e6) * record.area / 1e6;
        previousZ = layer.z;
    }
    info.volume = volume;
}

} // namespace facetweave
