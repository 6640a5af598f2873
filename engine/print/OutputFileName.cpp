// The G-code file name of a print, expanded from its template.

#include "engine/config/options/ConfigOptionScalars.hpp"
#include "engine/print/ObjectPlaceholders.hpp"
#include "engine/print/Print.hpp"
#include "engine/utils/Exception.hpp"

#include <filesystem>
#include <memory>

namespace Plyvex {

namespace {

// Names from the plate, the model or the caller may carry path separators or
// ".." (a host passes what the user typed); none of them may lead the file
// out of the folder it is written to.
std::string without_path_parts(std::string name) {
    std::erase_if(name, [](char c) { return c == '/' || c == '\\'; });
    for (size_t dots = name.find(".."); dots != std::string::npos; dots = name.find(".."))
        name.erase(dots, 2);
    return name;
}

void put_text(DynamicConfig& config, const char* key, const std::string& value) {
    config.put_owned_option(key, std::make_unique<ConfigOptionString>(value));
}

void make_names_safe(DynamicConfig& config, std::initializer_list<const char*> keys) {
    for (const char* key : keys)
        if (const auto* option = config.option<ConfigOptionString>(key))
            put_text(config, key, without_path_parts(option->value));
}

} // namespace

std::string PrintBase::expand_output_file_name(const std::string& format,
                                               const std::string& extension,
                                               const std::string& base,
                                               const DynamicConfig* overrides) const {
    // The statistics keys have no definition in the option table: copied, not applied.
    DynamicConfig config = overrides ? *overrides : DynamicConfig();
    put_text(config, "version", "1.9.1");
    PlaceholderParser::set_time_variables(config);
    set_object_placeholders(*this, config, extension);
    if (!base.empty()) {
        put_text(config, "input_filename", base + extension);
        put_text(config, "input_filename_base", base);
    }
    make_names_safe(config, {"input_filename", "input_filename_base", "plate_name"});
    std::string name;
    try {
        if (!format.empty()) {
            name = m_placeholder_parser.evaluate_template(format, 0, &config);
        } else if (const auto* stem = config.option<ConfigOptionString>("input_filename_base")) {
            if (!stem->value.empty())
                name = stem->value + extension;
        }
    } catch (const std::runtime_error& e) {
        throw PlaceholderParserError(
            std::string("Failed processing of the filename_format template.") + "\n" + e.what());
    }
    // Only the last component is a file name; "." and ".." name folders.
    std::filesystem::path path = std::filesystem::path(name).filename();
    if (path == "." || path == "..")
        return std::string();
    if (!path.empty() && !path.has_extension())
        path += extension;
    return path.string();
}

std::string Print::output_file_name(const std::string& base) const {
    DynamicConfig overrides =
        finished() ? m_statistics.config() : PrintStatistics::placeholder_config();
    overrides.put_owned_option("num_filaments", std::make_unique<ConfigOptionInt>(int32_t(
                                                    m_config.nozzle_diameter.values.size())));
    put_text(overrides, "plate_name", plate_name());
    return expand_output_file_name(m_config.filename_format.value, ".gcode", base, &overrides);
}

std::string Print::output_file_path(const std::string& path, const std::string& base) const {
    namespace fs = std::filesystem;
    if (path.empty()) {
        const fs::path folder = fs::path(m_model.proposed_export_name()).parent_path();
        return (folder / output_file_name(base)).make_preferred().string();
    }
    if (!fs::is_directory(path))
        return path;
    const std::string name = output_file_name(base);
    // An empty name would make the folder itself the output file.
    if (name.empty())
        throw RuntimeError("The file name template \"" + m_config.filename_format.value +
                           "\" gives an empty file name");
    return (fs::path(path) / name).make_preferred().string();
}

} // namespace Plyvex
