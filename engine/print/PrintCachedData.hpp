#pragma once

// The sliced state of a print's objects as JSON: one document per object
// that owns its layers, with its layers, support layers and first-layer
// groups. The writers fill fresh values; the readers fill layers the loader
// has already created. Readers look members up with at(): a missing member
// or a value of the wrong kind raises the JSON library's error, a stored
// toolpath that cannot be rebuilt FileIOError.

#include "engine/geometry/BoundingBox.hpp"

#include <nlohmann/json.hpp>

#include <cstdint>

namespace Plyvex {

class ExtrusionEntityCollection;
class Layer;
class PrintObject;
class RegionLayer;
class SupportLayer;
struct FirstLayerGroup;

// [min x, min y, max x, max y]; the defined flag is not stored.
nlohmann::json bounding_box_to_json(const BoundingBox& box);
// The group with the volume ids it holds.
nlohmann::json first_layer_group_to_json(const FirstLayerGroup& group);
// {"entity_type": "collection", "no_sort", "entities"}; members that cannot
// be written are left out.
nlohmann::json collection_to_json(const ExtrusionEntityCollection& collection);
nlohmann::json region_layer_to_json(const RegionLayer& region_layer);
void convert_layer_to_json(nlohmann::json& out, const Layer& layer);
void convert_support_layer_to_json(nlohmann::json& out, const SupportLayer& layer);

// Append to the layer's lists (nothing is cleared first).
void extract_layer(const nlohmann::json& j, Layer& layer);
void extract_support_layer(const nlohmann::json& j, SupportLayer& layer);
void convert_layer_region_from_json(const nlohmann::json& j, RegionLayer& region_layer);
void extract_first_layer_group(const nlohmann::json& j, FirstLayerGroup& group);

// The id in an object's file name: the loaded id of its first instance's
// model instance when not 0, else that model instance's id; 0 without one.
uint64_t cached_data_identify_id(const PrintObject& object);

} // namespace Plyvex
