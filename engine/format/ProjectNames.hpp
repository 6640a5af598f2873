#pragma once

// The fixed names of the project layout: archive entries, model metadata keys,
// namespaces, relationship types and the UUID tails of the production
// extension, shared by the project reader and writer.

namespace Plyvex::project_names {

// Archive entries (no leading slash inside the archive).
inline constexpr char model_entry[] = "3D/3dmodel.model";
inline constexpr char object_entry_format[] = "3D/Objects/%s_%d.model";
inline constexpr char model_relationships_entry[] = "3D/_rels/3dmodel.model.rels";
inline constexpr char package_relationships_entry[] = "_rels/.rels";
inline constexpr char content_types_entry[] = "[Content_Types].xml";
inline constexpr char model_settings_entry[] = "Metadata/model_settings.config";
inline constexpr char slice_info_entry[] = "Metadata/slice_info.config";
inline constexpr char project_settings_entry[] = "Metadata/project_settings.config";
inline constexpr char custom_gcode_entry[] = "Metadata/custom_gcode_per_layer.xml";
inline constexpr char cut_information_entry[] = "Metadata/cut_information.xml";
inline constexpr char layer_config_ranges_entry[] = "Metadata/layer_config_ranges.xml";
inline constexpr char layer_heights_entry[] = "Metadata/layer_heights_profile.txt";
inline constexpr char thumbnail_middle[] = "/Auxiliaries/.thumbnails/thumbnail_middle.png";
inline constexpr char thumbnail_small[] = "/Auxiliaries/.thumbnails/thumbnail_small.png";

// Namespaces and relationship types.
inline constexpr char core_namespace[] =
    "http://schemas.microsoft.com/3dmanufacturing/core/2015/02";
inline constexpr char production_namespace[] =
    "http://schemas.microsoft.com/3dmanufacturing/production/2015/06";
inline constexpr char own_namespace[] = "http://schemas.plyvex.org/package/2021";
inline constexpr char relationships_namespace[] =
    "http://schemas.openxmlformats.org/package/2006/relationships";
inline constexpr char start_part_type[] =
    "http://schemas.microsoft.com/3dmanufacturing/2013/01/3dmodel";
inline constexpr char model_type_prefix[] = "http://schemas.microsoft.com/3dmanufacturing/";
inline constexpr char thumbnail_type_prefix[] = "http://schemas.openxmlformats.org/";
inline constexpr char own_type_prefix[] = "http://schemas.plyvex.org/";

// Model metadata keys.
inline constexpr char version_key[] = "MirelStudio:3mfVersion";
inline constexpr char foreign_version_key[] = "quillo_slicer:Version3mf";
inline constexpr char application_name[] = "MirelStudio";
inline constexpr char application_version[] = "1.9.1";
inline constexpr char own_producer_prefix[] = "MirelStudio-";
inline constexpr char sibling_producer_prefix[] = "TarnSlicer-";

// UUID tails of the production extension.
inline constexpr char object_uuid_tail[] = "-61cb-4c03-9d28-80fed5dfa1dc";
inline constexpr char reused_object_uuid_tail[] = "-71cb-4c03-9d28-80fed5dfa1dc";
inline constexpr char volume_uuid_tail[] = "-81cb-4c03-9d28-80fed5dfa1dc";
inline constexpr char component_uuid_tail[] = "-b206-40ff-9872-83e8017abed1";
inline constexpr char item_uuid_tail[] = "-b1ec-4553-aec9-835e5b724bb4";
// The item tail without its last eight digits, for further placements.
inline constexpr char item_uuid_tail_stem[] = "-b1ec-4553-aec9-835e";
inline constexpr char build_uuid[] = "2c7c17d8-22b5-4d84-8835-1976022ea369";

} // namespace Plyvex::project_names
