// slicecli: slices an STL file (or a cube) into G-code through the public
// engine API, as a host application would.

#include "tools/slicecli/ConsoleTracer.hpp"
#include "tools/slicecli/Options.hpp"
#include "tools/slicecli/StlReader.hpp"

#include <stratum/GCodeUtilities.h>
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

// The centre of the bed outline "x0xy0,x1xy1,...", (0, 0) when unreadable.
std::pair<double, double> bed_centre(const std::string& outline) {
    std::istringstream in(outline);
    in.imbue(std::locale::classic());
    double min_x = std::numeric_limits<double>::max(), min_y = min_x;
    double max_x = std::numeric_limits<double>::lowest(), max_y = max_x;
    double x, y;
    char separator;
    while (in >> x >> separator >> y) {
        min_x = std::min(min_x, x);
        max_x = std::max(max_x, x);
        min_y = std::min(min_y, y);
        max_y = std::max(max_y, y);
        in >> separator; // the comma between points
    }
    if (min_x > max_x)
        return {0, 0};
    return {(min_x + max_x) / 2, (min_y + max_y) / 2};
}

// The scene of one object standing in the middle of the bed.
std::string bed_outline(const slicecli::Options& options) {
    for (const auto& [key, value] : options.settings)
        if (key == "printable_area")
            return value;
    stratum::ParameterMetaMap metas;
    stratum::parseMetasMap(metas);
    const auto found = metas.find("printable_area");
    return found == metas.end() ? std::string() : found->second->default_value;
}

std::shared_ptr<stratum::VxScene> build_scene(const slicecli::Options& options,
                                              std::shared_ptr<trimesh::TriMesh> mesh) {
    auto scene = std::make_shared<stratum::VxScene>();
    // The variable-width wall road (the default walls, and narrow solid
    // infill) is not in this engine yet: slice on the fixed-width road unless
    // the user asks otherwise.
    scene->addSceneParameter("wall_generator", "classic");
    scene->addSceneParameter("detect_narrow_internal_solid_infill", "0");
    for (const auto& [key, value] : options.settings)
        scene->addSceneParameter(key, value);
    scene->setOutputGCodeFileName(options.output);

    float low[3] = {std::numeric_limits<float>::max(), std::numeric_limits<float>::max(),
                    std::numeric_limits<float>::max()};
    float high[3] = {std::numeric_limits<float>::lowest(), std::numeric_limits<float>::lowest(),
                     std::numeric_limits<float>::lowest()};
    for (const auto& vertex : mesh->vertices)
        for (int k = 0; k < 3; ++k) {
            low[k] = std::min(low[k], vertex[k]);
            high[k] = std::max(high[k], vertex[k]);
        }
    const auto [centre_x, centre_y] = bed_centre(bed_outline(options));

    const int group = scene->addOneGroup();
    scene->setGroupSceneObjectId(group, 1);
    const int object = scene->addObject2Group(group);
    scene->setOjbectMesh(group, object, mesh);
    trimesh::XForm<double> placement;
    placement.m[12] = centre_x - (double(low[0]) + high[0]) / 2;
    placement.m[13] = centre_y - (double(low[1]) + high[1]) / 2;
    placement.m[14] = -double(low[2]);
    scene->setGroupTransform(group, placement);
    return scene;
}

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
    // The library's notes are for its developers; warnings and errors stay.
    scrivo::KVLog::Instance().set_min_level(scrivo::Level::warn);
    try {
        std::shared_ptr<trimesh::TriMesh> mesh = options.cube > 0
                                                     ? slicecli::make_cube(options.cube)
                                                     : slicecli::read_stl(options.input);
        std::shared_ptr<stratum::VxScene> scene = build_scene(options, mesh);

        slicecli::ConsoleTracer tracer(!options.quiet);
        stratum::VxSlice slice;
        if (options.threads > 0) {
            tbb::task_arena arena(options.threads);
            arena.execute([&] { slice.sliceFromScene(scene, &tracer); });
        } else {
            slice.sliceFromScene(scene, &tracer);
        }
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
