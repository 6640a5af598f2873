#pragma once

#include "engine/model/ModelConfig.hpp"
#include "engine/model/ObjectBase.hpp"

#include <map>
#include <string>

namespace Plyvex {

class Model;

// A named material of the model; volumes refer to it by its key in the model.
class ModelMaterial final : public ObjectBase {
public:
    std::map<std::string, std::string> attributes;
    ModelConfigObject config;

    // A new material: fresh id, empty attributes and settings.
    explicit ModelMaterial(Model* model) : m_parent(model) {}
    // Keeps the id, the attributes and the settings with their id and timestamp.
    ModelMaterial(const ModelMaterial&) = default;
    ModelMaterial& operator=(const ModelMaterial&) = delete;

    Model* get_model() const { return m_parent; }

private:
    friend class Model;
    Model* m_parent;
};

} // namespace Plyvex
