/*
 * Rebuilds the sliced state of a print's objects from one JSON document per object. Objects are
 * first emptied and matched to their files, then the files are parsed in parallel, and last the
 * objects are filled one after another. Within an object, layers are created serially, which fixes
 * their order, links and regions, and their contents are extracted in parallel afterwards. Results
 * are integer codes, 0 for success and negative for failure; exceptions from parsing or filling
 * are caught and become -57.
 */
#include "engine/geometry/GeometryJson.hpp"
#include "engine/model/ModelInstance.hpp"
#include "engine/model/ModelObject.hpp"
#include "engine/model/ModelVolume.hpp"
#include "engine/print/Layer.hpp"
#include "engine/print/Print.hpp"
#include "engine/print/PrintCachedData.hpp"
#include "engine/print/PrintRegion.hpp"
#include "engine/print/SupportLayer.hpp"
#include "engine/utils/LogLine.hpp"

#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>

#include <filesystem>
#include <fstream>
#include <mutex>

namespace Plyvex {

using json = nlohmann::json;
namespace fs = std::filesystem;

namespace {

constexpr const char* load_name = "Plyvex::Print::load_cached_data";

// Fills one object from its document; 0, or -14, -56, -57 for a stop.
int load_object(PrintObject& object, const json& doc, const std::string& path) {
    const ModelObject* model = object.model_object();
    // A missing key or a wrong type throws here; load_cached_data catches it and records -57 for
    // this object. Both values serve the log, yet a document without them is still rejected.
    const std::string name = doc.at("name").get<std::string>();
    const uint64_t identify_id = doc.at("identify_id").get<uint64_t>();
    auto count = [&](const char* key) { return doc.contains(key) ? doc.at(key).size() : 0; };
    LogLine() << load_name << ":will load " << name << ", identify_id " << identify_id
              << ", layer_count " << count("layers") << ", support_layer_count "
              << count("support_layers") << ", firstlayer_group_count "
              << count("first_layer_groups");

    // Needs a name of its own: the references below bind to it when a section is absent, so an
    // absent section reads as zero records without copying a present one.
    const json empty = json::array();
    const json& layers = doc.contains("layers") ? doc.at("layers") : empty;
    const PrintRegionPtrs regions = object.region_list();
    Layer* previous = nullptr;
    // Serial because the parallel step below pairs record i with object.layers()[i]. That needs an
    // object without layers at the start, which the caller's delete_layers provides.
    for (size_t i = 0; i < layers.size(); ++i) {
        const json& record = layers.at(i);
        Layer* layer = object.create_layer(
            json_integer_member<int32_t>(record, "layer_id"), record.at("height").get<double>(),
            record.at("print_z").get<double>(), record.at("slice_z").get<double>());
        if (!layer) {
            LogLine(scrivo::Level::error) << load_name << ":create_layer failed, out of memory";
            return -14;
        }
        layer->lower_layer = previous;
        if (previous)
            previous->upper_layer = layer;
        previous = layer;
        // Checked after linking, so a layer without regions still takes its place in the chain.
        if (!record.contains("layer_regions"))
            continue;
        const json& stored = record.at("layer_regions");
        for (size_t k = 0; k < stored.size(); ++k) {
            // Regions are found by the hash of their config, not by position, and the first match
            // wins: with region hashes 7, 9, 7 a stored 7 takes the first region. A hash that no
            // region has ends the load with -56.
            const uint64_t hash = stored.at(k).at("config_hash").get<uint64_t>();
            const PrintRegion* region = nullptr;
            for (const PrintRegion* candidate : regions) {
                if (candidate && candidate->config_hash() == hash) {
                    region = candidate;
                    break;
                }
            }
            if (!region) {
                LogLine() << load_name << ":can not find print region of object " << name
                          << ", layer " << i << ", print_z " << layer->print_z << ", layer_region "
                          << k;
                return -56;
            }
            layer->add_region(region);
        }
    }
    LogLine() << load_name << ": load the layers in parallel";
    // Each task reads its own record and fills its own layer, so no lock is taken. An exception
    // inside a task is rethrown here by parallel_for and reaches the caller's handler.
    tbb::parallel_for(tbb::blocked_range<size_t>(0, layers.size()), [&](const auto& range) {
        for (size_t i = range.begin(); i < range.end(); ++i)
            extract_layer(layers.at(i), *object.layers()[i]);
    });

    const json& supports = doc.contains("support_layers") ? doc.at("support_layers") : empty;
    SupportLayer* previous_support = nullptr;
    // Support layers form a chain of their own, linked only to each other, and again must all
    // exist before the parallel extraction indexes them.
    for (const json& record : supports) {
        SupportLayer* layer = object.add_support_layer(
            json_integer_member<int32_t>(record, "layer_id"),
            json_integer_member<int32_t>(record, "interface_id"), record.at("height").get<double>(),
            record.at("print_z").get<double>());
        if (!layer) {
            LogLine(scrivo::Level::error)
                << load_name << ":add_support_layer failed, out of memory";
            return -14;
        }
        layer->lower_layer = previous_support;
        if (previous_support)
            previous_support->upper_layer = layer;
        previous_support = layer;
    }
    LogLine() << load_name << ": finished load layers, start to load support_layers.";
    tbb::parallel_for(tbb::blocked_range<size_t>(0, supports.size()), [&](const auto& range) {
        for (size_t i = range.begin(); i < range.end(); ++i)
            extract_support_layer(supports.at(i), *object.support_layers()[i]);
    });

    const json& groups = doc.contains("first_layer_groups") ? doc.at("first_layer_groups") : empty;
    // Without a model object the count is 0, so a group naming any volume ends in -57.
    const size_t volume_count = model ? model->volumes.size() : 0;
    for (const json& record : groups) {
        FirstLayerGroup group;
        extract_first_layer_group(record, group);
        // The file stores positions in the model's volume list, which are replaced in place by the
        // volumes' ids. With ids 41 and 57, position 1 becomes 57, while position 2 is out of
        // range and gives -57.
        for (uint64_t& position : group.volume_ids) {
            if (position >= volume_count) {
                LogLine() << load_name << ": can not find volume_id " << position
                          << " from object file " << path << " in firstlayer groups, volume_count "
                          << volume_count << "!";
                return -57;
            }
            position = model->volumes[position]->id();
        }
        object.first_layer_groups().push_back(std::move(group));
    }
    return 0;
}

} // namespace

int Print::load_cached_data(const std::string& directory) {
    if (!fs::exists(fs::path(directory))) {
        LogLine(scrivo::Level::warn) << "directory " << directory << " not exist.";
        return -55;
    }
    std::vector<std::pair<std::string, PrintObject*>> files;
    for (PrintObject* object : m_objects) {
        // Clearing comes before the file lookup, so an object without a file ends up empty instead
        // of keeping layers from an earlier slice.
        object->delete_layers();
        object->delete_support_layers();
        object->first_layer_groups().clear();
        const ModelInstance* instance =
            object->instances().empty() ? nullptr : object->instances().front().model_instance;
        uint64_t id = cached_data_identify_id(*object);
        if (instance && instance->loaded_id == 0)
            LogLine() << load_name << ": object "
                      << (object->model_object() ? object->model_object()->name : "")
                      << "'s loaded_id is 0, need to use the instance_id " << id;
        const std::string path = directory + "/obj_" + std::to_string(id) + ".json";
        if (!fs::exists(fs::path(path))) {
            LogLine() << load_name << ": file " << path
                      << " not exist, maybe a shared object, skip it";
            // Not a failure: the result can still be 0 with fewer objects loaded than the print
            // holds.
            continue;
        }
        files.emplace_back(path, object);
    }

    int ret = 0;
    std::mutex ret_mutex;
    // Sized up front so that each task writes only its own slot; the mutex is needed just for the
    // shared `ret`.
    std::vector<json> documents(files.size());
    tbb::parallel_for(tbb::blocked_range<size_t>(0, files.size()), [&](const auto& range) {
        for (size_t i = range.begin(); i < range.end(); ++i) {
            try {
                std::ifstream in(files[i].first, std::ios::binary);
                json doc;
                in >> doc;
                documents[i] = std::move(doc);
            } catch (const std::exception& e) {
                LogLine() << "cached_data_read_body: load from " << files[i].first
                          << " got a generic exception, reason = " << e.what();
                std::scoped_lock lock(ret_mutex);
                ret = -57;
            }
        }
    });
    // Tested after all files were tried, so the log names each unreadable one. A single bad file
    // stops the load before any object is filled.
    if (ret != 0) {
        LogLine(scrivo::Level::error) << load_name << ": load json failed.";
        return ret;
    }

    size_t loaded = 0;
    for (size_t i = 0; i < files.size(); ++i) {
        const auto& [path, object] = files[i];
        try {
            // A nonzero code returns at once, but an exception only sets -57 and the loop goes on.
            // If the second of three documents throws, the first and third can still load, giving
            // loaded = 2 and ret = -57.
            const int result = load_object(*object, documents[i], path);
            if (result != 0)
                return result;
            ++loaded;
            LogLine() << load_name << ": load object " << loaded << " from " << path
                      << " successfully.";
        } catch (const std::exception& e) {
            LogLine() << load_name << ": load from " << path
                      << " got a generic exception, reason = " << e.what();
            ret = -57;
        }
    }
    LogLine() << load_name << ": total printobject count " << m_objects.size() << ", loaded "
              << loaded << ", ret=" << ret;
    return ret;
}

} // namespace Plyvex
