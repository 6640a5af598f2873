#include "engine/model/ModelInstance.hpp"

namespace Plyvex {

ModelInstance::ModelInstance(ModelObject* object, const ModelInstance& other)
    : transformation(other.transformation), assemble_transform(other.assemble_transform),
      offset_to_assembly(other.offset_to_assembly), printable(other.printable), m_object(object) {}

} // namespace Plyvex
