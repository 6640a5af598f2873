// The legacy archive's load: the model entries, then the model configuration,
// then volumes for every object and one object per instance; the entry point
// with its configuration fix-up, the layout probe and their installation as
// the model's legacy project readers.

#include "engine/format/Legacy3mf.hpp"
#include "engine/format/Legacy3mfExporter.hpp"
#include "engine/format/Legacy3mfImporter.hpp"
#include "engine/format/ProjectXmlText.hpp"

#include "engine/config/DynamicPrintConfig.hpp"
#include "engine/config/options/ConfigOptionScalars.hpp"
#include "engine/model/Model.hpp"
#include "engine/model/ProjectLoading.hpp"
#include "engine/utils/NumericLocaleGuard.hpp"

#include "interfaces/scrivo/KVLog.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <filesystem>

namespace Plyvex {

namespace {

// Loads a legacy archive into a Model and tells whether a file has that layout. load resets the
// importer and calls load_archive, which reads all entries into the importer's maps, then builds
// volumes from them and finally splits objects until each has one instance. load_legacy_3mf wraps
// this with the locale guard, error logging and the configuration fix-up, while Legacy3mfProbe
// parses only as far as the first "Application" metadata. install_legacy_3mf_readers makes both
// reachable through the project readers.
bool legacy_names_equal(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

// The least length is 9 because "3D/" takes 3 characters and ".model" 6. It keeps the two from
// overlapping and the subtraction below from wrapping on short names. Case is ignored, so
// "3d/Part.MODEL" counts too.
bool legacy_is_model_entry(const std::string& name) {
    return name.size() >= 9 && legacy_names_equal(std::string_view(name).substr(0, 3), "3D/") &&
           legacy_names_equal(std::string_view(name).substr(name.size() - 6), ".model");
}

// Closes the archive on every way out of the load.
struct LegacyArchiveCloser {
    // Holds a reference, so the closer must be declared after the archive: locals are destroyed in
    // reverse order, and the archive has to outlive it.
    ZipArchive& archive;
    ~LegacyArchiveCloser() {
        // An archive that was not opened for reading, or has left that mode since, is not closed
        // here.
        if (archive.mode == ZipArchive::Mode::reading)
            zip_reader_close(&archive);
    }
};

// Joins all texts of one load into a single log entry, and writes nothing when there are none.
void legacy_log_errors(const std::string& path, const std::vector<std::string>& errors) {
    if (errors.empty())
        return;
    std::string text;
    for (const std::string& error : errors)
        text += error;
    scrivo::KVLog::Instance().error("Plyvex::load_legacy_3mf: {}: {}", path, text);
}

} // namespace

// Clears what an earlier load left behind before any entry is read. Stale ids in m_objects would
// otherwise count as duplicates or point at positions in another model.
bool Legacy3mfImporter::load(const std::string& path, Model& model, SubstitutionLog& substitutions,
                             bool check_version) {
    errors.clear();
    m_version = 0;
    m_support_painting_version = m_seam_painting_version = m_color_painting_version = 0;
    m_check_version = check_version;
    m_generator_version.reset();
    // The element handlers create their objects in this model, so it must be set before
    // load_archive starts reading.
    m_model = &model;
    m_unit_factor = 1.f;
    m_object = CurrentObject{};
    m_config_object_id = -1;
    m_config_volume_index = 0;
    m_objects.clear();
    m_components.clear();
    m_instances.clear();
    m_geometries.clear();
    m_config_records.clear();
    m_instantiations = 0;
    m_leaf_counts.clear();
    m_metadata_name.clear();
    m_characters.clear();
    m_in_metadata = false;
    return load_archive(path, model, substitutions);
}

// Works in a fixed order: model entries, configuration, volumes, source data, one object per
// instance. Rule failures in the later steps return false with a text in `errors`, and objects
// already added to the model stay there.
bool Legacy3mfImporter::load_archive(const std::string& path, Model& model,
                                     SubstitutionLog& substitutions) {
    ZipArchive archive;
    if (!zip_reader_open(&archive, path)) {
        errors.emplace_back("Unable to open the file");
        return false;
    }
    const LegacyArchiveCloser closer{archive};
    // The name without folder and extension, "part" for "a/part.3mf". It is set before reading
    // because start_object and end_model name objects with it.
    m_name = std::filesystem::path(path).stem().string();
    const uint32_t count = zip_entry_count(&archive);
    try {
        for (uint32_t index = 0; index < count; ++index) {
            ZipEntryInfo entry;
            if (zip_entry_info(&archive, index, &entry) && legacy_is_model_entry(entry.name) &&
                !read_model_entry(archive, entry)) {
                errors.emplace_back("Archive does not contain a valid model");
                return false;
            }
        }
        // A second pass, so the configuration is read after every model entry, whatever the order
        // of entries in the archive.
        for (uint32_t index = 0; index < count; ++index) {
            ZipEntryInfo entry;
            if (zip_entry_info(&archive, index, &entry) &&
                legacy_names_equal(entry.name, legacy_3mf_names::model_config) &&
                !read_model_config_entry(archive, entry)) {
                errors.emplace_back("Archive does not contain a valid model config");
                return false;
            }
        }
    } catch (const version_error&) {
        // Rethrown as they are, so that callers can still tell a newer version from a damaged
        // file. Other standard exceptions, such as a failed allocation, are turned into
        // FileIOError, leaving callers one base type to handle.
        throw;
    } catch (const FileIOError&) {
        throw;
    } catch (const std::exception& error) {
        throw FileIOError(error.what());
    }
    // Everything needed is in memory by now, so the file is released before the volumes are built;
    // the closer covers the earlier exits.
    zip_reader_close(&archive);

    // Without a format version, objects with several instances are split before they have volumes.
    // The copies are not listed in m_objects, so the loop over it further down does not reach them
    // and their volumes have to be built here.
    if (m_version == 0) {
        const size_t objects = model.objects.size();
        for (size_t i = 0; i < objects; ++i) {
            ModelObject* object = model.objects[i];
            if (object->instances.size() <= 1)
                continue;
            const ParsedGeometry* geometry = nullptr;
            // m_objects maps ids to positions, so finding the id for a position takes a search.
            for (const auto& [id, position] : m_objects)
                if (size_t(position) == i) {
                    const auto found = m_geometries.find(id);
                    geometry = found == m_geometries.end() ? nullptr : &found->second;
                    break;
                }
            if (!geometry || geometry->triangles.empty()) {
                errors.emplace_back("Unable to find object geometry");
                return false;
            }
            // Both bounds are inclusive: 12 triangles give the range 0 to 11. The test above
            // guarantees at least one triangle, so the last index is not negative.
            const std::vector<VolumeConfigRecord> whole = {
                {0, int32_t(geometry->triangles.size()) - 1, {}, {}}};
            // Instances are taken from the back. An object with instances A, B and C yields a copy
            // holding C, then one holding B, and keeps A itself.
            while (object->instances.size() > 1) {
                ModelObject* copy = model.add_object_copy(*object);
                copy->clear_instances();
                copy->add_instance_from(*object->instances.back());
                object->delete_last_instance();
                if (!build_volumes(*copy, *geometry, whole, substitutions))
                    return false;
            }
        }
    }

    // Positions are still valid after the split above, since it only appended objects behind the
    // existing ones.
    for (const auto& [id, position] : m_objects) {
        if (size_t(position) >= model.objects.size()) {
            errors.emplace_back("Unable to find object");
            return false;
        }
        const auto geometry = m_geometries.find(id);
        if (geometry == m_geometries.end()) {
            errors.emplace_back("Unable to find object geometry");
            return false;
        }
        ModelObject& object = *model.objects[size_t(position)];
        std::vector<VolumeConfigRecord> whole;
        const std::vector<VolumeConfigRecord>* volumes = &whole;
        // A configuration record decides the volume ranges, and its "name" replaces the one from
        // the model entry. An object without a record becomes one volume over all its triangles.
        if (const auto record = m_config_records.find(id); record != m_config_records.end()) {
            for (const auto& [key, value] : record->second.metadata) {
                if (key == "name")
                    object.name = value;
                else
                    object.config.set_from_text(key, value, substitutions);
            }
            volumes = &record->second.volumes;
        } else {
            whole.push_back({0, int32_t(geometry->second.triangles.size()) - 1, {}, {}});
        }
        if (!build_volumes(object, geometry->second, *volumes, substitutions))
            return false;
    }

    // Fills in where a part came from, but only for model parts that do not name a source file
    // yet; an index of -1 stands for not set. It runs before the last split, so the indices count
    // the objects as they stand here.
    for (size_t o = 0; o < model.objects.size(); ++o) {
        ModelObject& object = *model.objects[o];
        for (size_t v = 0; v < object.volumes.size(); ++v) {
            ModelVolume& volume = *object.volumes[v];
            if (!volume.is_model_part() || !volume.source.input_file.empty())
                continue;
            volume.source.input_file = path;
            if (volume.source.volume_idx == -1)
                volume.source.volume_idx = int32_t(v);
            if (volume.source.object_idx == -1)
                volume.source.object_idx = int32_t(o);
        }
    }

    // Splits what still has several instances, now that the volumes exist before the copy is made.
    // The count is fixed first because copies are appended during the loop, and each of them
    // already has a single instance. Three instances leave the source object with the first and
    // add two objects.
    const size_t objects = model.objects.size();
    for (size_t i = 0; i < objects; ++i) {
        ModelObject* object = model.objects[i];
        while (object->instances.size() > 1) {
            ModelObject* copy = model.add_object_copy(*object);
            copy->clear_instances();
            copy->add_instance_from(*object->instances.back());
            object->delete_last_instance();
        }
    }
    return true;
}

void apply_legacy_config_fixes(unsigned /*version*/, DynamicPrintConfig& config) {
    if (config.has("brim_object_gap"))
        return;
    if (const auto* foot = config.option<ConfigOptionFloat>("elefant_foot_compensation");
        foot && foot->type() == coFloat)
        config.put_owned_option("brim_object_gap",
                                std::make_unique<ConfigOptionFloat>(foot->value));
}

bool load_legacy_3mf(const std::string& path, DynamicPrintConfig& config,
                     SubstitutionLog& substitutions, Model* model, bool check_version) {
    if (path.empty() || !model)
        return false;
    // Held until the function returns, so it covers parsing as well as the fix-up. Under a locale
    // with a decimal comma, the C number functions would read "1.5" as 1.
    const NumericLocaleGuard locale;
    Legacy3mfImporter importer;
    bool loaded = false;
    try {
        loaded = importer.load(path, *model, substitutions, check_version);
    } catch (...) {
        // The rule that stopped the parse names the reason the exception
        // only calls an invalid format.
        legacy_log_errors(path, importer.errors);
        throw;
    }
    // Errors are logged for a load that returned false as well. The fix-up then runs regardless of
    // the result; only an exception skips it.
    legacy_log_errors(path, importer.errors);
    apply_legacy_config_fixes(importer.version(), config);
    return loaded;
}

// Two cheap checks on entry names come first, and the model is parsed only if they leave the
// question open. Without an "Application" value the answer is whatever `legacy` held before the
// call.
bool Legacy3mfProbe::is_legacy_layout(const std::string& path) {
    try {
        ZipArchive archive;
        if (!zip_reader_open(&archive, path))
            return false;
        const LegacyArchiveCloser closer{archive};
        // An archive with this entry is not of the legacy layout, whatever application its
        // metadata names.
        if (zip_locate_entry(&archive, legacy_3mf_names::model_relationships))
            return false;
        const std::optional<uint32_t> model = zip_locate_entry(&archive, legacy_3mf_names::model);
        if (!model)
            return false;
        // Only the value of the "Application" metadata counts: a description
        // naming the other application says nothing about the layout.
        struct Sniffer : ExpatHandler {
            Legacy3mfProbe& probe;
            bool in_application = false;
            std::string value;
            explicit Sniffer(Legacy3mfProbe& owner) : probe(owner) {}
            bool on_start(const char* name, const char** attributes) override {
                if (std::strcmp(name, "metadata") == 0)
                    if (const char* key = xml_attribute_value(attributes, -1, "name");
                        key && std::strstr(key, "Application")) {
                        probe.inside_application = true;
                        in_application = true;
                        value.clear();
                    }
                return true;
            }
            // Returning false stops the parser on purpose once the answer is known, so the rest of
            // the entry is not parsed.
            bool on_end(const char* name) override {
                if (in_application && std::strcmp(name, "metadata") == 0) {
                    in_application = false;
                    probe.legacy = value.find("DravoSlicer") != std::string::npos ||
                                   value == legacy_3mf_names::own_application;
                    // The first "Application" value decides.
                    return false;
                }
                return true;
            }
            // The length is tested before appending, so the last piece may go past the bound: with
            // 250 characters held, a piece of 100 makes 350, and after that nothing more is added.
            void on_text(const char* text, int length) override {
                // An application name is short; a longer value is none of the two.
                if (in_application && value.size() < 256)
                    value.append(text, size_t(length));
            }
        } sniffer(*this);
        ExpatParser parser(sniffer, Legacy3mfLimits{}.model_xml);
        // Streamed: the answer needs only the metadata at the top, and a
        // hostile entry is never held in memory.
        zip_extract_streamed(
            &archive, *model,
            [&](uint64_t, const char* data, size_t size, bool last) {
                // False ends the extraction early. That is the normal way out here, which is why
                // the result of zip_extract_streamed is not used.
                return parser.feed(data, size, last);
            },
            Legacy3mfLimits{}.model_entry_bytes);
    } catch (const std::exception&) {
        // A damaged file is not a legacy one; its reader reports the damage.
    }
    return legacy;
}

// Starts from the readers already installed and replaces two of them, so the others are kept.
void install_legacy_3mf_readers() {
    ProjectReaders readers = project_readers();
    readers.is_legacy_3mf = [](const std::string& path) {
        // A new probe for every file, because `legacy` and `inside_application` are not reset
        // between calls.
        Legacy3mfProbe probe;
        return probe.is_legacy_layout(path);
    };
    readers.load_legacy_3mf = [](const std::string& path, DynamicPrintConfig& config,
                                 SubstitutionLog& substitutions, Model& model, bool check_version) {
        return load_legacy_3mf(path, config, substitutions, &model, check_version);
    };
    set_project_readers(std::move(readers));
}

} // namespace Plyvex
