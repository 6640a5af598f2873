// The model tree against the "model" object of a baseline.

#include "baseline/CompareModel.hpp"

#include "baseline/CompareGeometry.hpp"
#include "baseline/CompareKey.hpp"
#include "baseline/CompareRecords.hpp"
#include "baseline/CompareSvg.hpp"

#include "engine/config/options/ConfigOption.hpp"
#include "engine/model/ModelMaterial.hpp"

#include <map>
#include <string>

namespace kvbaseline {

bool compare_config(const Json& baseline, const Plyvex::ConfigBase& entity,
                    CompareContext& context) {
    // Gathers the options by name so that a configuration can go through compare_map like any
    // other map. The pointers are borrowed from the entity and nothing here deletes them.
    // "software_version" is left out, so the entity's value for it is not compared.
    std::map<std::string, const Plyvex::ConfigOption*> options;
    for (const std::string& key : entity.keys())
        if (key != "software_version")
            options.emplace(key, entity.get_option(key));
    return compare_map(
        baseline, options, compare_string,
        [](const Json& value, const Plyvex::ConfigOption* option, CompareContext& ctx) {
            // This check has to come before the option is used, because the pointer may be null. A
            // null option that gets past it counts as equal.
            if (!check_not_empty(value, option, ctx))
                return false;
            // Options are compared by their serialized text, whatever their type, so the baseline
            // has to hold the text that serialize() gives and not, say, a JSON number.
            return option == nullptr || compare_string(value, option->serialize(), ctx);
        },
        context);
}

// Adapts the configuration held inside the wrapper to compare_config, in the form the keyed
// comparisons call. Objects and volumes both use it for their "config" member.
bool compare_model_config_object(const Json& baseline, const Plyvex::ModelConfigObject& entity,
                                 CompareContext& context) {
    return compare_config(baseline, entity.config, context);
}

// The same adaptation for the other wrapper type; compare_model_object applies it to the value of
// each layer range.
bool compare_model_config(const Json& baseline, const Plyvex::ModelConfig& entity,
                          CompareContext& context) {
    return compare_config(baseline, entity.config, context);
}

bool compare_model(const Json& baseline, const Plyvex::Model& entity, CompareContext& context) {
    // The result is kept instead of returned, so that differing materials do not keep the objects
    // from being compared and reported.
    const bool same_materials = compare_key_map(
        baseline, "material", entity.materials, compare_string,
        [](const Json& value, const Plyvex::ModelMaterial* material, CompareContext& ctx) {
            // As with the options, the pointer may be null and must not be dereferenced before
            // this check and the null test after it.
            if (!check_not_empty(value, material, ctx))
                return false;
            return material == nullptr || compare_model_material(value, *material, ctx);
        },
        context);
    // Opened only after the materials are done: the scope lasts to the end of the function, and
    // opened earlier it would put "object" on the path of the material errors.
    KeyScope scope(context, "object");
    if (!has_key(baseline, "object", context))
        return false;
    // The group stands left of && so that it runs even when the materials differ; with the
    // operands swapped, a material difference would hide the object errors.
    return compare_pointer_group(baseline["object"], entity.objects, compare_model_object,
                                 context) &&
           same_materials;
}

namespace {

bool compare_support_point(const Json& baseline, const Plyvex::SlaSupportPoint& entity,
                           CompareContext& context) {
    // Each later comparison is written before "&& equal", so it runs and reports whatever the
    // earlier ones gave. With "equal &&" in front, the first difference would silence the rest.
    bool equal = compare_key_record(baseline, "pos", entity.pos, compare_vec3f, context);
    equal = compare_key(baseline, "head_front_radius", entity.head_front_radius, context) && equal;
    return compare_key(baseline, "is_new_island", entity.is_new_island, context) && equal;
}

// The counterpart of compare_key_records for elements held by pointer. The object's instances and
// volumes go through it; compare_model takes the same steps by hand for its objects.
template <class Items, class Compare>
bool compare_key_pointer_group(const Json& baseline, const std::string& key, const Items& items,
                               Compare&& compare, CompareContext& context) {
    KeyScope scope(context, key);
    if (!has_key(baseline, key, context))
        return false;
    return compare_pointer_group(baseline[key], items, compare, context);
}

bool compare_shape_with_id(const Json& baseline,
                           const Plyvex::VolumeEmbossShape::ShapeWithId& entity,
                           CompareContext& context) {
    bool equal = compare_key(baseline, "id", entity.id, context);
    // The key is the singular "expolygon", yet it holds the whole list of shapes. Each shape goes
    // down through compare_expolygon and compare_polygon to compare_point, so the outlines are
    // compared as whole numbers, without a tolerance.
    equal = compare_key_records(baseline, "expolygon", entity.shapes, compare_expolygon, context) &&
            equal;
    return compare_key(baseline, "is_healed", entity.is_healed, context) && equal;
}

} // namespace

bool compare_model_object(const Json& baseline, const Plyvex::ModelObject& entity,
                          CompareContext& context) {
    // The braced list evaluates all its calls before all_agree looks at the results, so a
    // difference in "name" does not stop the volumes from being compared. Joining the calls with
    // && would end at the first difference. The errors come in the order of the list, which makes
    // that order part of the output. "input_file" is compared by file name alone, so an object
    // loaded from another directory still agrees.
    return all_agree(
        {compare_key(baseline, "name", entity.name, context),
         compare_key(baseline, "module_name", entity.module_name, context),
         compare_key_record(baseline, "input_file", entity.input_file, compare_file_name, context),
         compare_key_pointer_group(baseline, "instance", entity.instances, compare_model_instance,
                                   context),
         compare_key_pointer_group(baseline, "volume", entity.volumes, compare_model_volume,
                                   context),
         compare_key_record(baseline, "config", entity.config, compare_model_config_object,
                            context),
         compare_key_map(baseline, "layer_config_ranges", entity.layer_config_ranges,
                         compare_double_pair, compare_model_config, context),
         compare_key(baseline, "layer_height_profile", entity.layer_height_profile.values, context),
         compare_key(baseline, "printable", entity.printable, context),
         compare_key_records(baseline, "sla_support_points", entity.sla_support_points,
                             compare_support_point, context),
         compare_key(baseline, "sla_points_status", Enumeration{entity.sla_points_status}, context),
         compare_key_records(baseline, "sla_drain_holes", entity.sla_drain_holes,
                             compare_drain_hole, context),
         compare_key_records(baseline, "cut_connectors", entity.cut_connectors,
                             compare_cut_connector, context),
         compare_key_record(baseline, "cut_id", entity.cut_id, compare_cut_id, context),
         compare_key_record(baseline, "origin_translation", entity.origin_translation,
                            compare_vec3d, context),
         compare_key(baseline, "volume_ids", entity.volume_ids, context)});
}

bool compare_model_instance(const Json& baseline, const Plyvex::ModelInstance& entity,
                            CompareContext& context) {
    // Both transformations are compared as the matrices that get_matrix() gives, so a difference
    // is reported as matrix elements, with the 1e-6 tolerance on each. "offset_to_assembly" is a
    // plain vector and has the same tolerance. The print volume state goes in as a
    // SmallEnumeration, which ignores the higher bits of the recorded number.
    return all_agree(
        {compare_key_record(baseline, "transformation", entity.transformation.get_matrix(),
                            compare_transform, context),
         compare_key_record(baseline, "assemble_transform", entity.assemble_transform.get_matrix(),
                            compare_transform, context),
         compare_key_record(baseline, "offset_to_assembly", entity.offset_to_assembly,
                            compare_vec3d, context),
         compare_key(baseline, "assemble_initialized", entity.assemble_initialized, context),
         compare_key(baseline, "print_volume_state",
                     SmallEnumeration{uint8_t(entity.print_volume_state)}, context),
         compare_key(baseline, "printable", entity.printable, context),
         compare_key(baseline, "use_loaded_id_for_label", entity.use_loaded_id_for_label, context),
         compare_key(baseline, "arrange_order", entity.arrange_order, context),
         compare_key(baseline, "loaded_id", entity.loaded_id, context)});
}

bool compare_model_volume(const Json& baseline, const Plyvex::ModelVolume& entity,
                          CompareContext& context) {
    // The painting states are copied as 32-bit numbers into a vector, the form the keyed
    // comparison for number arrays takes. They keep the order color_painting_states() gives, so
    // the same extruders in another order are a difference.
    std::vector<int32_t> extruders;
    for (const int extruder : entity.color_painting_states())
        extruders.push_back(int32_t(extruder));
    // "text_configuration", "emboss_shape", "mesh" and "convex_hull" may be absent from the
    // entity. Each key must still exist in the baseline, but without an entity value its content
    // is not looked at, so a recorded mesh passes against a volume that has none. The reverse
    // fails: a held value needs a non-empty member. The mesh and the hull share
    // compare_triangle_mesh, and the key on the path tells their errors apart. The four painted
    // facet sets are likewise told apart by key alone.
    return all_agree(
        {compare_key(baseline, "name", entity.name, context),
         compare_key_record(baseline, "source", entity.source, compare_volume_source, context),
         compare_key_record(baseline, "cut_info", entity.cut_info, compare_cut_info, context),
         compare_key_record(baseline, "config", entity.config, compare_model_config_object,
                            context),
         compare_key_record(baseline, "supported_facets", entity.supported_facets,
                            compare_facets_annotation, context),
         compare_key_record(baseline, "seam_facets", entity.seam_facets, compare_facets_annotation,
                            context),
         compare_key_record(baseline, "mmu_segmentation_facets", entity.mmu_segmentation_facets,
                            compare_facets_annotation, context),
         compare_key(baseline, "mmuseg_extruders", extruders, context),
         compare_key_record(baseline, "exterior_facets", entity.exterior_facets,
                            compare_facets_annotation, context),
         compare_key_optional(baseline, "text_configuration", entity.text_configuration,
                              compare_text_configuration, context),
         compare_key_optional(baseline, "emboss_shape", entity.emboss_shape, compare_emboss_shape,
                              context),
         compare_key(baseline, "object", std::string("TODO"), context),
         compare_key_pointer(baseline, "mesh", entity.mesh_ptr().get(), compare_triangle_mesh,
                             context),
         compare_key(baseline, "type", Enumeration{int32_t(entity.type())}, context),
         compare_key(baseline, "material_id", entity.material_id(), context),
         compare_key_pointer(baseline, "convex_hull", entity.get_convex_hull().get(),
                             compare_triangle_mesh, context),
         compare_key(baseline, "m_convex_hull_2d", std::string("TODO"), context),
         compare_key(baseline, "cached_trans_matrix", std::string("TODO"), context),
         compare_key(baseline, "cached_2d_polygon", std::string("TODO"), context),
         compare_key_record(baseline, "transformation", entity.get_matrix(), compare_transform,
                            context)});
}

bool compare_triangle_mesh(const Json& baseline, const Plyvex::TriangleMesh& entity,
                           CompareContext& context) {
    // Statistics, shift and geometry are all compared even when the first differs, so one run
    // reports differences from all three parts.
    bool equal = compare_key_record(baseline, "stats", entity.stats, compare_mesh_stats, context);
    equal = compare_key_record(baseline, "init_shift", entity.init_shift, compare_vec3d, context) &&
            equal;
    return compare_key_record(baseline, "its", entity.its, compare_indexed_mesh, context) && equal;
}

bool compare_emboss_shape(const Json& baseline, const Plyvex::VolumeEmbossShape& entity,
                          CompareContext& context) {
    // "projection" is given the whole shape and not a member of it, because
    // compare_emboss_projection picks the values it needs from there. "fix_3mf_tr" is optional:
    // when the entity holds none, the key has to exist but its numbers are ignored; otherwise
    // compare_transform takes nine or twelve of them.
    return all_agree(
        {compare_key_records(baseline, "shapes_with_ids", entity.shapes_with_ids,
                             compare_shape_with_id, context),
         compare_key_record(baseline, "final_shape", entity.final_shape, compare_healed_shape,
                            context),
         compare_key(baseline, "scale", entity.scale, context),
         compare_key_record(baseline, "projection", entity, compare_emboss_projection, context),
         compare_key_optional(baseline, "fix_3mf_tr", entity.fix_3mf_tr, compare_transform,
                              context),
         compare_key_optional(baseline, "svg_file", entity.svg_file, compare_svg_file, context)});
}

bool compare_svg_file(const Json& baseline, const Plyvex::VolumeEmbossShape::SvgFile& entity,
                      CompareContext& context) {
    // Both paths are judged by file name only: an entity path "/tmp/logo.svg" agrees with a
    // baseline "logo.svg". A null image passes whatever "nsvgimage" holds, as long as the key is
    // there.
    return all_agree({compare_key_record(baseline, "path", entity.path, compare_file_name, context),
                      compare_key_record(baseline, "path_in_3mf", entity.path_in_3mf,
                                         compare_file_name, context),
                      compare_key_pointer(baseline, "nsvgimage", entity.image.get(),
                                          compare_svg_image, context)});
}

bool compare_text_configuration(const Json& baseline, const Plyvex::VolumeTextConfiguration& entity,
                                CompareContext& context) {
    // The style is read from the configuration itself, so the whole entity is passed on. Its
    // result is stored first so that the text is compared even when the style differs.
    const bool same_style =
        compare_key_record(baseline, "style", entity, compare_text_style, context);
    return compare_key(baseline, "text", entity.text, context) && same_style;
}

bool compare_polygon(const Json& baseline, const Plyvex::Polygon& entity, CompareContext& context) {
    // Points are paired by position, so the same outline recorded from another starting point is a
    // difference: A, B, C does not match B, C, A.
    return compare_key_records(baseline, "points", entity.points, compare_point, context);
}

bool compare_expolygon(const Json& baseline, const Plyvex::ExPolygon& entity,
                       CompareContext& context) {
    // The contour and each hole are polygon records with a "points" key of their own, not bare
    // arrays of points. A shape without holes still needs the "holes" key in the baseline.
    const bool same_contour =
        compare_key_record(baseline, "contour", entity.contour, compare_polygon, context);
    return compare_key_records(baseline, "holes", entity.holes, compare_polygon, context) &&
           same_contour;
}

} // namespace kvbaseline
