// Feeds arbitrary bytes to the JSON preset and project settings loader, which must answer
// every input with success or a reasoned failure. The engine's own exceptions are an answer
// too; crashes, sanitizer reports, other exceptions and a value read that cannot be written
// back are faults.

#include "FuzzInputFile.hpp"
#include "engine/config/DynamicPrintConfig.hpp"
#include "engine/config/Exception.hpp"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static Plyvex::FuzzInputFile file(".json");
    const std::string& path = file.write(data, size);
    Plyvex::DynamicPrintConfig config;
    Plyvex::SubstitutionLog log;
    log.rule = Plyvex::SubstitutionRule::Enable;
    std::map<std::string, std::string> key_values;
    std::string reason;
    try {
        const int32_t result = config.load_from_json(path, log, false, key_values, reason);
        // A failure always says why.
        if (result != 0 && reason.empty())
            std::abort();
    } catch (const Plyvex::Exception&) {
    }
    // Every value that was read must serialize again: outside the try on purpose.
    for (const std::string& key : config.keys())
        (void)config.serialize_option(key);
    return 0;
}
