// Feeds arbitrary bytes to the G-code reader, as text in memory (an exactly sized buffer, so
// any read past its end is caught) and as a file, and runs the word queries and rewrites on
// every line. Crashes, sanitizer reports and any exception are faults.

#include "FuzzInputFile.hpp"
#include "engine/gcode/GCodeProcessor.hpp"
#include "engine/gcode/GCodeReader.hpp"

#include <cmath>
#include <cstdlib>
#include <iostream>

namespace {

using Plyvex::GCodeAxis;
using Plyvex::GCodeReader;

void check_line(const GCodeReader& reader, const GCodeReader::GCodeLine& line) {
    for (size_t a = 0; a < Plyvex::gcode_axis_count; ++a) {
        const auto axis = GCodeAxis(a);
        if (line.has(axis) && !std::isfinite(line.value(axis)))
            std::abort();
        if (!std::isfinite(reader.position(axis)))
            std::abort();
    }
    float value = 0;
    for (char letter : {'X', 'E', 'S', 'T'})
        if (line.word_value(letter, value) && (!std::isfinite(value) || !line.has_word(letter)))
            std::abort();
    GCodeReader::GCodeLine copy = line;
    copy.rewrite_word(GCodeAxis::Z, 0.25, 3);
    copy.rewrite_word(GCodeAxis::E, -1.5, 5);
    if (!copy.has(GCodeAxis::Z) || copy.command().size() != line.command().size())
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static Plyvex::FuzzInputFile file(".gcode");
    static const bool quiet = [] {
        std::cout.setstate(std::ios::failbit); // the file parser's progress texts
        return true;
    }();
    (void)quiet;
    const std::string_view text(reinterpret_cast<const char*>(data), size);

    Plyvex::GCodeConfig relative;
    relative.use_relative_e_distances.value = size % 2 == 1;
    GCodeReader reader;
    reader.take_config(relative);
    size_t lines = 0;
    reader.parse_text(text, [&](GCodeReader& r, const GCodeReader::GCodeLine& line) {
        check_line(r, line);
        if (++lines == 1000)
            r.stop_parsing();
    });

    const std::string& path = file.write(data, size);
    GCodeReader file_reader;
    std::vector<size_t> line_ends;
    if (!file_reader.parse_file(path, check_line, &line_ends))
        std::abort();
    for (size_t i = 0; i < line_ends.size(); ++i)
        if (line_ends[i] > size || data[line_ends[i] - 1] != '\n' ||
            (i > 0 && line_ends[i] <= line_ends[i - 1]))
            std::abort();
    size_t raw_bytes = 0;
    if (!file_reader.for_each_raw_line(
            path, [&](const char* begin, const char* end) { raw_bytes += size_t(end - begin); }))
        std::abort();
    if (raw_bytes > size)
        std::abort();

    std::vector<std::string> found;
    Plyvex::GCodeProcessor::find_reserved_tags(text, 3, found);
    if (found.size() > 3)
        std::abort();
    return 0;
}
