#pragma once

// Test framing of project files: a whole package (content types, package
// relationships, the project model and its split files) written with the
// project writer, and read back through the reader's entry methods in the
// order a load driver calls them.

#include "engine/config/loaders/SubstitutionLog.hpp"
#include "engine/format/ProjectExporter.hpp"
#include "engine/format/ProjectImporter.hpp"
#include "engine/format/ProjectNames.hpp"
#include "engine/model/Model.hpp"
#include "engine/utils/ZipArchive.hpp"

#include <regex>
#include <string>
#include <vector>

namespace Plyvex::project_test {

inline const char* content_types_text() {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">\n"
           " <Default Extension=\"rels\" "
           "ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>\n"
           " <Default Extension=\"model\" "
           "ContentType=\"application/vnd.ms-package.3dmanufacturing-3dmodel+xml\"/>\n"
           "</Types>";
}

// Content types and package relationships around whatever `write` adds.
template <class Write>
bool write_package(const std::string& path, _ZNS_3MF_Exporter& exporter, Write&& write) {
    ZipArchive archive;
    if (!zip_writer_open(&archive, path))
        return false;
    bool ok =
        zip_writer_add_entry(&archive, project_names::content_types_entry, content_types_text()) &&
        exporter._add_relationships_file_to_archive(
            archive, project_names::package_relationships_entry, {project_names::model_entry},
            {project_names::start_part_type});
    ok = ok && write(archive);
    return zip_writer_close(&archive) && ok;
}

// The whole model as a project file.
inline bool write_project_package(const std::string& path, Model& model, bool split,
                                  bool production = true) {
    _ZNS_3MF_Exporter exporter;
    exporter.production_ext = production;
    exporter.m_split_model = split;
    return write_package(path, exporter, [&](ZipArchive& archive) {
        std::map<const ModelObject*, ExportObjectData> objects;
        return exporter._add_model_file_to_archive("", archive, model, objects, nullptr, nullptr);
    });
}

// Reads a package back: relationships, split files, the model part, then the
// volumes of every object. Object names are given before the volumes are
// built, as the project's settings would.
inline bool read_project_package(const std::string& path, Model& model, _ZNS_3MF_Importer& importer,
                                 const std::vector<std::string>& object_names = {}) {
    importer.model = &model;
    ZipArchive archive;
    if (!zip_reader_open(&archive, path)) {
        importer.add_error("Unable to open the file" + path);
        return false;
    }
    const auto relationships = [&](ZipArchive& a, const ZipEntryInfo& e) {
        return importer._parse_relationships_from_archive(a, e);
    };
    bool ok = importer._find_and_process_archive_entry(
        archive, project_names::package_relationships_entry, relationships, false);
    if (ok && !importer.start_part_path.empty()) {
        std::string start = importer.start_part_path;
        const size_t slash = start.rfind('/');
        std::string rels =
            start.substr(0, slash + 1) + "_rels/" + start.substr(slash + 1) + ".rels";
        if (!rels.empty() && rels.front() == '/')
            rels.erase(0, 1);
        // A project without split files has no model relationships.
        if (zip_locate_entry(&archive, rels))
            ok = importer._find_and_process_archive_entry(archive, rels, relationships, false);
    }
    ok = ok && importer.read_sub_models(path);
    ok = ok && importer._find_and_process_archive_entry(
                   archive, importer.start_part_path,
                   [&](ZipArchive& a, const ZipEntryInfo& e) {
                       return importer._parse_model_from_archive(a, e);
                   },
                   false);
    zip_reader_close(&archive);
    if (!ok)
        return false;
    SubstitutionLog substitutions;
    for (const auto& [key, index] : importer.object_index_by_key) {
        ModelObject& object = *model.objects[size_t(index)];
        if (size_t(index) < object_names.size())
            object.name = object_names[size_t(index)];
        std::vector<ObjectComponent> parts;
        const auto settings = importer.object_settings.find(key.id);
        const std::vector<VolumeSettingsRecord> none;
        if (!importer._flatten_sub_objects(key, parts) ||
            !importer._generate_volumes_new(
                object, parts,
                settings == importer.object_settings.end() ? none : settings->second.volumes,
                substitutions))
            return false;
    }
    importer._build_convex_hulls();
    return true;
}

// The model XML without the attributes of our own that carry no prefix
// (paint and printable), for readers that refuse unknown attributes.
inline std::string strip_own_attributes(const std::string& xml) {
    static const std::regex own(R"( (paint_supports|paint_seam|paint_color|printable)="[^"]*")");
    return std::regex_replace(xml, own, "");
}

// A copy of the archive whose model entries went through strip_own_attributes.
inline bool copy_stripped(const std::string& from, const std::string& to) {
    ZipArchive in;
    ZipArchive out;
    if (!zip_reader_open(&in, from) || !zip_writer_open(&out, to))
        return false;
    bool ok = true;
    ZipEntryInfo info;
    for (uint32_t i = 0; i < zip_entry_count(&in) && ok; ++i) {
        ok = zip_entry_info(&in, i, &info);
        std::string bytes = zip_extract_to_memory(&in, i);
        if (info.name.size() > 6 && info.name.compare(info.name.size() - 6, 6, ".model") == 0)
            bytes = strip_own_attributes(bytes);
        ok = ok && zip_writer_add_entry(&out, info.name, bytes, 6);
    }
    return zip_reader_close(&in) && zip_writer_close(&out) && ok;
}

} // namespace Plyvex::project_test
