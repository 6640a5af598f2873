// The generate, compare and update roads of the slice-input baseline.

#include "baseline/BaselineTarnInput.hpp"

#include "baseline/BaselineFiles.hpp"
#include "baseline/BaselineRegistry.hpp"
#include "baseline/CompareKey.hpp"
#include "baseline/CompareModel.hpp"
#include "baseline/CompareRecords.hpp"

#include <scrivo/KVLog.h>

#include <exception>
#include <filesystem>
#include <fstream>

namespace kvbaseline {

namespace {

const char* const generate_failed = "error:baseline file generate failed!";
const char* const update_failed = "error:baseline file update failed!";

} // namespace

bool write_baseline_file(const std::string& path, const Json& document) {
    std::ofstream file(std::filesystem::path(path), std::ios::binary | std::ios::trunc);
    if (!file)
        return false;
    const std::string text = document.dump(4);
    file.write(text.data(), std::streamsize(text.size()));
    file.put('\n');
    file.flush();
    return bool(file);
}

void BaselineTarnInput::build_document(Json& document) const {
    build_baseline_document(document, m_inputs);
}

bool BaselineTarnInput::write_version(const std::string& directory, const std::string& name,
                                      int version) const {
    const std::string path = versioned_file_path(directory, name, version);
    if (file_exists(path) || !create_file(path))
        return false;
    Json document;
    build_document(document);
    return write_baseline_file(path, document);
}

bool BaselineTarnInput::generate() {
    try {
        const std::string directory = BaselineRegistry::instance().directory();
        if (!is_plain_baseline_name(name()) || !directory_exists(directory) ||
            !write_version(directory, name(), 1)) {
            report_failure(generate_failed, false);
            return false;
        }
        return true;
    } catch (const std::exception& error) {
        report_failure(std::string(generate_failed) + "\n" + error.what(), false);
        return false;
    }
}

bool BaselineTarnInput::update() {
    try {
        const std::string directory = BaselineRegistry::instance().directory();
        if (!is_plain_baseline_name(name()) || !directory_exists(directory)) {
            report_failure(update_failed, false);
            return false;
        }
        const int newest = latest_version(directory, name());
        if (newest == 0 || !write_version(directory, name(), newest + 1)) {
            report_failure(update_failed, false);
            return false;
        }
        return true;
    } catch (const std::exception& error) {
        report_failure(std::string(update_failed) + "\n" + error.what(), false);
        return false;
    }
}

bool BaselineTarnInput::compare() {
    try {
        if (!is_plain_baseline_name(name())) {
            report_failure("error:baseline name \"" + name() + "\" is not a plain file name\n",
                           false);
            return false;
        }
        Json document;
        const std::string directory = BaselineRegistry::instance().directory();
        if (directory_exists(directory)) {
            if (const int newest = latest_version(directory, name()); newest != 0) {
                std::ifstream file(
                    std::filesystem::path(versioned_file_path(directory, name(), newest)),
                    std::ios::binary);
                if (!file)
                    throw std::runtime_error("cannot open baseline version " +
                                             std::to_string(newest));
                document = Json::parse(file);
            }
        }
        return compare_document(document);
    } catch (const std::exception& error) {
        report_failure(std::string("error:baseline file compare failed!\n") + error.what(), false);
        return false;
    }
}

bool BaselineTarnInput::compare_document(const Json& baseline) {
    if (baseline.empty()) {
        report_failure("error:baseline is no find or kvbl is empty\n", false);
        return false;
    }
    if (!baseline.is_object() || !baseline.contains("slicer")) {
        report_failure("error:slice object ont find\n", false);
        return false;
    }
    const Json& slicer = baseline["slicer"];
    CompareContext context;
    std::string report = "CompareObject:\n";

    // Without a model only the key is looked for.
    bool equal = compare_key_pointer(slicer, "model", m_inputs.model, compare_model, context);
    report += context.last_error;

    report += "_CompareBlockDynamicPrintConfig:\n";
    context.last_error.clear();
    if (m_inputs.config != nullptr)
        equal = compare_key_record(slicer, "dynamic_print_config", *m_inputs.config, compare_config,
                                   context) &&
                equal;
    report += context.last_error;

    report += "_CompareBlockTempParam:\n";
    context.last_error.clear();
    {
        KeyScope scope(context, "temp_param");
        if (!has_key(slicer, "temp_param", context))
            equal = false;
        else if (m_inputs.temp_param != nullptr)
            equal =
                compare_temp_params(slicer["temp_param"], *m_inputs.temp_param, context) && equal;
    }
    report += context.last_error;

    report += "_CompareBlockCalibParam:\n";
    context.last_error.clear();
    {
        KeyScope scope(context, "calib_param");
        if (!has_key(slicer, "calib_param", context))
            equal = false;
        else if (m_inputs.calib_param != nullptr)
            equal = compare_calib_params(slicer["calib_param"], *m_inputs.calib_param, context) &&
                    equal;
    }
    report += context.last_error;

    report += "_CompareBlockThumbnail:\n";
    context.last_error.clear();
    {
        KeyScope scope(context, "thumbnail");
        if (!has_key(slicer, "thumbnail", context))
            equal = false;
        else {
            static const std::vector<Plyvex::ThumbnailData> no_thumbnails;
            const auto& thumbnails =
                m_inputs.thumbnails != nullptr ? *m_inputs.thumbnails : no_thumbnails;
            equal =
                compare_group(slicer["thumbnail"], thumbnails, compare_thumbnail, context) && equal;
        }
    }
    report += context.last_error;

    if (!equal)
        report_failure(report, true);
    return equal;
}

void BaselineTarnInput::report_failure(const std::string& message, bool dump) {
    const std::string directory = BaselineRegistry::instance().compare_error_directory();
    try {
        if (!directory_exists(directory))
            create_directories(directory);
        const std::string path = (std::filesystem::path(directory) / "result.errtxt").string();
        if (file_exists(path))
            remove_file(path);
        if (!create_file(path))
            return;
        {
            std::ofstream file(std::filesystem::path(path), std::ios::binary | std::ios::trunc);
            file << message << '\n';
        }
        if (dump && is_plain_baseline_name(name()))
            write_version(directory, name() + "_compare", 1);
    } catch (const std::exception& error) {
        // The road has failed already; a report that cannot be written is
        // still told to the host's log.
        scrivo::KVLog::Instance().warn("Baseline \"{}\": cannot write the failure report to "
                                       "\"{}\": {}; the report was: {}",
                                       name(), directory, error.what(), message);
    }
}

} // namespace kvbaseline
