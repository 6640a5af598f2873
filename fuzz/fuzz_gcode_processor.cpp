// Feeds arbitrary bytes to the G-code processor as text in memory (an exactly sized buffer,
// so any read past its end is caught) in either tag dialect, closes the analysis and asks for
// its time lists. Crashes, sanitizer reports, exceptions, and times that are negative or not
// a number are faults.

#include "engine/gcode/GCodeProcessor.hpp"

#include <cmath>
#include <cstdlib>
#include <iostream>
#include <vector>

namespace {

void check_time(float seconds) {
    if (std::isnan(seconds) || seconds < 0)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool quiet = [] {
        std::cout.setstate(std::ios::failbit); // the processor's notices
        return true;
    }();
    (void)quiet;
    const std::vector<char> bytes(data, data + size);
    const std::string_view text(bytes.data(), bytes.size());

    Plyvex::GCodeProcessor::vendor_dialect = size % 2 == 1;
    Plyvex::GCodeProcessor processor;
    processor.analyse_text(text);
    processor.finish(false, 0, 0);
    for (size_t mode = 0; mode < 2; ++mode) {
        check_time(processor.mode_total_time(mode));
        for (const auto& [type, seconds] : processor.move_type_time_list(mode))
            check_time(seconds);
        for (const auto& [role, seconds] : processor.role_time_list(mode))
            check_time(seconds);
        for (float seconds : processor.layer_time_list(mode))
            check_time(seconds);
    }
    return 0;
}
