#pragma once
// Records an engine model and its settings as a binary scene file, so that a
// slice of the model API can be replayed through the scene road.

#include "engine/config/DynamicPrintConfig.hpp"
#include "engine/model/Model.hpp"

#include <string>

namespace stratum {

// One group per printable object whose first placement is printable and
// inside the build volume, one object record per volume; the settings go in
// as the scene settings. An unopenable file is logged.
void record_scene(const Plyvex::Model& model, const Plyvex::DynamicPrintConfig& config,
                  const std::string& path);

} // namespace stratum
