#pragma once

// Loading a project-layout 3MF file: the order of work from opening the
// archive to handing out the plates, and its installation as the model's
// project reader.

#include "engine/config/PresetRecord.hpp"
#include "engine/format/PlateRecord.hpp"
#include "engine/format/ProjectReadLimits.hpp"
#include "engine/model/ProjectLoading.hpp"

#include <memory>
#include <string>
#include <vector>

namespace Plyvex {

struct ProjectLoadOptions {
    bool load_model = true;
    bool load_config = true;
    bool load_auxiliaries = false;
    // Reads a backup's own archive: the backup folder is the file's folder,
    // which must be one of our backup folders below the backup root.
    bool restore = false;
    ProjectReadLimits limits;
};

struct ProjectLoadOutput {
    std::vector<std::unique_ptr<PlateRecord>> plates;
    std::vector<std::unique_ptr<PresetRecord>> presets;
    // Written by an application of our family.
    bool own_family = false;
    // The writer's version text, when the file names one.
    std::string file_version;
};

// Loads the project into `config` and the (empty) `model`; false after
// logging every collected error. Missing arguments give false at once.
bool load_project_3mf(const std::string& path, DynamicPrintConfig* config,
                      SubstitutionLog* substitutions, Model* model, ProjectLoadOutput& output,
                      const ProjectLoadOptions& options = {});

// Installs the project reader into the model's archive entry and the backup
// manager into the model's backup hooks; once per process.
void install_project_files();

// What read_model_from_archive hands its caller, owned by the caller.
struct PlateData : PlateRecord {};
struct ProjectPreset {
    std::unique_ptr<PresetRecord> preset;
};

// Frees what read_model_from_archive put into the two lists and empties them.
void release_project_lists(PlateDataList& plates, ProjectPresets& presets);

} // namespace Plyvex
