#pragma once
// The host's layer-height computations. A profile is a list of (height, layer
// height) pairs; an empty profile means uniform layers of the process height.
// This host answers every request with a uniform profile.

#include <memory>
#include <vector>

namespace trimesh {
class TriMesh;
}

namespace halverin_kernel {

using MeshList = std::vector<std::shared_ptr<trimesh::TriMesh>>;

float currentMinLayerHeight();
float currentMaxLayerHeight();
float currentProcessLayerHeight();
void setCurrentLayerHeights(float minimum, float maximum, float process);
// Back to the host's defaults: 0.05, 0.3 and 0.2.
void resetLayerHeights();

// A uniform profile whose layer height moves from the maximum (quality 0) to
// the minimum (quality 1).
std::vector<double> getLayerHeightProfileAdaptive(const MeshList& meshes, float quality);
// The profile as given: a uniform profile is already smooth.
std::vector<double> smoothHeightProfile(const std::vector<double>& profile, const MeshList& meshes,
                                        unsigned int radius, bool keepMin);
// (bottom, top) pairs from 0 to the top of the meshes, with the first layer
// height of the profile (the process height for an empty profile); the last
// layer ends at the top.
std::vector<double> generateObjectLayers(const std::vector<double>& profile,
                                         const MeshList& meshes);

} // namespace halverin_kernel
