// The host's uniform layer-height computations.
#include "hubcore/LayerHeight.h"

#include "hubcore/CallLog.h"

#include <trimesh/TriMesh.h>

#include <algorithm>
#include <cmath>

namespace halverin_kernel {

namespace {

// Answers layer-height requests from three process-wide heights and the vertical extent of the
// meshes. The heights live in the static inside limits(), so a set or reset affects later
// computations but not profiles already returned. A profile can go from
// getLayerHeightProfileAdaptive through smoothHeightProfile to generateObjectLayers, which reads
// just its second value and cuts the extent into layers.
struct LayerLimits {
    float minimum = 0.05f;
    float maximum = 0.3f;
    float process = 0.2f;
};

LayerLimits& limits() {
    static LayerLimits heights;
    return heights;
}

// Height of the meshes above the bed (their lowest point stands on it).
double meshesHeight(const MeshList& meshes) {
    float low = 0.0f;
    float high = 0.0f;
    // The first vertex seeds both bounds, so meshes that lie wholly above or below zero are not
    // stretched to include it. With no vertices the height is 0.
    bool any = false;
    for (const auto& mesh : meshes) {
        if (!mesh)
            continue;
        for (const auto& v : mesh->vertices) {
            low = any ? std::min(low, v[2]) : v[2];
            high = any ? std::max(high, v[2]) : v[2];
            any = true;
        }
    }
    return any ? double(high) - double(low) : 0.0;
}

} // namespace

float currentMinLayerHeight() {
    return limits().minimum;
}

float currentMaxLayerHeight() {
    return limits().maximum;
}

float currentProcessLayerHeight() {
    return limits().process;
}

void setCurrentLayerHeights(float minimum, float maximum, float process) {
    limits() = LayerLimits{minimum, maximum, process};
}

void resetLayerHeights() {
    limits() = LayerLimits();
}

std::vector<double> getLayerHeightProfileAdaptive(const MeshList& meshes, float quality) {
    logCall(QStringLiteral("getLayerHeightProfileAdaptive %1").arg(double(quality)));
    // Clamping keeps the result between the two limits. With the default heights, quality 0.5
    // gives 0.3 + (0.05 - 0.3) * 0.5 = 0.175.
    const double q = std::clamp(double(quality), 0.0, 1.0);
    const double h =
        double(limits().maximum) + (double(limits().minimum) - double(limits().maximum)) * q;
    const double top = meshesHeight(meshes);
    // Two pairs, one at the bottom and one at the top, with the same layer height.
    return {0.0, h, top, h};
}

std::vector<double> smoothHeightProfile(const std::vector<double>& profile, const MeshList&,
                                        unsigned int radius, bool keepMin) {
    logCall(QStringLiteral("smoothHeightProfile %1 %2").arg(radius).arg(keepMin));
    return profile;
}

std::vector<double> generateObjectLayers(const std::vector<double>& profile,
                                         const MeshList& meshes) {
    logCall(QStringLiteral("generateObjectLayers"));
    const double top = meshesHeight(meshes);
    // Index 1 is the layer height of the first pair; a profile that is too short or has no
    // positive value there falls back to the process height.
    const double h =
        profile.size() >= 2 && profile[1] > 0.0 ? profile[1] : double(limits().process);
    std::vector<double> layers;
    if (top <= 0.0 || h <= 0.0)
        return layers;
    // The small subtraction keeps rounding error from adding a sliver layer: a quotient of
    // 3.0000000000000004 still gives 3 layers, not 4.
    const auto count = size_t(std::ceil(top / h - 1e-9));
    layers.reserve(2 * count);
    for (size_t i = 0; i < count; ++i) {
        layers.push_back(double(i) * h);
        // The last layer is cut at the top: a height of 1.0 with layers of 0.3 gives 4 layers, the
        // last from 0.9 to 1.0.
        layers.push_back(i + 1 == count ? top : double(i + 1) * h);
    }
    return layers;
}

} // namespace halverin_kernel
