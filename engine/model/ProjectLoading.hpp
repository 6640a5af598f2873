#pragma once

// The single entry that turns a 3MF project file into a model and its print
// settings. The readers of the two project layouts live with the project files
// above this area and are installed here when they start.

#include "engine/config/DynamicPrintConfig.hpp"
#include "engine/config/loaders/SubstitutionLog.hpp"
#include "engine/model/Model.hpp"
#include "engine/utils/Semver.hpp"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace Plyvex {

// Records of the project files, filled by their reader.
struct PlateData;
struct ProjectPreset;
struct ProjectRecord;
using PlateDataList = std::vector<PlateData*>;
using ProjectPresets = std::vector<ProjectPreset*>;

// (stage, current, total, cancel): setting cancel stops the load.
using ImportProgress = std::function<void(int, int, int, bool&)>;

struct ProjectReaders {
    std::function<bool(const std::string& path)> is_legacy_3mf;
    std::function<bool(const std::string& path, DynamicPrintConfig&, SubstitutionLog&, Model&,
                       bool check_version)>
        load_legacy_3mf;
    // Sets `recognised` when it knows the application that wrote the file.
    std::function<bool(const std::string& path, DynamicPrintConfig&, SubstitutionLog&, Model&,
                       PlateDataList&, ProjectPresets&, bool& recognised,
                       SemverRecord& file_version, ImportProgress, int32_t load_options,
                       ProjectRecord*)>
        load_project_3mf;
};

void set_project_readers(ProjectReaders readers);
const ProjectReaders& project_readers();

// File type the entry reports: written by the newer layout's reader and
// recognised, the legacy layout, or the newer layout from an unknown writer.
enum ProjectFileType : int32_t {
    ProjectFileRecognised = 0,
    ProjectFileLegacy = 1,
    ProjectFileUnrecognised = 2,
};
// Load option asking for a default instance on every object without one.
inline constexpr int32_t LoadAddDefaultInstances = 1;

// Reads a ".3mf" project (any case) into a fresh model and `config`; every
// object remembers the file. Throws RuntimeError for another suffix, a failed
// read (also when no reader is installed) and a cancellation; the partly read
// model goes with it.
std::unique_ptr<Model> read_model_from_archive(const std::string& input_file,
                                               DynamicPrintConfig& config,
                                               SubstitutionLog& substitutions, int32_t& file_type,
                                               int32_t load_options, PlateDataList& plate_data,
                                               ProjectPresets& project_presets,
                                               SemverRecord& file_version, ImportProgress progress,
                                               ProjectRecord* project);

} // namespace Plyvex
