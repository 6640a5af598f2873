#pragma once
// The layer-height services behind the host's adaptive layer height tool. Each
// works on a temporary object made of the meshes, sliced with the settings'
// own entries; a null settings object counts as empty settings.

#include <stratum/Settings.h>

#include "trimesh/TriMesh.h"

#include <memory>
#include <vector>

namespace stratum {

using MeshList = std::vector<std::shared_ptr<trimesh::TriMesh>>;

std::vector<double> generateObjectLayers(std::shared_ptr<Settings> settings, MeshList meshes,
                                         std::vector<double> profile);
// Empty for an empty mesh list.
std::vector<double> getLayerHeightProfileAdaptive(std::shared_ptr<Settings> settings,
                                                  MeshList meshes, float quality);
std::vector<double> smooth_height_profile(std::shared_ptr<Settings> settings, MeshList meshes,
                                          std::vector<double> profile, unsigned radius,
                                          bool keepMin);
std::vector<double> updateObjectLayers(std::shared_ptr<Settings> settings, MeshList meshes,
                                       std::vector<double> profile);

} // namespace stratum
