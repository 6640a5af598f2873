// slicecli: slices an STL file (or a cube) into G-code through the public
// engine API, as a host application would.

#include "tools/slicecli/ConsoleTracer.hpp"
#include "tools/slicecli/Options.hpp"
#include "tools/slicecli/SceneBuilder.hpp"
#include "tools/slicecli/StlReader.hpp"

#include <stratum/GCodeUtilities.h>
#include <stratum/HostFiles.h>
#include <stratum/ParameterMeta.h>
#include <stratum/VxScene.h>
#include <stratum/VxSlice.h>

#include <scrivo/KVLog.h>

#include <tbb/task_arena.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <fstream>
#include <iostream>
#include <limits>
#include <locale>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace {

// The value after `prefix` on the G-code's statistics lines.
std::string gcode_statistic(const std::string& path, const std::string& prefix) {
    std::ifstream in(path);
    std::string line, found;
    while (std::getline(in, line))
        if (line.rfind(prefix, 0) == 0)
            found = line.substr(prefix.size());
    return found;
}

std::string format_seconds(float seconds) {
    const long total = long(seconds + 0.5f);
    char text[32];
    std::snprintf(text, sizeof text, "%ldh %02ldm %02lds", total / 3600, total / 60 % 60,
                  total % 60);
    return text;
}

void print_analysis(const std::string& path) {
    std::vector<std::vector<std::pair<int, float>>> lists;
    stratum::process_file(path, lists);
    if (lists.size() < 3 || lists[2].empty()) {
        std::cout << "The G-code could not be analysed.\n";
        return;
    }
    std::cout << "Print time: " << format_seconds(lists[2][0].second) << "\n";
    std::cout << "Filament: " << gcode_statistic(path, "; filament used [mm] = ") << " mm, "
              << gcode_statistic(path, "; total filament used [g] = ") << " g\n";
    std::cout << "Time by kind (code: seconds):";
    for (const auto& [code, seconds] : lists[0])
        std::cout << " " << code << ": " << seconds;
    std::cout << "\nLayers: " << lists[1].size() << "\n";
    for (const auto& [layer, seconds] : lists[1])
        std::cout << "  layer " << layer + 1 << ": " << seconds << " s\n";
}

} // namespace

int main(int argc, char** argv) {
    slicecli::Options options;
    try {
        options = slicecli::parse_options(std::vector<std::string>(argv + 1, argv + argc));
    } catch (const std::exception& error) {
        std::cerr << "slicecli: " << error.what() << "\n";
        slicecli::print_usage(std::cerr);
        return 2;
    }
    if (options.help) {
        slicecli::print_usage(std::cout);
        return 0;
    }
    // A setting the engine would not take is the user's typing error: say so
    // rather than slice with something else.
    for (const auto& [key, value] : options.settings)
        if (const std::string error = stratum::parameterValueError(key, value); !error.empty()) {
            std::cerr << "slicecli: --set " << key << "=" << value << ": " << error << "\n";
            return 2;
        }
    // The library's notes are for its developers; warnings and errors stay.
    scrivo::KVLog::Instance().set_min_level(scrivo::Level::warn);
    try {
        std::vector<std::string> inputs;
        if (options.cube == 0) {
            stratum::checkInputFile(options.input);
            inputs.push_back(options.input);
        }
        stratum::checkOutputFile(options.output, inputs);
        std::shared_ptr<trimesh::TriMesh> mesh = options.cube > 0
                                                     ? slicecli::make_cube(options.cube)
                                                     : slicecli::read_stl(options.input);
        std::shared_ptr<stratum::VxScene> scene =
            slicecli::build_scene(options.settings, options.output, mesh);

        slicecli::ConsoleTracer tracer(!options.quiet);
        stratum::VxSlice slice;
        tbb::task_arena arena(options.threads > 0 ? options.threads : tbb::task_arena::automatic);
        arena.execute([&] { slice.sliceFromScene(scene, &tracer); });
        tracer.finish();
        if (!tracer.failures().empty()) {
            for (const std::string& failure : tracer.failures())
                std::cerr << "slicecli: slicing failed: " << failure.substr(0, failure.find('@'))
                          << "\n";
            return 1;
        }
        for (const auto& [key, notice] : slice.resultMessages)
            std::cerr << "slicecli: " << key << ": " << notice.message << "\n";
        std::cout << "G-code written to " << options.output << "\n";
        if (options.analyse)
            print_analysis(options.output);
    } catch (const std::exception& error) {
        std::cerr << "slicecli: " << error.what() << "\n";
        return 1;
    }
    return 0;
}
