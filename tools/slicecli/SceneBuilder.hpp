#pragma once
// The scene slicecli hands to the engine: one mesh standing in the middle of
// the bed, with the user's settings.

#include <stratum/VxScene.h>

#include "trimesh/TriMesh.h"

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace slicecli {

using SettingList = std::vector<std::pair<std::string, std::string>>;

// A scene of one object named `name` made of `mesh`, moved so that its box
// stands centred on the bed ("printable_area" of `settings`, else the
// engine's default), with the settings in order, writing to `output`.
std::shared_ptr<stratum::VxScene> build_scene(const SettingList& settings,
                                              const std::string& output,
                                              std::shared_ptr<trimesh::TriMesh> mesh,
                                              const std::string& name = "model");

} // namespace slicecli
