#pragma once

// The leaf comparisons of a baseline with texts of their own: transforms,
// points and three-component vectors, painted facets and file names.

#include "baseline/CompareContext.hpp"

#include "engine/geometry/Point.hpp"
#include "engine/geometry/Transform3d.hpp"
#include "engine/geometry/Vec.hpp"
#include "engine/model/FacetsAnnotation.hpp"
#include "engine/model/IndexedMesh.hpp"

#include <string>

namespace kvbaseline {

// The nine elements of the linear part, row by row; below 1e-6 each.
bool compare_transform(const Json& baseline, const Plyvex::Transform3d& entity,
                       CompareContext& context);
bool compare_point(const Json& baseline, const Plyvex::Point& entity, CompareContext& context);
bool compare_vec3d(const Json& baseline, const Plyvex::Vec3d& entity, CompareContext& context);
bool compare_vec3f(const Json& baseline, const Plyvex::Vec3f& entity, CompareContext& context);
bool compare_index_triple(const Json& baseline, const Plyvex::Vec3i32& entity,
                          CompareContext& context);
// One [triangle, offset, bit] record per entry of the triangle map, entry i
// paired with bit i of the stream.
bool compare_facets_annotation(const Json& baseline, const Plyvex::FacetsAnnotation& entity,
                               CompareContext& context);
// The baseline text against the path's file-name component.
bool compare_file_name(const Json& baseline, const std::string& entity, CompareContext& context);

// The text after the last "/" or "\" (after a drive), empty for an empty path
// or one ending in a separator.
std::string file_name_of(const std::string& path);

} // namespace kvbaseline
