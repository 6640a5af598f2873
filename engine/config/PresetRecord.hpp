#pragma once

// One stored preset (print, filament, printer or physical printer settings)
// as the project files hand it over: its type, name, file, settings and the
// version that wrote it.

#include "engine/config/DynamicPrintConfig.hpp"
#include "engine/config/loaders/SubstitutionLog.hpp"
#include "engine/utils/Semver.hpp"

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>

namespace Plyvex {

enum PresetType : int32_t {
    ptProcess = 1,
    ptFilament = 3,
    ptMachine = 5,
    ptPhysicalPrinter = 7,
};

// "process", "filament", "machine", "physical_printer"; "invalid" for any
// other code.
const char* preset_type_name(int32_t type);

struct PresetRecord {
    PresetRecord(int32_t preset_type, std::string preset_name, bool default_preset)
        : type(preset_type), is_default(default_preset), name(std::move(preset_name)) {}
    PresetRecord(const PresetRecord&) = delete;
    PresetRecord& operator=(const PresetRecord&) = delete;
    // Releases the version's texts.
    ~PresetRecord();

    int32_t type;
    bool is_default;
    // State flags whose meaning belongs to the preset store; a new record has
    // the third and the fifth set. The project reader sets the first and the
    // sixth and clears the fourth.
    std::array<bool, 6> flags{false, false, true, false, true, false};
    std::string name;
    std::string file;
    DynamicPrintConfig config;
    // Set for presets carried inside a project file.
    bool project_embedded = false;
    // The version that wrote the preset; its texts are owned by the record.
    std::optional<SemverRecord> version;
    // What loading the settings had to replace; none when nothing was.
    std::unique_ptr<SubstitutionLog> loading_substitutions;
};

} // namespace Plyvex
