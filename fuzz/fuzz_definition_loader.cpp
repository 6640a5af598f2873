// Feeds arbitrary bytes to the printer definition loader as a definition file. Its parents
// and extruders are looked up beside it (the input itself among them, so loops are found).
// Crashes, sanitizer reports, exceptions, hangs and huge allocations are faults; so is an
// extruder map beyond the largest extruder number, and a result other than the loader's
// three codes.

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
    const int result = stratum::loadSceneDefinition(input.write(data, size), settings, extruders);
    if (result < 0 || result > 2)
        std::abort();
    if (extruders.size() > 65)
        std::abort();
    return 0;
}
