/*
 * Turns preset type codes into static texts that callers must not free, and hands a record's
 * version, when it has one, to semver_release on destruction.
 */
#include "engine/config/PresetRecord.hpp"

namespace Plyvex {

const char* preset_type_name(int32_t type) {
    switch (type) {
    case ptProcess:
        return "process";
    case ptFilament:
        return "filament";
    case ptMachine:
        return "machine";
    case ptPhysicalPrinter:
        return "physical_printer";
    default:
        return "invalid";
    }
}

PresetRecord::~PresetRecord() {
    if (version)
        semver_release(*version);
}

} // namespace Plyvex
