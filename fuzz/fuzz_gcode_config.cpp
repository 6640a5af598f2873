// Feeds arbitrary bytes to the G-code configuration block reader (as a file) and to the
// tail reader (as text). Engine exceptions are the expected answer to bad input; crashes,
// sanitizer reports, any other exception and a value read that cannot be written back (the
// serialisation stays outside the try on purpose) are faults.

#include "FuzzInputFile.hpp"
#include "engine/config/DynamicPrintConfig.hpp"
#include "engine/config/Exception.hpp"
#include "engine/config/loaders/GCodeConfigReader.hpp"

namespace {

// Every value that was read must serialize again.
void serialize_all(const Plyvex::DynamicPrintConfig& config) {
    for (const std::string& key : config.keys())
        (void)config.serialize_option(key);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static Plyvex::FuzzInputFile file(".gcode");
    const std::string& path = file.write(data, size);
    {
        Plyvex::DynamicPrintConfig config;
        try {
            config.load_from_gcode_file(path, Plyvex::SubstitutionRule::Enable);
        } catch (const Plyvex::Exception&) {
        }
        serialize_all(config);
    }
    {
        Plyvex::DynamicPrintConfig config;
        Plyvex::SubstitutionLog log;
        log.rule = Plyvex::SubstitutionRule::Enable;
        const std::string text(reinterpret_cast<const char*>(data), size);
        try {
            Plyvex::load_from_gcode_tail(config, &text, log);
        } catch (const Plyvex::Exception&) {
        }
        serialize_all(config);
    }
    return 0;
}
