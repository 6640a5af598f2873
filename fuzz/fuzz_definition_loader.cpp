// Feeds arbitrary bytes to the printer definition loader as a definition file. Its parents
// and extruders are looked up beside it (the input itself among them, so loops are found).
// Crashes, sanitizer reports, exceptions, hangs and huge allocations are faults; so is an
// extruder map beyond the largest extruder number.

#include "engine_api/SceneDefinition.hpp"
#include "fuzz/FuzzInputFile.hpp"

#include <scrivo/KVLog.h>

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool quiet = [] {
        scrivo::KVLog::Instance().set_sink([](scrivo::Level, const std::string&) {});
        return true;
    }();
    (void)quiet;
    static Plyvex::FuzzInputFile input(".def.json");
    stratum::SettingsMap settings;
    std::vector<stratum::SettingsMap> extruders;
    if (stratum::loadSceneDefinition(input.write(data, size), settings, extruders) != 0)
        std::abort(); // the file was just written
    if (extruders.size() > 65)
        std::abort();
    return 0;
}
