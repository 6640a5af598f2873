// Leaf records of the model and the slice parameters against their baseline.

#include "baseline/CompareRecords.hpp"

#include "baseline/BaselineDocument.hpp"
#include "baseline/CompareGeometry.hpp"
#include "baseline/CompareKey.hpp"
#include "baseline/CompareModel.hpp"

#include <string>

namespace kvbaseline {

// Each compare call stands to the left of && and the running result to its right, so no call is
// skipped once a difference is found. A baseline of width 64 and height 64 against an entity of 32
// by 32 gives false for the width, and the height is still compared and reported. Writing the flag
// first would stop at the first difference. The functions below that carry a running flag depend
// on the same operand order.
bool compare_thumbnail(const Json& baseline, const Plyvex::ThumbnailData& entity,
                       CompareContext& context) {
    bool equal = compare_key(baseline, "width", entity.width, context);
    equal = compare_key(baseline, "height", entity.height, context) && equal;
    return compare_key(baseline, "pixels", std::string("TODO"), context) && equal;
}

// Serves as the record callback for the "repaired_errors" key of compare_mesh_stats. The counters
// are compared one by one instead of as a sum, so two counts that shift in opposite directions
// still show as two differences.
bool compare_repaired_errors(const Json& baseline, const Plyvex::MeshRepairCounts& entity,
                             CompareContext& context) {
    bool equal = compare_key(baseline, "edges_fixed", entity.edges_fixed, context);
    equal = compare_key(baseline, "degenerate_facets", entity.degenerate_facets, context) && equal;
    equal = compare_key(baseline, "facets_removed", entity.facets_removed, context) && equal;
    equal = compare_key(baseline, "facets_reversed", entity.facets_reversed, context) && equal;
    return compare_key(baseline, "backwards_edges", entity.backwards_edges, context) && equal;
}

bool compare_mesh_stats(const Json& baseline, const Plyvex::IndexedMeshStats& entity,
                        CompareContext& context) {
    bool equal = compare_key(baseline, "number_of_facets", entity.number_of_facets, context);
    // The box corners and the size are three separate records. The size is compared as stored in
    // entity and not worked out from max and min, so a stale size is found even when both corners
    // agree.
    equal = compare_key_record(baseline, "max", entity.max, compare_vec3f, context) && equal;
    equal = compare_key_record(baseline, "min", entity.min, compare_vec3f, context) && equal;
    equal = compare_key_record(baseline, "size", entity.size, compare_vec3f, context) && equal;
    equal = compare_key(baseline, "volume", entity.volume, context) && equal;
    equal = compare_key(baseline, "number_of_parts", entity.number_of_parts, context) && equal;
    equal = compare_key(baseline, "open_edges", entity.open_edges, context) && equal;
    // The nested record reports its own differences through the same context and gives back a
    // single bool, which is folded into this result like that of a plain value.
    return compare_key_record(baseline, "repaired_errors", entity.repaired_errors,
                              compare_repaired_errors, context) &&
           equal;
}

namespace {

// Element callback for the "properties" list of compare_indexed_mesh, called with one baseline
// element and the face attribute matched with it.
bool compare_face_property(const Json& baseline, const Plyvex::FaceAttribute& entity,
                           CompareContext& context) {
    // The type is compared into a named result first, so that its difference is reported before
    // that of the area and neither call depends on the other's outcome.
    const bool same_type = compare_key(baseline, "type", Enumeration{entity.kind}, context);
    return compare_key(baseline, "area", entity.area, context) && same_type;
}

} // namespace

// The three lists are compared as they are stored, without any normalising. A mesh with the same
// surface but renumbered vertices or reordered triangles therefore counts as different, and one
// vertex inserted at the front shifts the match of all those behind it.
bool compare_indexed_mesh(const Json& baseline, const Plyvex::IndexedMesh& entity,
                          CompareContext& context) {
    bool equal =
        compare_key_records(baseline, "indices", entity.indices, compare_index_triple, context);
    equal =
        compare_key_records(baseline, "vertices", entity.vertices, compare_vec3f, context) && equal;
    return compare_key_records(baseline, "properties", entity.properties, compare_face_property,
                               context) &&
           equal;
}

// Mixes a map, a nested record and a plain key. The configuration is handed to
// compare_model_config_object, which is declared in CompareModel.hpp, so the leaf records here and
// the model comparison depend on each other.
bool compare_model_material(const Json& baseline, const Plyvex::ModelMaterial& entity,
                            CompareContext& context) {
    // The first compare_string handles the attribute names and the second their values. Entries
    // are matched by position in key order: a baseline with names a and c against an entity with
    // a, b and c pairs c with b, so one added attribute can show up as differences in the entries
    // after it.
    bool equal = compare_key_map(baseline, "attribute", entity.attributes, compare_string,
                                 compare_string, context);
    equal = compare_key_record(baseline, "config", entity.config, compare_model_config_object,
                               context) &&
            equal;
    return compare_key(baseline, "model", std::string("TODO"), context) && equal;
}

// The checksum is taken first and kept in a named result, so the connector count is compared
// whether or not the checksums agree.
bool compare_cut_id(const Json& baseline, const Plyvex::CutObjectBase& entity,
                    CompareContext& context) {
    const bool same_sum = compare_key(baseline, "check_sum", entity.check_sum, context);
    return compare_key(baseline, "connectors_cnt", entity.connectors_cnt, context) && same_sum;
}

// Callback for the "attribs" record of a cut connector. All three fields are wrapped in
// Enumeration, so they go through its form of compare_key and not that of a bare integer.
bool compare_connector_attributes(const Json& baseline, const Plyvex::ConnectorAttributes& entity,
                                  CompareContext& context) {
    bool equal = compare_key(baseline, "type", Enumeration{entity.type}, context);
    equal = compare_key(baseline, "style", Enumeration{entity.style}, context) && equal;
    return compare_key(baseline, "shape", Enumeration{entity.shape}, context) && equal;
}

// The position is a vector of doubles, while the rotation is compared as a whole transform. A
// difference in any part of that transform therefore counts, not just one in its angles.
bool compare_cut_connector(const Json& baseline, const Plyvex::ObjectCutConnector& entity,
                           CompareContext& context) {
    bool equal = compare_key_record(baseline, "position", entity.pos, compare_vec3d, context);
    equal =
        compare_key_record(baseline, "rotation", entity.rotation_m, compare_transform, context) &&
        equal;
    equal = compare_key(baseline, "radius", entity.radius, context) && equal;
    equal = compare_key(baseline, "height", entity.height, context) && equal;
    equal = compare_key(baseline, "radius_tolerance", entity.radius_tolerance, context) && equal;
    equal = compare_key(baseline, "height_tolerance", entity.height_tolerance, context) && equal;
    equal = compare_key(baseline, "z_angle", entity.z_angle, context) && equal;
    return compare_key_record(baseline, "attribs", entity.attribs, compare_connector_attributes,
                              context) &&
           equal;
}

// Holds the type of a connector but not its style or shape, which are covered by
// compare_connector_attributes. The two tolerances use the same key names as in
// compare_cut_connector but belong to a different record.
bool compare_cut_info(const Json& baseline, const Plyvex::CutInfo& entity,
                      CompareContext& context) {
    bool equal = compare_key(baseline, "from_upper", entity.from_upper, context);
    equal = compare_key(baseline, "is_connector", entity.is_connector, context) && equal;
    equal = compare_key(baseline, "is_processed", entity.is_processed, context) && equal;
    equal = compare_key(baseline, "connector_type", Enumeration{entity.connector_type}, context) &&
            equal;
    equal = compare_key(baseline, "radius_tolerance", entity.radius_tolerance, context) && equal;
    return compare_key(baseline, "height_tolerance", entity.height_tolerance, context) && equal;
}

// Position and normal go through compare_vec3f here, unlike the connector position, which goes
// through compare_vec3d. The callback has to fit the element type of the field it is given.
bool compare_drain_hole(const Json& baseline, const Plyvex::SlaDrainHole& entity,
                        CompareContext& context) {
    bool equal = compare_key_record(baseline, "pos", entity.pos, compare_vec3f, context);
    equal = compare_key_record(baseline, "normal", entity.normal, compare_vec3f, context) && equal;
    equal = compare_key(baseline, "radius", entity.radius, context) && equal;
    equal = compare_key(baseline, "height", entity.height, context) && equal;
    equal = compare_key(baseline, "failed", entity.failed, context) && equal;
    // The baseline value is held against the constant 32 and not against a field of entity, so a
    // record with any other number of steps is a difference whatever the hole looks like.
    return compare_key(baseline, "steps", uint64_t(32), context) && equal;
}

bool compare_volume_source(const Json& baseline, const Plyvex::ModelVolumeSource& entity,
                           CompareContext& context) {
    // The path goes through compare_file_name instead of the plain string comparison. The style
    // path in compare_text_style is treated the same way, so a change in how paths are matched
    // belongs in that callback.
    bool equal =
        compare_key_record(baseline, "input_file", entity.input_file, compare_file_name, context);
    equal = compare_key(baseline, "object_idx", entity.object_idx, context) && equal;
    equal = compare_key(baseline, "volume_idx", entity.volume_idx, context) && equal;
    equal =
        compare_key_record(baseline, "mesh_offset", entity.mesh_offset, compare_vec3d, context) &&
        equal;
    equal =
        compare_key_record(baseline, "transform", entity.transform, compare_transform, context) &&
        equal;
    // The conversion flags are compared in addition to the offset and transform, so two volumes
    // placed alike still differ if just one of them is marked as converted from inches.
    equal = compare_key(baseline, "is_converted_from_inches", entity.is_converted_from_inches,
                        context) &&
            equal;
    equal = compare_key(baseline, "is_converted_from_meters", entity.is_converted_from_meters,
                        context) &&
            equal;
    return compare_key(baseline, "is_from_builtin_objects", entity.is_from_builtin_objects,
                       context) &&
           equal;
}

// Compares the font part of a text configuration and is reached through the "prop" key of
// compare_text_style, so baseline is that nested object and not the style itself.
bool compare_text_style_properties(const Json& baseline,
                                   const Plyvex::VolumeTextConfiguration::FontProperties& entity,
                                   CompareContext& context) {
    bool equal = compare_key(baseline, "char_gap", entity.char_gap, context);
    equal = compare_key(baseline, "line_gap", entity.line_gap, context) && equal;
    equal = compare_key(baseline, "boldness", entity.boldness, context) && equal;
    equal = compare_key(baseline, "skew", entity.skew, context) && equal;
    equal = compare_key(baseline, "collection_number", entity.collection_number, context) && equal;
    equal = compare_key(baseline, "per_glyph", entity.per_glyph, context) && equal;
    // The alignment is translated by text_alignment before it is compared, unlike the other
    // enumerations here, which are wrapped directly. Passing entity.align as it stands would
    // compare a different representation.
    equal = compare_key(baseline, "align", text_alignment(entity.align), context) && equal;
    equal = compare_key(baseline, "size_in_mm", entity.size_in_mm, context) && equal;
    equal = compare_key(baseline, "family", entity.family, context) && equal;
    equal = compare_key(baseline, "face_name", entity.face_name, context) && equal;
    equal = compare_key(baseline, "style", entity.style, context) && equal;
    return compare_key(baseline, "weight", entity.weight, context) && equal;
}

// Takes the whole text configuration but reads just its style fields and its font. The baseline
// nests the font one level deeper under "prop", while entity keeps it as a member next to the
// style name.
bool compare_text_style(const Json& baseline, const Plyvex::VolumeTextConfiguration& entity,
                        CompareContext& context) {
    bool equal = compare_key(baseline, "name", entity.style_name, context);
    equal = compare_key_record(baseline, "path", entity.style_path, compare_file_name, context) &&
            equal;
    // The enumerator is converted to its number before it is wrapped, so renumbering the
    // enumerators changes the outcome against baselines that are already stored.
    equal =
        compare_key(baseline, "type", Enumeration{int32_t(entity.style_type)}, context) && equal;
    return compare_key_record(baseline, "prop", entity.font, compare_text_style_properties,
                              context) &&
           equal;
}

// Reads two fields out of the larger shape record. The polygons are left to compare_healed_shape,
// which is given the FinalShape instead of the whole shape.
bool compare_emboss_projection(const Json& baseline, const Plyvex::VolumeEmbossShape& entity,
                               CompareContext& context) {
    const bool same_depth = compare_key(baseline, "depth", entity.depth, context);
    return compare_key(baseline, "use_surface", entity.use_surface, context) && same_depth;
}

bool compare_healed_shape(const Json& baseline, const Plyvex::VolumeEmbossShape::FinalShape& entity,
                          CompareContext& context) {
    // Polygons are paired by position through compare_expolygon, so the same outlines in another
    // order are differences.
    const bool same_shape =
        compare_key_records(baseline, "expolygon", entity.expolygons, compare_expolygon, context);
    return compare_key(baseline, "is_healed", entity.is_healed, context) && same_shape;
}

bool compare_temp_params(const Json& baseline, const stratum::TempParams& entity,
                         CompareContext& context) {
    // The key is spelt "zkl_priner" while the field is zkl_printer. The string has to match the
    // key in the stored baselines, so respelling it here alone would make the lookup miss in each
    // of them.
    bool equal = compare_key(baseline, "zkl_priner", entity.zkl_printer, context);
    equal = compare_key(baseline, "plate_index", entity.plate_index, context) && equal;
    equal =
        compare_key_record(baseline, "plate_origin", entity.plate_origin, compare_vec3d, context) &&
        equal;
    return compare_key(baseline, "extruder_count", entity.extruder_count, context) && equal;
}

bool compare_calib_params(const Json& baseline, const Plyvex::Calib_Params& entity,
                          CompareContext& context) {
    bool equal = compare_key(baseline, "start", entity.start, context);
    equal = compare_key(baseline, "end", entity.end, context) && equal;
    equal = compare_key(baseline, "step", entity.step, context) && equal;
    equal = compare_key(baseline, "print_numbers", entity.print_numbers, context) && equal;
    // This key is capitalised and differs from the field name mode, unlike the four above it. As
    // with the style type, the number of the enumerator is what gets compared.
    return compare_key(baseline, "CalibMode", Enumeration{int32_t(entity.mode)}, context) && equal;
}

// Unlike the records above, the pair is stored as an array and not as an object with keys, so its
// two values are found by index.
bool compare_double_pair(const Json& baseline, const std::pair<double, double>& entity,
                         CompareContext& context) {
    // Has to come before the size and the indexing below, which make sense just for an array. This
    // is the one early return before any value is compared.
    if (!expect_array(baseline, context))
        return false;
    const size_t count = baseline.size();
    bool equal = true;
    // Each value is compared if the array is long enough to hold it, so an array of one still has
    // its first value checked and no index reaches past the end.
    if (count > 0)
        equal = compare_value(baseline[0], entity.first, context) && equal;
    if (count > 1)
        equal = compare_value(baseline[1], entity.second, context) && equal;
    // The size is judged after the values, so a wrong length does not hide a wrong value. An array
    // of three has its first two compared, then adds the size message and returns false even if
    // both matched.
    if (count != 2) {
        context.add_error(group_size_message(count, 2));
        return false;
    }
    return equal;
}

} // namespace kvbaseline
