#pragma once

#include "engine/geometry/Polygon.hpp"
#include "engine/model/ObjectBase.hpp"
#include "engine/model/Transformation.hpp"

#include <cstdint>

namespace Plyvex {

class ModelObject;

enum class ModelInstancePrintVolumeState : uint8_t {
    Inside = 0,
    PartlyOutside = 1,
    FullyOutside = 2,
};

// One placement of an object on the plate.
class ModelInstance final : public ObjectBase {
public:
    Transformation transformation;
    // The placement in the assembly view.
    Transformation assemble_transform;
    Vec3d offset_to_assembly = Vec3d::Zero();
    bool assemble_initialized = false;
    ModelInstancePrintVolumeState print_volume_state = ModelInstancePrintVolumeState::Inside;
    bool printable = true;
    bool use_loaded_id_for_label = false;
    int32_t arrange_order = 0;
    uint64_t loaded_id = 0;
    // A cache of its users; copied with the instance.
    Polygon outline;

    ModelObject* get_object() const { return m_object; }
    const Transform3d& get_matrix() const { return transformation.get_matrix(); }
    Vec3d get_offset() const { return transformation.get_offset(); }

private:
    friend class ModelObject;

    // A new placement with a fresh id.
    explicit ModelInstance(ModelObject* object) : m_object(object) {}
    // A new placement (fresh id) taking another's placement and printable flag.
    ModelInstance(ModelObject* object, const ModelInstance& other);
    // An exact copy, id and parent included.
    ModelInstance(const ModelInstance&) = default;
    ModelInstance& operator=(const ModelInstance&) = delete;

    ModelObject* m_object;
};

} // namespace Plyvex
