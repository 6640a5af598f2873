#pragma once

// What changed between two copies of a model, told from ids, placements and
// timestamps alone: no mesh or paint data is compared.

#include "engine/model/ModelVolumeType.hpp"

#include <vector>

namespace Plyvex {

class Model;
class ModelObject;

// Same objects (by id) in the same order.
bool model_objects_same(const Model& first, const Model& second);
// `second` holds `first`'s objects in order, then more.
bool model_objects_appended(const Model& first, const Model& second);

// The volumes of the type differ in identity, count or placement.
bool volume_list_changed(const ModelObject& first, const ModelObject& second, ModelVolumeType type);
// The same over the listed types; a pair of different types is a change too.
bool volume_list_changed_any(const ModelObject& first, const ModelObject& second,
                             const std::vector<ModelVolumeType>& types);

// A model part's painting took a new timestamp; model parts added or removed
// are left to the volume list comparison.
bool support_painting_changed(const ModelObject& first, const ModelObject& second);
bool seam_painting_changed(const ModelObject& first, const ModelObject& second);
bool color_painting_changed(const ModelObject& first, const ModelObject& second);

} // namespace Plyvex
