/*
 * Keeps one process-wide set of writer callbacks, which installing replaces as a whole and lookups
 * hand out by reference.
 */
#include "engine/gcode/ExtrusionWriters.hpp"

#include "engine/utils/Exception.hpp"

namespace Plyvex {

namespace {

ExtrusionWriters& installed_writers() {
    static ExtrusionWriters writers;
    return writers;
}

} // namespace

void install_extrusion_writers(ExtrusionWriters writers) {
    // Callbacks left empty in the new set are missing afterwards, even if installed before.
    installed_writers() = std::move(writers);
}

const ExtrusionWriters& extrusion_writers() {
    return installed_writers();
}

void throw_missing_writer(const char* name) {
    throw RuntimeError(std::string("G-code export: no writer of ") + name + " is installed");
}

} // namespace Plyvex
