#pragma once

// The JSON forms of surfaces, extrusion paths and whole extrusion-entity
// trees in the print's cached data. An entity is an object with
// "entity_type" "path", "multipath", "loop" or "collection"; variants are
// written as their base kind (slopes, orientation and a sloped loop's start
// and end pieces are not stored) and read back as plain paths and loops.
// Readers take members through at() only (see GeometryJson.hpp for the
// errors); a role above the last one or a surface type above 7 raises
// InvalidArgument.

#include "engine/slicing/ExtrusionEntityCollection.hpp"
#include "engine/slicing/ExtrusionPath.hpp"
#include "engine/slicing/Surface.hpp"

#include <nlohmann/json.hpp>

namespace Plyvex {

nlohmann::json surface_to_json(const Surface& surface);
Surface surface_from_json(const nlohmann::json& j);

// The reversal flag is not stored: a path read back may be reversed.
nlohmann::json extrusion_path_to_json(const ExtrusionPath& path);
ExtrusionPath extrusion_path_from_json(const nlohmann::json& j);

// Fills `out` with the entity's keys; the path objects (for a collection the
// member objects) go to `items`, which the caller passes empty and which is
// then moved into `out`. False, with a message on standard output, for an
// entity of no known kind; a collection leaves such members out.
bool convert_extrusion_to_json(nlohmann::json& out, nlohmann::json& items,
                               const ExtrusionEntity* entity);
// Builds the entity `j` describes and appends it to `target`. False, with a
// message on standard output and nothing appended, for an unknown
// "entity_type" or a collection member that fails so.
bool convert_extrusion_from_json(const nlohmann::json& j, ExtrusionEntityCollection& target);

} // namespace Plyvex
