// Travel settings through slicecli as a user sets them: routes around walls, the automatic
// lift and fewer retractions inside infill, on small models, read back by gpx and gcoder.

#include "engine/gcode/tests/GCodeConsumers.hpp"
#include "testing/FileBytes.hpp"
#include "testing/ScratchDir.hpp"

#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace {

namespace travel_consumers = Plyvex::gcode_consumers;

struct TravelSlice {
    int status = -1;
    std::string output;
    std::string gcode;
};

TravelSlice travel_slice(const std::string& model, const std::string& path, int threads,
                         const std::string& settings) {
    TravelSlice slice;
    slice.output = travel_consumers::run_command(
        std::string(SLICECLI_PROGRAM) + " " + model + " --quiet --threads " +
            std::to_string(threads) + " " + settings + " -o '" + path + "' 2>&1",
        slice.status);
    slice.gcode = testing_support::file_bytes(path);
    return slice;
}

// Two 8 mm boxes 6 mm apart, 6 mm high, in one ASCII STL: every layer has two islands, so
// travels between them cross walls.
void travel_write_two_boxes(const std::string& path) {
    std::ofstream out(path);
    out << "solid boxes\n";
    const auto box = [&](double x0, double y0, double x1, double y1, double z1) {
        const std::array<std::array<double, 3>, 8> c = {{{x0, y0, 0},
                                                         {x1, y0, 0},
                                                         {x1, y1, 0},
                                                         {x0, y1, 0},
                                                         {x0, y0, z1},
                                                         {x1, y0, z1},
                                                         {x1, y1, z1},
                                                         {x0, y1, z1}}};
        const int faces[12][3] = {{0, 2, 1}, {0, 3, 2}, {4, 5, 6}, {4, 6, 7}, {0, 1, 5}, {0, 5, 4},
                                  {1, 2, 6}, {1, 6, 5}, {2, 3, 7}, {2, 7, 6}, {3, 0, 4}, {3, 4, 7}};
        for (const auto& f : faces) {
            out << "facet normal 0 0 0\nouter loop\n";
            for (int k : f)
                out << "vertex " << c[size_t(k)][0] << " " << c[size_t(k)][1] << " "
                    << c[size_t(k)][2] << "\n";
            out << "endloop\nendfacet\n";
        }
    };
    box(0, 0, 8, 8, 6);
    box(14, 0, 22, 8, 6);
    out << "endsolid boxes\n";
}

size_t travel_retraction_count(const std::string& gcode) {
    std::istringstream in(gcode);
    size_t count = 0;
    for (std::string line; std::getline(in, line);)
        count += line.rfind("G1 E-", 0) == 0;
    return count;
}

void travel_expect_consumers_accept(const std::string& path) {
    if (std::filesystem::exists(travel_consumers::gpx_path))
        travel_consumers::expect_gpx_accepts(path);
    if (travel_consumers::gcoder_available()) {
        travel_consumers::GcoderFigures read;
        std::string printed;
        ASSERT_TRUE(travel_consumers::gcoder_figures(path, read, printed))
            << path << ": " << printed;
        EXPECT_GT(read.layers, 10);
    }
}

TEST(SliceCliTravels, RoutesAndAutoLiftSliceAlikeOnOneAndEightThreads) {
    testing_support::ScratchDir scratch;
    const std::string boxes = scratch.path("boxes.stl");
    travel_write_two_boxes(boxes);
    const std::string model = "'" + boxes + "'";
    const TravelSlice plain = travel_slice(model, scratch.path("plain.gcode"), 8, "");
    ASSERT_EQ(plain.status, 0) << plain.output;
    const std::string settings[] = {
        "--set reduce_crossing_wall=1",
        "--set 'z_hop_types=Auto Lift' --set z_hop=0.4",
    };
    for (const std::string& setting : settings) {
        const std::string path = scratch.path("eight.gcode");
        const TravelSlice eight = travel_slice(model, path, 8, setting);
        ASSERT_EQ(eight.status, 0) << setting << "\n" << eight.output;
        travel_expect_consumers_accept(path);
        const TravelSlice one = travel_slice(model, scratch.path("one.gcode"), 1, setting);
        ASSERT_EQ(one.status, 0) << setting << "\n" << one.output;
        EXPECT_TRUE(travel_consumers::without_stamp(one.gcode) ==
                    travel_consumers::without_stamp(eight.gcode))
            << setting << ": 1 and 8 threads differ";
        EXPECT_FALSE(travel_consumers::without_stamp(plain.gcode) ==
                     travel_consumers::without_stamp(eight.gcode))
            << setting << " changed nothing";
    }
}

TEST(SliceCliTravels, TravelsInsideInfillRetractLessWithTheSettingOn) {
    testing_support::ScratchDir scratch;
    const TravelSlice off =
        travel_slice("--cube 10", scratch.path("off.gcode"), 8, "--set reduce_infill_retraction=0");
    ASSERT_EQ(off.status, 0) << off.output;
    const std::string path = scratch.path("on.gcode");
    const TravelSlice on = travel_slice("--cube 10", path, 8, "--set reduce_infill_retraction=1");
    ASSERT_EQ(on.status, 0) << on.output;
    travel_expect_consumers_accept(path);
    EXPECT_LT(travel_retraction_count(on.gcode), travel_retraction_count(off.gcode));
    EXPECT_GT(travel_retraction_count(on.gcode), 0u);
}

} // namespace
