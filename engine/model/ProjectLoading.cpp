/*
 * Turns a 3MF path into a finished Model by handing the reading to one of two installed readers
 * and then applying the steps both layouts share. The readers sit in one process-wide record,
 * which has to be filled through set_project_readers before a load can succeed. The legacy test
 * picks the reader; afterwards the objects get their file name, the custom G-code and the
 * configuration are settled, and progress is reported between steps. The model stays owned by a
 * local pointer until the return, so an exception at any step frees it.
 */
#include "engine/model/ProjectLoading.hpp"

#include "engine/config/tables/PrintConfigDefinition.hpp"
#include "engine/model/CustomGCodeMode.hpp"
#include "engine/utils/Exception.hpp"
#include "engine/utils/LogLine.hpp"
#include "engine/utils/TranslateText.hpp"

#include <cctype>
#include <locale>

namespace Plyvex {

namespace {
// The record is built on first use, so readers may be installed during static initialisation of
// another source. project_readers returns a reference to this same object, not a snapshot.
ProjectReaders& installed_readers() {
    static ProjectReaders readers;
    return readers;
}

bool ends_with_3mf(const std::string& name) {
    static const std::string suffix = ".3MF";
    // Without this test the index below would wrap around for a name shorter than four characters.
    if (name.size() < suffix.size())
        return false;
    // The two-argument toupper takes a plain char, so bytes above 127 in a name are no problem.
    // For "part.3mf" the last four characters become ".3MF" and match.
    const std::locale locale;
    for (size_t i = 0; i < suffix.size(); ++i)
        if (std::toupper(name[name.size() - suffix.size() + i], locale) != suffix[i])
            return false;
    return true;
}

void report_stage(const ImportProgress& progress, int stage, int line, const char* text) {
    LogLine() << "Plyvex::Model::read_from_archive"
              << ":" << line << text;
    // Calling an empty std::function throws, so a load without a callback stops here, after the
    // log line, and can't be cancelled.
    if (!progress)
        return;
    bool cancel = false;
    progress(stage, 0, 1, cancel);
    if (cancel)
        throw RuntimeError(translate_text("Canceled"));
}
} // namespace

void set_project_readers(ProjectReaders readers) {
    installed_readers() = std::move(readers);
}
const ProjectReaders& project_readers() {
    return installed_readers();
}

std::unique_ptr<Model> read_model_from_archive(const std::string& input_file,
                                               DynamicPrintConfig& config,
                                               SubstitutionLog& substitutions, int32_t& file_type,
                                               int32_t load_options, PlateDataList& plate_data,
                                               ProjectPresets& project_presets,
                                               SemverRecord& file_version, ImportProgress progress,
                                               ProjectRecord* project) {
    auto loading = std::make_unique<Model>();
    Model& model = *loading;
    if (!ends_with_3mf(input_file))
        throw RuntimeError(translate_text(
            "Unknown file format. Input file must have .3mf or .zip.amf extension."));
    const ProjectReaders& readers = project_readers();
    bool loaded = false;
    // The legacy test decides alone: if it says yes but no legacy loader is installed, loaded
    // stays false and the load fails without trying the other reader. On this path plate_data,
    // project_presets, file_version and project are left untouched.
    if (readers.is_legacy_3mf && readers.is_legacy_3mf(input_file)) {
        loaded = readers.load_legacy_3mf &&
                 readers.load_legacy_3mf(input_file, config, substitutions, model, true);
        file_type = ProjectFileLegacy;
    } else if (readers.load_project_3mf) {
        bool recognised = false;
        loaded = readers.load_project_3mf(input_file, config, substitutions, model, plate_data,
                                          project_presets, recognised, file_version, progress,
                                          load_options, project);
        // The incoming value is read here, so the caller must initialise file_type. A value of
        // ProjectFileLegacy is kept whatever the reader recognised.
        if (file_type != ProjectFileLegacy)
            file_type = recognised ? ProjectFileRecognised : ProjectFileUnrecognised;
    }
    // No reader installed is a failed read, never an empty success.
    if (!loaded)
        throw RuntimeError(translate_text("Loading of a model file failed."));
    for (ModelObject* object : model.objects)
        object->input_file = input_file;
    if ((load_options & LoadAddDefaultInstances) != 0) {
        model.add_default_instances();
        report_stage(progress, 7, 336, "import 3mf IMPORT_STAGE_ADD_INSTANCE\n");
    }
    report_stage(progress, 8, 347, "import 3mf IMPORT_STAGE_UPDATE_GCODE\n");
    for (auto& [plate, gcodes] : model.custom_gcodes_per_plate)
        settle_custom_gcode_mode(gcodes);
    report_stage(progress, 9, 358, "import 3mf IMPORT_STAGE_CHECK_MODE_GCODE\n");
    // This comes after the last point where a cancellation can throw, so a cancelled load leaves
    // config as the reader filled it.
    split_legacy_sla_corrections(config);
    return loading;
}

} // namespace Plyvex
