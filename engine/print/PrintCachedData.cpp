/*
 * Turns the layers, support layers and first-layer groups of print objects into JSON and back, and
 * saves one JSON file for each object that is not shared. Print::export_cached_data drives the
 * saving: it builds the documents one object after another, then writes the files in parallel and
 * removes leftovers of earlier exports. Writers and readers must agree on key names and on the
 * order of arrays. The readers append to objects the caller has already made and signal bad data
 * by exceptions, whereas the export catches failures per object and answers with a return code.
 */
#include "engine/print/PrintCachedData.hpp"

#include "engine/geometry/GeometryJson.hpp"
#include "engine/model/ModelInstance.hpp"
#include "engine/model/ModelObject.hpp"
#include "engine/model/ModelVolume.hpp"
#include "engine/print/Layer.hpp"
#include "engine/print/Print.hpp"
#include "engine/print/PrintRegion.hpp"
#include "engine/print/SupportLayer.hpp"
#include "engine/slicing/ExtrusionJson.hpp"
#include "engine/utils/Exception.hpp"
#include "engine/utils/LogLine.hpp"

#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <limits>
#include <mutex>
#include <regex>
#include <set>

namespace Plyvex {

using json = nlohmann::json;
namespace fs = std::filesystem;

namespace {

json expolygons_to_json(const ExPolygons& regions) {
    // Starting from json::array() matters for an empty input: a default json is null, which
    // array_member refuses on reading, while this gives an empty array.
    json out = json::array();
    for (const ExPolygon& e : regions)
        out.push_back(expolygon_to_json(e));
    return out;
}

json surfaces_to_json(const Surfaces& surfaces) {
    json out = json::array();
    for (const Surface& s : surfaces)
        out.push_back(surface_to_json(s));
    return out;
}

// Appends and does not clear first, so reading into a list that already has entries keeps them in
// front.
void append_expolygons(const json& j, ExPolygons& out) {
    for (const json& e : j)
        out.push_back(expolygon_from_json(e));
}

// A member that must be an array.
const json& array_member(const json& j, const char* key) {
    // A missing key throws the json library's own out_of_range here; the check below covers only a
    // wrong type.
    const json& member = j.at(key);
    // A range-for over json also accepts null (no elements) or a plain number (one element), so
    // without this check a wrong type would pass as a short list.
    if (!member.is_array())
        throw InvalidArgument(std::string("JSON \"") + key + "\" is not an array");
    return member;
}

int32_t int32_element(const json& j) {
    // A number with a fraction part, such as 1.0, is stored as a float and refused here, even
    // though its value is whole.
    if (!j.is_number_integer())
        throw InvalidArgument("JSON box coordinate is not an integer: " + j.dump());
    const int64_t v = j.get<int64_t>();
    // The value is compared as 64 bits before it is narrowed: 2147483647 passes, while 2147483648
    // throws instead of wrapping to a negative coordinate.
    if (v < std::numeric_limits<int32_t>::min() || v > std::numeric_limits<int32_t>::max())
        throw InvalidArgument("JSON box coordinate out of range: " + j.dump());
    return int32_t(v);
}

// Reads the four numbers in the order bounding_box_to_json writes them: min x, min y, max x, max
// y. A shorter array makes at() throw, and elements past the fourth are ignored.
BoundingBox box_from_json(const json& j) {
    BoundingBox box;
    box.min = Point(int32_element(j.at(0)), int32_element(j.at(1)));
    box.max = Point(int32_element(j.at(2)), int32_element(j.at(3)));
    box.defined = true;
    return box;
}

// Fills a collection from its JSON form; a member that cannot be rebuilt
// raises FileIOError with `what` and the layer named.
void read_collection(const json& j, ExtrusionEntityCollection& collection, const char* function,
                     const char* message, const char* what, const Layer& layer) {
    // Only the flag is assigned; the entities are added to whatever the collection holds, and a
    // failure part-way does not roll back what was read before it.
    collection.no_sort = j.at("no_sort").get<bool>();
    for (const json& entity : array_member(j, "entities")) {
        if (convert_extrusion_from_json(entity, collection))
            continue;
        // Both texts are printf formats and must take exactly a %zu and a %f in that order, for
        // the layer id and print_z. With layer 12 at 2.4 the fills text ends in "at layer 12,
        // print_z 2.400000". Longer texts are cut to the buffer size.
        char text[256];
        std::snprintf(text, sizeof text, message, layer.layer_id, layer.print_z);
        LogLine() << function << text;
        std::snprintf(text, sizeof text, what, layer.layer_id, layer.print_z);
        throw FileIOError(text);
    }
}

} // namespace

json bounding_box_to_json(const BoundingBox& box) {
    return json::array({box.min.x, box.min.y, box.max.x, box.max.y});
}

json first_layer_group_to_json(const FirstLayerGroup& group) {
    json ids = json::array();
    for (uint64_t id : group.volume_ids)
        ids.push_back(id);
    return json{{"group_id", group.group_id},
                {"volume_ids", std::move(ids)},
                {"slices", expolygons_to_json(group.slices)}};
}

json collection_to_json(const ExtrusionEntityCollection& collection) {
    json out = json::object();
    json items = json::array();
    convert_extrusion_to_json(out, items, &collection);
    return out;
}

// Each key except config_hash is read back by convert_layer_region_from_json, which throws on a
// missing one, so a key renamed here must be renamed there too. The hash is not compared on
// reading; regions are paired by their position in the layer.
json region_layer_to_json(const RegionLayer& region_layer) {
    json edges = json::array();
    for (const Polyline& p : region_layer.unsupported_bridge_edges)
        edges.push_back(polyline_to_json(p));
    return json{
        {"config_hash", region_layer.region().config_hash()},
        {"slices", surfaces_to_json(region_layer.slices.surfaces)},
        {"raw_slices", expolygons_to_json(region_layer.raw_slices)},
        {"thin_fills", collection_to_json(region_layer.thin_fills)},
        {"fill_expolygons", expolygons_to_json(region_layer.fill_expolygons)},
        {"fill_surfaces", surfaces_to_json(region_layer.fill_surfaces.surfaces)},
        {"fill_no_overlap_expolygons", expolygons_to_json(region_layer.fill_no_overlap_expolygons)},
        {"unsupported_bridge_edges", std::move(edges)},
        {"perimeters", collection_to_json(region_layer.perimeters)},
        {"fills", collection_to_json(region_layer.fills)}};
}

void convert_layer_to_json(json& out, const Layer& layer) {
    out["print_z"] = layer.print_z;
    out["height"] = layer.height;
    out["slice_z"] = layer.slice_z;
    out["layer_id"] = uint64_t(layer.layer_id);
    out["sliced_polygons"] = expolygons_to_json(layer.sliced_polygons);
    json boxes = json::array();
    for (const BoundingBox& box : layer.sliced_bboxes)
        boxes.push_back(bounding_box_to_json(box));
    out["sliced_bboxes"] = std::move(boxes);
    out["overhang_polygons"] = expolygons_to_json(layer.overhang_polygons);
    out["overhang_bbox"] = bounding_box_to_json(layer.overhang_bbox);
    // The order of this array is part of the format, because extract_layer hands entry k to the
    // layer's region k.
    json regions = json::array();
    for (const RegionLayer* region_layer : layer.layer_regions)
        regions.push_back(region_layer_to_json(*region_layer));
    out["layer_regions"] = std::move(regions);
}

void convert_support_layer_to_json(json& out, const SupportLayer& layer) {
    // The common layer members go into the same object as the support members, which lets
    // extract_support_layer pass that one object on to extract_layer.
    convert_layer_to_json(out, layer);
    out["interface_id"] = layer.interface_id;
    out["support_type"] = layer.support_type;
    out["support_islands"] = expolygons_to_json(layer.support_islands);
    out["support_fills"] = collection_to_json(layer.support_fills);
}

// Fills in the geometry of a layer that already exists, with its regions created. The values
// print_z, height, slice_z and layer_id are not taken from the JSON; the caller has to set them
// beforehand, and the error texts for fills and perimeters rely on two of them.
void extract_layer(const json& j, Layer& layer) {
    append_expolygons(array_member(j, "sliced_polygons"), layer.sliced_polygons);
    for (const json& box : array_member(j, "sliced_bboxes"))
        layer.sliced_bboxes.push_back(box_from_json(box));
    append_expolygons(array_member(j, "overhang_polygons"), layer.overhang_polygons);
    layer.overhang_bbox = box_from_json(j.at("overhang_bbox"));
    // A layer without regions returns before "layer_regions" is looked up, so that key may be
    // absent for it.
    if (layer.layer_regions.empty())
        return;
    const json& regions = array_member(j, "layer_regions");
    // The count comes from the layer, not from the JSON. With two regions and one stored entry,
    // at(1) throws; with three stored entries, the third is ignored.
    for (size_t k = 0; k < layer.layer_regions.size(); ++k)
        convert_layer_region_from_json(regions.at(k), *layer.layer_regions[k]);
}

void extract_support_layer(const json& j, SupportLayer& layer) {
    extract_layer(j, layer);
    layer.support_type = json_integer_member<int32_t>(j, "support_type");
    append_expolygons(array_member(j, "support_islands"), layer.support_islands);
    read_collection(j.at("support_fills"), layer.support_fills, "Plyvex::extract_support_layer",
                    ": error parsing fills found at support_layer %zu, print_z %f",
                    "Error while parsing fills at support_layer %zu, print_z %f", layer);
}

// Appends each stored list to the region layer, which should therefore be fresh: reading the same
// JSON twice would double its surfaces and extrusions. An exception leaves the members read so far
// in place.
void convert_layer_region_from_json(const json& j, RegionLayer& region_layer) {
    const Layer& layer = *region_layer.layer();
    static constexpr const char* name = "Plyvex::convert_layer_region_from_json";
    for (const json& s : array_member(j, "slices"))
        region_layer.slices.surfaces.push_back(surface_from_json(s));
    append_expolygons(array_member(j, "raw_slices"), region_layer.raw_slices);
    read_collection(j.at("thin_fills"), region_layer.thin_fills, name,
                    ":error parsing thin_fills found at layer %zu, print_z %f",
                    "Error while parsing thin_fills at layer %zu, print_z %f", layer);
    append_expolygons(array_member(j, "fill_expolygons"), region_layer.fill_expolygons);
    for (const json& s : array_member(j, "fill_surfaces"))
        region_layer.fill_surfaces.surfaces.push_back(surface_from_json(s));
    append_expolygons(array_member(j, "fill_no_overlap_expolygons"),
                      region_layer.fill_no_overlap_expolygons);
    for (const json& p : array_member(j, "unsupported_bridge_edges"))
        region_layer.unsupported_bridge_edges.push_back(polyline_from_json(p));
    read_collection(j.at("perimeters"), region_layer.perimeters, name,
                    ": error parsing perimeters found at layer %zu, print_z %f",
                    "Error while parsing perimeters at layer %zu, print_z %f", layer);
    read_collection(j.at("fills"), region_layer.fills, name,
                    ": error parsing fills found at layer %zu, print_z %f",
                    "Error while parsing fills at layer %zu, print_z %f", layer);
}

void extract_first_layer_group(const json& j, FirstLayerGroup& group) {
    group.group_id = json_integer_member<int32_t>(j, "group_id");
    for (const json& id : array_member(j, "volume_ids")) {
        // The json parser keeps non-negative integers as unsigned, so 3 passes while -1 and 3.0
        // are refused.
        if (!id.is_number_unsigned())
            throw InvalidArgument("JSON volume id is not an unsigned integer: " + id.dump());
        // The numbers are taken over as stored. In files from object_document they are positions
        // in the model's volume list wherever the volume was found, so the caller has to turn them
        // back into ids.
        group.volume_ids.push_back(id.get<uint64_t>());
    }
    append_expolygons(array_member(j, "slices"), group.slices);
}

// Gives the number that names an object's cache file, taken from its first instance. A nonzero
// loaded_id wins over the instance's own id: loaded_id 7 with id 120 gives 7, and loaded_id 0 with
// id 120 gives 120. The result is 0 when there is no instance or it has no model instance.
uint64_t cached_data_identify_id(const PrintObject& object) {
    if (object.instances().empty() || !object.instances().front().model_instance)
        return 0;
    const ModelInstance& instance = *object.instances().front().model_instance;
    return instance.loaded_id != 0 ? instance.loaded_id : instance.id();
}

namespace {

constexpr const char* export_name = "Plyvex::Print::export_cached_data";

json object_document(const PrintObject& object) {
    const ModelObject* model = object.model_object();
    json doc = json::object();
    doc["name"] = model ? model->name : std::string();
    doc["identify_id"] = cached_data_identify_id(object);

    // The layers are converted in parallel, each task filling only its own slots of this presized
    // vector. Appending to the json array from the tasks would race and lose the layer order, so
    // the results are moved over afterwards in one thread.
    std::vector<json> layers(object.layers().size());
    tbb::parallel_for(tbb::blocked_range<size_t>(0, layers.size()), [&](const auto& range) {
        for (size_t i = range.begin(); i < range.end(); ++i) {
            json layer = json::object();
            convert_layer_to_json(layer, *object.layers()[i]);
            layers[i] = std::move(layer);
        }
    });
    json& layer_list = doc["layers"] = json::array();
    for (json& layer : layers)
        layer_list.push_back(std::move(layer));

    std::vector<json> supports(object.support_layers().size());
    // An exception in a task is passed on by parallel_for to the calling thread, where the
    // export's catch block counts the object as failed.
    tbb::parallel_for(tbb::blocked_range<size_t>(0, supports.size()), [&](const auto& range) {
        for (size_t i = range.begin(); i < range.end(); ++i) {
            json layer = json::object();
            convert_support_layer_to_json(layer, *object.support_layers()[i]);
            supports[i] = std::move(layer);
        }
    });
    json& support_list = doc["support_layers"] = json::array();
    for (json& layer : supports)
        support_list.push_back(std::move(layer));

    json& groups = doc["first_layer_groups"] = json::array();
    for (const FirstLayerGroup& group : object.first_layer_groups()) {
        // Works on a copy, since the ids are rewritten for the file while the print object keeps
        // its own.
        FirstLayerGroup stored = group;
        if (model) {
            for (uint64_t& id : stored.volume_ids) {
                for (size_t k = 0; k < model->volumes.size(); ++k) {
                    if (model->volumes[k]->id() == id) {
                        // Replaces the volume's id by its position in the model: if the volumes
                        // have ids 40, 41 and 45, then 45 is stored as 2. The break is needed
                        // because id now holds the position, which could equal the id of a later
                        // volume. An id that matches no volume is stored unchanged.
                        id = k;
                        break;
                    }
                }
            }
        }
        groups.push_back(first_layer_group_to_json(stored));
    }
    return doc;
}

bool is_cache_file_name(const std::string& name) {
    // regex_match has to cover the whole name, so "obj_12.json" matches, but "obj_12.json.tmp" and
    // "my_obj_12.json" do not. This keeps the cleanup away from files with other names.
    static const std::regex pattern("obj_[0-9]+\\.json");
    return std::regex_match(name, pattern);
}

} // namespace

// Returns 0 on success, -53 when the directory cannot be used or made, and -54 when at least one
// object could not be converted or written. After a failed object the remaining ones are still
// exported.
int Print::export_cached_data(const std::string& directory, bool with_space) {
    const fs::path dir(directory);
    std::error_code error;
    // Only a directory is reused; anything else at the path stays.
    const fs::file_status status = fs::status(dir, error);
    if (fs::exists(status) && !fs::is_directory(status)) {
        LogLine(scrivo::Level::error) << "create directory " << directory << " failed";
        return -53;
    }
    // create_directory makes only the last part of the path, so the parent must exist already.
    if (!fs::is_directory(status) && (!fs::create_directory(dir, error) || error)) {
        LogLine(scrivo::Level::error) << "create directory " << directory << " failed";
        return -53;
    }

    int ret = 0;
    std::vector<std::string> names;
    std::vector<json> documents;
    for (const PrintObject* object : m_objects) {
        const std::string object_name = object->model_object() ? object->model_object()->name : "";
        // A shared object gets no file of its own, which is why the saved count in the closing log
        // line can be lower than the object count.
        if (object->shared_object()) {
            LogLine() << "shared object " << object_name << ", skip directly";
            continue;
        }
        const std::string name =
            "obj_" + std::to_string(cached_data_identify_id(*object)) + ".json";
        const std::string file = directory + "/" + name;
        LogLine() << "begin to dump object " << object_name << ", identify_id "
                  << cached_data_identify_id(*object) << " to " << file;
        try {
            // The document is built before either list grows, so a failed conversion adds neither
            // a name nor a document, and names[i] keeps belonging to documents[i].
            json doc = object_document(*object);
            names.push_back(name);
            documents.push_back(std::move(doc));
            LogLine() << "will dump object " << object_name << "'s json to " << file << ".";
        } catch (const std::exception& e) {
            LogLine() << export_name << ": save to " << file
                      << " got a generic exception, reason = " << e.what();
            ret = -54;
        }
    }

    // Each file is written beside its final name and moved over it when
    // complete, so an interrupted export never leaves half a file.
    std::mutex ret_mutex;
    tbb::parallel_for(tbb::blocked_range<size_t>(0, documents.size()), [&](const auto& range) {
        for (size_t i = range.begin(); i < range.end(); ++i) {
            const fs::path target = dir / names[i];
            const fs::path temporary = dir / (names[i] + ".tmp");
            // Failures are caught inside the task, because an exception leaving it would make TBB
            // cancel files not yet started.
            try {
                {
                    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
                    if (!out)
                        throw FileIOError("cannot open " + temporary.string());
                    // Streamed into the file: a large object's text never sits
                    // in memory whole (the same bytes as dump(indent)).
                    nlohmann::detail::serializer<json> writer(
                        nlohmann::detail::output_adapter<char>(out), ' ');
                    // Pretty printing is on in both cases: with_space indents by four spaces a
                    // level, and without it each element still gets its own line, with no
                    // indentation.
                    writer.dump(documents[i], true, false, with_space ? 4u : 0u);
                    out.put('\n');
                    // Closing flushes the buffered rest, so a write error such as a full disk may
                    // show only now. The stream is therefore tested after the close and before the
                    // rename.
                    out.close();
                    if (!out)
                        throw FileIOError("cannot write " + temporary.string());
                }
                fs::rename(temporary, target);
            } catch (const std::exception& e) {
                // The error_code form keeps remove from throwing inside the handler, for instance
                // when the temporary file was never created, so the failure below is still
                // recorded.
                std::error_code ignored;
                fs::remove(temporary, ignored);
                LogLine() << "cached_data_write_body: save to " << target.string()
                          << " got a generic exception, reason = " << e.what();
                // Several tasks can fail at the same time, and ret is shared by all of them.
                std::scoped_lock lock(ret_mutex);
                ret = -54;
            }
        }
    });

    // Files of objects no longer in the print go once the new set is complete.
    if (ret == 0) {
        // If the directory holds obj_3.json and obj_5.json and this export wrote only obj_3.json,
        // then obj_5.json is deleted. After any failure the whole step is skipped, so earlier
        // files stay.
        const std::set<std::string> current(names.begin(), names.end());
        for (const fs::directory_entry& entry : fs::directory_iterator(dir, error)) {
            const std::string name = entry.path().filename().string();
            if (entry.is_regular_file(error) && is_cache_file_name(name) && !current.count(name))
                fs::remove(entry.path(), error);
        }
    }
    LogLine() << export_name << ": total printobject count " << m_objects.size() << ", saved "
              << documents.size() << ", ret=" << ret;
    return ret;
}

} // namespace Plyvex
