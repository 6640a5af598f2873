#pragma once

// What model_settings.config and cut_information.xml say about an object and
// its volumes, kept by the project reader until the model is built.

#include "engine/model/IndexedMeshStats.hpp"
#include "engine/model/ModelObject.hpp"
#include "engine/model/ModelRecords.hpp"
#include "engine/model/ModelVolumeType.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace Plyvex {

using MetadataPairs = std::vector<std::pair<std::string, std::string>>;

struct VolumeSettingsRecord {
    int32_t first_triangle_id = 0;
    int32_t last_triangle_id = 0;
    // -1 for a volume given as a triangle range.
    int32_t subobject_id = -1;
    MetadataPairs metadata;
    MeshRepairCounts mesh_stats;
    ModelVolumeType part_type = ModelVolumeType::MODEL_PART;
    // Read from the settings file; a record made for a volume it does not
    // describe takes the type the model file gives.
    bool from_settings = false;
    std::optional<VolumeTextConfiguration> text_configuration;
    std::optional<VolumeEmbossShape> emboss_shape;
};

struct ObjectSettingsRecord {
    MetadataPairs metadata;
    std::vector<VolumeSettingsRecord> volumes;
};

struct CutConnectorRecord {
    int32_t volume_id = 0;
    int32_t type = 0;
    float r_tolerance = 0.f;
    float h_tolerance = 0.f;
};

// The cut identity of an object and the connectors its cut made.
struct CutInformationRecord {
    CutObjectBase cut_id;
    std::vector<CutConnectorRecord> connectors;
};

} // namespace Plyvex
