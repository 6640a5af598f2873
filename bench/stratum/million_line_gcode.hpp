#pragma once

// A print-like G-code file of a million lines for the text and processor benchmarks:
// extrusions, travels, feature tags, fans and retractions. Written once per process to the
// temporary directory and removed when the process ends.

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

namespace Plyvex::BenchSupport {

inline constexpr size_t million_lines = 1000000;

// A scratch file removed when the process ends.
struct ScratchFile {
    std::string path;
    explicit ScratchFile(const std::string& suffix)
        : path((std::filesystem::temp_directory_path() /
                ("plyvex_bench_" + std::to_string(::getpid()) + suffix))
                   .string()) {}
    ~ScratchFile() { std::filesystem::remove(path); }
};

inline const std::string& million_line_file() {
    static const ScratchFile scratch(".gcode");
    static const std::string& path = [] {
        const std::string& file = scratch.path;
        std::ofstream out(file, std::ios::binary);
        out << "G90\nG21\nM82\nG92 E0\n";
        double e = 0;
        uint32_t state = 12345;
        for (size_t i = 4; i < million_lines; ++i) {
            state = state * 1103515245u + 12345u;
            const double x = 20 + (state >> 8) % 20000 / 100.0;
            const double y = 20 + (state >> 4) % 20000 / 100.0;
            char line[96];
            int n;
            switch (i % 20) {
            case 0:
                n = std::snprintf(line, sizeof line, ";TYPE:Outer wall\n");
                break;
            case 1:
                n = std::snprintf(line, sizeof line, "G1 X%.3f Y%.3f F9000\n", x, y);
                break;
            case 2:
                n = std::snprintf(line, sizeof line, "M106 S%u\n", state % 256);
                break;
            case 3:
                n = std::snprintf(line, sizeof line, "G1 E%.5f F1800 ; retract\n", e - 0.8);
                break;
            default:
                e += 0.0321;
                n = std::snprintf(line, sizeof line, "G1 X%.3f Y%.3f E%.5f\n", x, y, e);
                break;
            }
            out.write(line, n);
        }
        return file;
    }();
    return path;
}

} // namespace Plyvex::BenchSupport
