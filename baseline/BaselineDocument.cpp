// The baseline document of a slice's inputs, built member by member.

#include "baseline/BaselineDocument.hpp"

#include "baseline/CompareGeometry.hpp"
#include "baseline/CompareSvg.hpp"

#include "engine/config/options/ConfigOption.hpp"
#include "engine/model/ModelMaterial.hpp"

#include <algorithm>

namespace kvbaseline {

namespace {

// Turns whatever target held into an empty array, reserves room for the given number of elements
// and returns the same target so a caller can fill it through a short name. The reserve is only a
// hint: fewer elements may follow, as when a key is skipped, or more, as in the list walks that
// pass 0. Callers must pass a node that outlives the returned reference; nodes inside an object
// qualify, since adding further keys to that object does not move them.
Json& document_array(Json& target, size_t reserve) {
    target = Json::array();
    target.get_ref<Json::array_t&>().reserve(reserve);
    return target;
}

// Builds a three-element array straight in the JSON library's own array storage, reserved once,
// which keeps the cost down for meshes with very many faces and vertices. T decides the number
// kind: int arguments stay integers, double arguments become floating-point numbers.
template <class T>
Json number_triple(T a, T b, T c) {
    Json triple(Json::value_t::array);
    auto& items = triple.get_ref<Json::array_t&>();
    items.reserve(3);
    items.emplace_back(a);
    items.emplace_back(b);
    items.emplace_back(c);
    return triple;
}

// Writes one object per expolygon in list order. Each is built in a local element and then moved
// in, so a large point list is not copied a second time.
void encode_expolygons(Json& target, const Plyvex::ExPolygons& expolygons) {
    document_array(target, expolygons.size());
    for (const Plyvex::ExPolygon& expolygon : expolygons) {
        Json element;
        encode_expolygon(element, expolygon);
        target.push_back(std::move(element));
    }
}

} // namespace

// Writes twelve numbers, the upper three rows of the matrix row by row, so entry (row, column)
// lands at index row * 4 + column and the translation at indexes 3, 7 and 11. An identity moved by
// (5, 0, 0) gives [1, 0, 0, 5, 0, 1, 0, 0, 0, 0, 1, 0].
void encode_transform(Json& target, const Plyvex::Transform3d& transform) {
    // The translation column too: a moved object is a changed input.
    document_array(target, 12);
    for (int row = 0; row < 3; ++row)
        for (int column = 0; column < 4; ++column)
            target.push_back(transform(row, column));
}

void encode_vec3d(Json& target, const Plyvex::Vec3d& v) {
    target = number_triple(v.x(), v.y(), v.z());
}

// Widens each float to double before storing it, as the other float fields here do. The widening
// is exact, so 0.1f appears as about 0.10000000149 and not as 0.1.
void encode_vec3f(Json& target, const Plyvex::Vec3f& v) {
    target = number_triple(double(v.x()), double(v.y()), double(v.z()));
}

// Stores only what file_name_of makes of the path, so the path as given is not what ends up in the
// document.
void encode_file_name(Json& target, const std::string& path) {
    target = file_name_of(path);
}

// Sorts a copy of the keys first, so the order of the array depends on the key names alone and not
// on the order in which the configuration lists them. Full print, material, object, volume and
// layer range settings all pass through here, so a change in this format changes every one of
// those sections.
void encode_configuration(Json& target, const Plyvex::ConfigBase& config) {
    std::vector<std::string> keys = config.keys();
    std::sort(keys.begin(), keys.end());
    document_array(target, keys.size());
    for (const std::string& key : keys) {
        // Left out wherever a configuration is written, so a difference in this key alone leaves
        // the document unchanged. The array then has one element fewer than was reserved.
        if (key == "software_version")
            continue;
        Json element(Json::value_t::object);
        element["key"] = key;
        const Plyvex::ConfigOption* option = config.get_option(key);
        // A listed key without an option object still gets its element, with {} as the value,
        // which tells it apart from an option whose text is empty.
        element["value"] = option != nullptr ? Json(option->serialize()) : Json::object();
        target.push_back(std::move(element));
    }
}

// Writes one key and value pair per entry of the material map, in the map's own order. The value
// holds the material's attributes as a list of pairs and its settings in the form
// encode_configuration gives them.
void encode_materials(Json& target, const Plyvex::Model& model) {
    document_array(target, model.materials.size());
    for (const auto& [id, material] : model.materials) {
        Json element(Json::value_t::object);
        element["key"] = id;
        Json& value = element["value"];
        value = Json::object();
        // A null material keeps its id in the list with {} as its value, so it differs both from a
        // missing entry and from a material that has no attributes.
        if (material != nullptr) {
            Json& attributes = document_array(value["attribute"], material->attributes.size());
            for (const auto& [name, text] : material->attributes)
                attributes.push_back(Json{{"key", name}, {"value", text}});
            encode_configuration(value["config"], material->config.config);
            // A fixed text: the key is present, but it says nothing about the model the material
            // belongs to.
            value["model"] = "TODO";
        }
        target.push_back(std::move(element));
    }
}

// Uses the two bounds of a range as an array key, because a JSON object key can only be text. A
// range from 0 to 2.5 gives {"key": [0, 2.5], "value": [...]}, where the value is the range's own
// settings list.
void encode_layer_config_ranges(Json& target, const Plyvex::LayerConfigRanges& ranges) {
    document_array(target, ranges.size());
    for (const auto& [range, config] : ranges) {
        Json element(Json::value_t::object);
        element["key"] = Json::array({range.first, range.second});
        encode_configuration(element["value"], config.config);
        target.push_back(std::move(element));
    }
}

// Flattens one connector into plain numbers. The rotation goes through encode_transform, so it
// takes twelve numbers with a translation column, and the three attributes are grouped under
// "attribs".
void encode_cut_connector(Json& target, const Plyvex::ObjectCutConnector& connector) {
    target = Json::object();
    encode_vec3d(target["position"], connector.pos);
    encode_transform(target["rotation"], connector.rotation_m);
    target["radius"] = double(connector.radius);
    target["height"] = double(connector.height);
    target["radius_tolerance"] = double(connector.radius_tolerance);
    target["height_tolerance"] = double(connector.height_tolerance);
    target["z_angle"] = double(connector.z_angle);
    target["attribs"] = Json{{"type", connector.attribs.type},
                             {"style", connector.attribs.style},
                             {"shape", connector.attribs.shape}};
}

// Records both placements of an instance, the one on the plate and the one in the assembly, each
// as the twelve numbers of its matrix. The volume state is cast to an integer, so renumbering that
// type's values would change the document even for equal input.
void encode_model_instance(Json& target, const Plyvex::ModelInstance& instance) {
    target = Json::object();
    encode_transform(target["transformation"], instance.transformation.get_matrix());
    encode_transform(target["assemble_transform"], instance.assemble_transform.get_matrix());
    encode_vec3d(target["offset_to_assembly"], instance.offset_to_assembly);
    target["assemble_initialized"] = instance.assemble_initialized;
    target["print_volume_state"] = int32_t(instance.print_volume_state);
    target["printable"] = instance.printable;
    target["use_loaded_id_for_label"] = instance.use_loaded_id_for_label;
    target["arrange_order"] = instance.arrange_order;
    target["loaded_id"] = instance.loaded_id;
}

// Gathers everything recorded for one object: its instances and volumes through their own
// encoders, then settings, layer ranges, support points, drain holes and cut data. The list
// references stay usable while more keys are added to target, because the object's entries do not
// move in memory.
void encode_model_object(Json& target, const Plyvex::ModelObject& object) {
    target = Json::object();
    target["name"] = object.name;
    target["module_name"] = object.module_name;
    encode_file_name(target["input_file"], object.input_file);
    Json& instances = document_array(target["instance"], object.instances.size());
    for (const Plyvex::ModelInstance* instance : object.instances) {
        Json element;
        // A null pointer leaves the element null and it is still appended, so index i in the
        // document remains index i in the object's list. The volume loop below keeps the same
        // rule.
        if (instance != nullptr)
            encode_model_instance(element, *instance);
        instances.push_back(std::move(element));
    }
    Json& volumes = document_array(target["volume"], object.volumes.size());
    for (const Plyvex::ModelVolume* volume : object.volumes) {
        Json element;
        if (volume != nullptr)
            encode_model_volume(element, *volume);
        volumes.push_back(std::move(element));
    }
    encode_configuration(target["config"], object.config.config);
    encode_layer_config_ranges(target["layer_config_ranges"], object.layer_config_ranges);
    target["layer_height_profile"] = object.layer_height_profile.values;
    target["printable"] = object.printable;
    Json& points = document_array(target["sla_support_points"], object.sla_support_points.size());
    for (const Plyvex::SlaSupportPoint& point : object.sla_support_points) {
        Json element(Json::value_t::object);
        encode_vec3f(element["pos"], point.pos);
        element["head_front_radius"] = double(point.head_front_radius);
        element["is_new_island"] = point.is_new_island;
        points.push_back(std::move(element));
    }
    target["sla_points_status"] = object.sla_points_status;
    Json& holes = document_array(target["sla_drain_holes"], object.sla_drain_holes.size());
    for (const Plyvex::SlaDrainHole& hole : object.sla_drain_holes) {
        Json element(Json::value_t::object);
        encode_vec3f(element["pos"], hole.pos);
        encode_vec3f(element["normal"], hole.normal);
        element["radius"] = double(hole.radius);
        element["height"] = double(hole.height);
        element["failed"] = hole.failed;
        // A constant written for each hole and not read from it, so this key cannot tell two holes
        // apart.
        element["steps"] = 32u;
        holes.push_back(std::move(element));
    }
    Json& connectors = document_array(target["cut_connectors"], object.cut_connectors.size());
    for (const Plyvex::ObjectCutConnector& connector : object.cut_connectors) {
        Json element;
        encode_cut_connector(element, connector);
        connectors.push_back(std::move(element));
    }
    target["cut_id"] = Json{{"check_sum", object.cut_id.check_sum},
                            {"connectors_cnt", object.cut_id.connectors_cnt}};
    encode_vec3d(target["origin_translation"], object.origin_translation);
    target["volume_ids"] = object.volume_ids;
}

// Writes one record per entry of the painted triangle map: the facet index, the offset of its data
// in the bit stream, and the text triangle_to_hex gives for that facet. Facets without an entry do
// not appear, so an unpainted volume yields an empty array. Because the offset is recorded too, a
// facet's record can change when paint stored ahead of it grows or shrinks.
void encode_facets(Json& target, const Plyvex::FacetsAnnotation& facets) {
    const Plyvex::PaintData& data = facets.data();
    document_array(target, data.triangles.size());
    for (size_t i = 0; i < data.triangles.size(); ++i) {
        Json record(Json::value_t::array);
        auto& items = record.get_ref<Json::array_t&>();
        items.reserve(3);
        items.emplace_back(data.triangles[i].first);
        items.emplace_back(data.triangles[i].second);
        // The facet's own paint, not bit i of the whole stream.
        items.emplace_back(facets.triangle_to_hex(data.triangles[i].first));
        target.push_back(std::move(record));
    }
}

// Keeps the points in their stored order as [x, y] pairs. The same outline started at another
// point therefore gives a different array.
void encode_polygon(Json& target, const Plyvex::Polygon& polygon) {
    target = Json::object();
    Json& points = document_array(target["points"], polygon.points.size());
    for (const Plyvex::Point& point : polygon.points)
        points.push_back(Json::array({point.x, point.y}));
}

// Nests the outline and each hole as polygon objects of the same form. The holes array is present
// even when there are none.
void encode_expolygon(Json& target, const Plyvex::ExPolygon& expolygon) {
    target = Json::object();
    encode_polygon(target["contour"], expolygon.contour);
    Json& holes = document_array(target["holes"], expolygon.holes.size());
    for (const Plyvex::Polygon& hole : expolygon.holes) {
        Json element;
        encode_polygon(element, hole);
        holes.push_back(std::move(element));
    }
}

// Splits the record into the text itself and a "style" object whose "prop" holds the font
// settings. Optional settings go through encode_optional, so an unset one is {} and cannot be
// mistaken for a set value of 0 or an empty text.
void encode_text_configuration(Json& target, const Plyvex::VolumeTextConfiguration& text) {
    target = Json::object();
    Json& style = target["style"];
    style = Json::object();
    style["name"] = text.style_name;
    encode_file_name(style["path"], text.style_path);
    style["type"] = int32_t(text.style_type);
    Json& prop = style["prop"];
    prop = Json::object();
    const auto& font = text.font;
    encode_optional(prop["char_gap"], font.char_gap);
    encode_optional(prop["line_gap"], font.line_gap);
    encode_optional(prop["boldness"], font.boldness);
    encode_optional(prop["skew"], font.skew);
    encode_optional(prop["collection_number"], font.collection_number);
    prop["per_glyph"] = font.per_glyph;
    // Comes out as two integers whichever form the font keeps: a pair gives both of its members,
    // while a single alignment of 2 gives [2, 1].
    prop["align"] = text_alignment(font.align);
    prop["size_in_mm"] = double(font.size_in_mm);
    encode_optional(prop["family"], font.family);
    encode_optional(prop["face_name"], font.face_name);
    encode_optional(prop["style"], font.style);
    encode_optional(prop["weight"], font.weight);
    target["text"] = text.text;
}

// Records the source shapes with their ids, the final combined shape, the projection and, when
// there is one, the SVG file behind them. The two optional parts, "fix_3mf_tr" and "svg_file",
// stay in the document as {} when absent, so the set of keys is the same for each emboss shape.
void encode_emboss_shape(Json& target, const Plyvex::VolumeEmbossShape& shape) {
    target = Json::object();
    Json& shapes = document_array(target["shapes_with_ids"], shape.shapes_with_ids.size());
    for (const auto& with_id : shape.shapes_with_ids) {
        Json element(Json::value_t::object);
        element["id"] = with_id.id;
        encode_expolygons(element["expolygon"], with_id.shapes);
        element["is_healed"] = with_id.is_healed;
        shapes.push_back(std::move(element));
    }
    Json& final_shape = target["final_shape"];
    final_shape = Json::object();
    encode_expolygons(final_shape["expolygon"], shape.final_shape.expolygons);
    final_shape["is_healed"] = shape.final_shape.is_healed;
    target["scale"] = shape.scale;
    target["projection"] = Json{{"depth", shape.depth}, {"use_surface", shape.use_surface}};
    if (shape.fix_3mf_tr)
        encode_transform(target["fix_3mf_tr"], *shape.fix_3mf_tr);
    else
        target["fix_3mf_tr"] = Json::object();
    Json& svg = target["svg_file"];
    svg = Json::object();
    if (shape.svg_file) {
        encode_file_name(svg["path"], shape.svg_file->path);
        encode_file_name(svg["path_in_3mf"], shape.svg_file->path_in_3mf);
        // Within a present SVG file, a missing image or missing text is null, whereas {} for the
        // whole "svg_file" means that there is no file record at all.
        if (shape.svg_file->image)
            encode_svg_image(svg["nsvgimage"], *shape.svg_file->image);
        else
            svg["nsvgimage"] = nullptr;
        // The file's text as it is, never cut like a file name.
        if (shape.svg_file->file_data)
            svg["file_data"] = *shape.svg_file->file_data;
        else
            svg["file_data"] = nullptr;
    }
}

namespace {

// Writes all N values of a fixed-size array, N being deduced from the argument. No count is
// consulted, so unused slots at the end are recorded as well.
template <size_t N>
void encode_svg_floats(Json& target, const std::array<float, N>& values) {
    document_array(target, N);
    for (const float value : values)
        target.push_back(double(value));
}

} // namespace

// Walks the linked list of shapes. The loop has no step of its own: encode_svg_shape returns the
// next shape, or null at the end, and that result drives the loop. The pointers only observe
// records owned by the image, which must stay unchanged during the walk.
void encode_svg_image(Json& target, const Plyvex::SvgImage& image) {
    target = Json::object();
    target["width"] = double(image.width);
    target["height"] = double(image.height);
    // The list carries no length that is read here, so nothing is reserved and the array grows as
    // the shapes come.
    Json& shapes = document_array(target["shape"], 0);
    for (const Plyvex::SvgShape* shape = image.shapes.get(); shape != nullptr;) {
        Json element;
        shape = encode_svg_shape(element, *shape);
        shapes.push_back(std::move(element));
    }
}

// Writes one shape with its paints, stroke settings and paths, and returns the shape that follows
// it so that the caller can go on. Paths are walked in the same way, each call to encode_svg_path
// handing back the next one. Dropping either return value would leave the loop on the same record
// for ever.
const Plyvex::SvgShape* encode_svg_shape(Json& target, const Plyvex::SvgShape& shape) {
    target = Json::object();
    target["id"] = svg_shape_id(shape);
    encode_svg_paint(target["fill"], shape.fill);
    encode_svg_paint(target["stroke"], shape.stroke);
    target["opacity"] = double(shape.opacity);
    target["strokeWidth"] = double(shape.stroke_width);
    target["strokeDashOffset"] = double(shape.stroke_dash_offset);
    // The whole dash array is written, and the count that says how many entries are in use follows
    // under its own key. A change in an unused entry therefore shows up too.
    encode_svg_floats(target["strokeDashArray"], shape.stroke_dash_array);
    target["strokeDashCount"] = int32_t(shape.stroke_dash_count);
    target["strokeLineCap"] = int32_t(shape.stroke_line_cap);
    target["miterLimit"] = double(shape.miter_limit);
    target["fillRule"] = int32_t(shape.fill_rule);
    target["flags"] = uint32_t(shape.flags);
    encode_svg_floats(target["bounds"], shape.bounds);
    Json& paths = document_array(target["paths"], 0);
    for (const Plyvex::SvgPath* path = shape.paths.get(); path != nullptr;) {
        Json element;
        path = encode_svg_path(element, *path);
        paths.push_back(std::move(element));
    }
    return shape.next.get();
}

// Writes the coordinates as one flat list and not as pairs. The number of floats to read comes
// from svg_path_floats, which must not exceed what path.pts holds; "npts" records the path's own
// count beside it.
const Plyvex::SvgPath* encode_svg_path(Json& target, const Plyvex::SvgPath& path) {
    target = Json::object();
    const size_t floats = svg_path_floats(path);
    Json& points = document_array(target["pts"], floats);
    for (size_t i = 0; i < floats; ++i)
        points.push_back(double(path.pts[i]));
    target["npts"] = path.npts;
    target["closed"] = int32_t(path.closed);
    encode_svg_floats(target["bounds"], path.bounds);
    return path.next.get();
}

// The type decides which key follows: 1 adds "color", 2 and 3 add "gradient", and any other value
// leaves "type" on its own. A color left over in a gradient paint is thus not recorded.
void encode_svg_paint(Json& target, const Plyvex::SvgPaint& paint) {
    target = Json::object();
    target["type"] = int32_t(paint.type);
    if (paint.type == 1) {
        target["color"] = paint.color;
    } else if (paint.type == 2 || paint.type == 3) {
        Json& gradient = target["gradient"];
        // Looking up "gradient" has already created the key with a null value, so a gradient paint
        // without its record ends up as "gradient": null and not without the key.
        if (!paint.gradient)
            return;
        encode_svg_floats(gradient["xform"], paint.gradient->xform);
        gradient["spread"] = int32_t(paint.gradient->spread);
        gradient["fx"] = double(paint.gradient->fx);
        gradient["fy"] = double(paint.gradient->fy);
        gradient["nstops"] = paint.gradient->nstops;
        // The loop bound comes from svg_gradient_stops, while "nstops" above keeps the gradient's
        // own figure, so the two are recorded independently.
        const size_t count = svg_gradient_stops(*paint.gradient);
        Json& stops = document_array(gradient["stops"], count);
        for (size_t i = 0; i < count; ++i)
            stops.push_back(Json{{"color", paint.gradient->stops[i].color},
                                 {"offset", double(paint.gradient->stops[i].offset)}});
    }
}

// Records the statistics the mesh carries, its initial shift and its full geometry. The statistics
// are copied as stored and not computed from the geometry here, so stale ones would be written as
// they are.
void encode_triangle_mesh(Json& target, const Plyvex::TriangleMesh& mesh) {
    target = Json::object();
    const Plyvex::IndexedMeshStats& stats = mesh.stats;
    Json& s = target["stats"];
    s = Json::object();
    s["number_of_facets"] = stats.number_of_facets;
    encode_vec3f(s["max"], stats.max);
    encode_vec3f(s["min"], stats.min);
    encode_vec3f(s["size"], stats.size);
    s["volume"] = double(stats.volume);
    s["number_of_parts"] = stats.number_of_parts;
    s["open_edges"] = stats.open_edges;
    const Plyvex::MeshRepairCounts& repaired = stats.repaired_errors;
    s["repaired_errors"] = Json{{"edges_fixed", repaired.edges_fixed},
                                {"degenerate_facets", repaired.degenerate_facets},
                                {"facets_removed", repaired.facets_removed},
                                {"facets_reversed", repaired.facets_reversed},
                                {"backwards_edges", repaired.backwards_edges}};
    encode_vec3d(target["init_shift"], mesh.init_shift);
    // Faces and vertices are written in storage order, and a face refers to vertices by index.
    // Renumbering the vertices changes the document even though the surface is the same.
    Json& its = target["its"];
    its = Json::object();
    Json& indices = document_array(its["indices"], mesh.its.indices.size());
    for (const Plyvex::Vec3i32& face : mesh.its.indices)
        indices.get_ref<Json::array_t&>().push_back(number_triple(face[0], face[1], face[2]));
    Json& vertices = document_array(its["vertices"], mesh.its.vertices.size());
    for (const Plyvex::Vec3f& v : mesh.its.vertices)
        vertices.get_ref<Json::array_t&>().push_back(
            number_triple(double(v.x()), double(v.y()), double(v.z())));
    Json& properties = document_array(its["properties"], mesh.its.properties.size());
    for (const Plyvex::FaceAttribute& property : mesh.its.properties)
        properties.push_back(Json{{"type", property.kind}, {"area", property.area}});
}

// Collects all that is recorded for one volume: its origin, cut data, settings, the four kinds of
// painted facets, text and emboss records, the mesh with its convex hull, and the placement
// matrix. It is called from encode_model_object and is where most of the size of the document
// arises, since mesh and hull are both written in full.
void encode_model_volume(Json& target, const Plyvex::ModelVolume& volume) {
    target = Json::object();
    target["name"] = volume.name;
    const Plyvex::ModelVolumeSource& source = volume.source;
    Json& s = target["source"];
    s = Json::object();
    encode_file_name(s["input_file"], source.input_file);
    s["object_idx"] = source.object_idx;
    s["volume_idx"] = source.volume_idx;
    encode_vec3d(s["mesh_offset"], source.mesh_offset);
    encode_transform(s["transform"], source.transform);
    s["is_converted_from_inches"] = source.is_converted_from_inches;
    s["is_converted_from_meters"] = source.is_converted_from_meters;
    s["is_from_builtin_objects"] = source.is_from_builtin_objects;
    const Plyvex::CutInfo& cut = volume.cut_info;
    target["cut_info"] = Json{{"from_upper", cut.from_upper},
                              {"is_connector", cut.is_connector},
                              {"is_processed", cut.is_processed},
                              {"connector_type", cut.connector_type},
                              {"radius_tolerance", double(cut.radius_tolerance)},
                              {"height_tolerance", double(cut.height_tolerance)}};
    encode_configuration(target["config"], volume.config.config);
    encode_facets(target["supported_facets"], volume.supported_facets);
    encode_facets(target["seam_facets"], volume.seam_facets);
    encode_facets(target["mmu_segmentation_facets"], volume.mmu_segmentation_facets);
    target["mmuseg_extruders"] = volume.color_painting_states();
    encode_facets(target["exterior_facets"], volume.exterior_facets);
    // Absent text and emboss records are {}, while an absent mesh or hull further down is null.
    // Keep the two forms apart, as changing one would make equal inputs yield another document.
    if (volume.text_configuration)
        encode_text_configuration(target["text_configuration"], *volume.text_configuration);
    else
        target["text_configuration"] = Json::object();
    if (volume.emboss_shape)
        encode_emboss_shape(target["emboss_shape"], *volume.emboss_shape);
    else
        target["emboss_shape"] = Json::object();
    target["object"] = "TODO";
    if (volume.mesh_ptr())
        encode_triangle_mesh(target["mesh"], *volume.mesh_ptr());
    else
        target["mesh"] = nullptr;
    target["type"] = int32_t(volume.type());
    target["material_id"] = volume.material_id();
    if (volume.get_convex_hull())
        encode_triangle_mesh(target["convex_hull"], *volume.get_convex_hull());
    else
        target["convex_hull"] = nullptr;
    // These three keys, like "object" above, hold a fixed text, so a change in the values they are
    // named after does not show in the document.
    target["m_convex_hull_2d"] = "TODO";
    target["cached_trans_matrix"] = "TODO";
    target["cached_2d_polygon"] = "TODO";
    encode_transform(target["transformation"], volume.get_matrix());
}

void encode_temp_params(Json& target, const stratum::TempParams& params) {
    target = Json::object();
    target["zkl_priner"] = params.zkl_printer;
    target["plate_index"] = params.plate_index;
    encode_vec3d(target["plate_origin"], params.plate_origin);
    target["extruder_count"] = params.extruder_count;
}

// The calibration mode is stored as its integer value, next to the range and step it applies to.
void encode_calib_params(Json& target, const Plyvex::Calib_Params& params) {
    target = Json::object();
    target["start"] = params.start;
    target["end"] = params.end;
    target["step"] = params.step;
    target["print_numbers"] = params.print_numbers;
    target["CalibMode"] = int32_t(params.mode);
}

// Records the size of each thumbnail but not its image: two thumbnails of 300 by 300 with
// different pixels give the same element.
void encode_thumbnails(Json& target, const std::vector<Plyvex::ThumbnailData>& thumbnails) {
    document_array(target, thumbnails.size());
    for (const Plyvex::ThumbnailData& thumbnail : thumbnails)
        target.push_back(
            Json{{"width", thumbnail.width}, {"height", thumbnail.height}, {"pixels", "TODO"}});
}

// Builds the whole tree in a local body and only then replaces document, so an exception thrown by
// an encoder leaves the caller's document as it was. The inputs are only read. Each section is
// present whatever pointers are set.
void build_baseline_document(Json& document, const BaselineInputs& inputs) {
    Json body(Json::value_t::object);
    Json& model = body["model"];
    model = Json::object();
    // Without a model the section is {}, which differs from an empty model, whose "material" and
    // "object" are both empty arrays.
    if (inputs.model != nullptr) {
        encode_materials(model["material"], *inputs.model);
        Json& objects = document_array(model["object"], inputs.model->objects.size());
        for (const Plyvex::ModelObject* object : inputs.model->objects) {
            Json element;
            if (object != nullptr)
                encode_model_object(element, *object);
            objects.push_back(std::move(element));
        }
    }
    // A null pointer takes the empty form of its section: [] for the configuration and the
    // thumbnails, {} for the plate and calibration records. A null configuration therefore looks
    // the same as one without keys.
    if (inputs.config != nullptr)
        encode_configuration(body["dynamic_print_config"], *inputs.config);
    else
        body["dynamic_print_config"] = Json::array();
    body["temp_param"] = Json::object();
    if (inputs.temp_param != nullptr)
        encode_temp_params(body["temp_param"], *inputs.temp_param);
    body["calib_param"] = Json::object();
    if (inputs.calib_param != nullptr)
        encode_calib_params(body["calib_param"], *inputs.calib_param);
    if (inputs.thumbnails != nullptr)
        encode_thumbnails(body["thumbnail"], *inputs.thumbnails);
    else
        body["thumbnail"] = Json::array();
    document = Json::object();
    document["slicer"] = std::move(body);
}

} // namespace kvbaseline
