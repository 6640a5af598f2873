// Interface layers under every overhang the organic trees support, measured
// from the G-code alone (SupportAudit.hpp): the stock three interface layers
// under the flat wings of the fixture plate, its sphere, its ramps at
// thresholds that take them in and a small ledge, counted where support lines
// stand under an overhang. Sliced with the stock settings; one slice per
// settings is shared by the cases.

#include "engine/gcode/tests/GCodeConsumers.hpp"
#include "engine/gcode/tests/SupportAudit.hpp"
#include "engine/gcode/tests/SupportPlate.hpp"

#include "testing/ScratchDir.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace Plyvex {
namespace {

using support_audit::Coverage;
using support_audit::describe;
using support_plate::PlacedMesh;
using support_plate::Settings;
using support_plate::StockPlate;

// A box of the plate, in mm; overhangs above `z0` only (lower down, beside
// a wall, the xy distance leaves no room under them).
struct InterfaceRegion {
    std::string name;
    double x0, x1, y0, y1, z0;
    // The share of the covered overhang allowed fewer interface layers: the
    // narrow steps of a steep slope are too thin for a roof area, each tip
    // under them carries its own patch of interface, and the patches stand
    // about 2 mm apart.
    double thin_share;
};

InterfaceRegion interface_ramp(size_t i) {
    const double x = StockPlate::ramps_x + 15. * double(i);
    return {std::to_string(int(StockPlate::ramp_degrees[i])) + " degree ramp",
            x,
            x + 12,
            StockPlate::y,
            StockPlate::y + 8,
            3.0,
            0.02};
}

// A 4 mm post with a ledge 1 mm out and 2 mm wide on one side, its underside
// 5 mm up: too small a roof area for the tree to place under it.
constexpr double ledge_x = 40, ledge_y = 60;

PlacedMesh interface_ledge() {
    IndexedMesh mesh = test::box({1, 0, 0}, {5, 4, 7});
    support_plate::append_mesh(mesh, test::box({0, 1, 5}, {1, 3, 7}));
    return {"ledge", std::move(mesh), ledge_x, ledge_y};
}

const InterfaceRegion ledge_region{"ledge", ledge_x - 0.5, ledge_x + 1.5, ledge_y, ledge_y + 4,
                                   0,       0.01};

struct InterfaceSlice {
    std::string path, gcode;
    support_audit::PrintedLayers layers;
};

class OrganicInterface : public testing::Test {
protected:
    // The stock organic support of `meshes` with `more` settings, on
    // `threads` threads, sliced once in the process under `name`.
    static const InterfaceSlice& slice(const std::string& name,
                                       const std::vector<PlacedMesh>& meshes,
                                       const Settings& more = {}, int threads = 8) {
        static testing_support::ScratchDir scratch;
        static std::map<std::string, std::unique_ptr<InterfaceSlice>> made;
        std::string key = name + "_" + std::to_string(threads);
        for (const auto& [k, v] : more)
            key += "_" + k + "=" + v;
        std::unique_ptr<InterfaceSlice>& s = made[key];
        if (!s) {
            Settings settings{{"enable_support", "1"},
                              {"support_type", "tree(auto)"},
                              {"support_style", "organic"}};
            settings.insert(settings.end(), more.begin(), more.end());
            s = std::make_unique<InterfaceSlice>();
            s->path = scratch.path(std::to_string(made.size()) + ".gcode");
            s->gcode = support_plate::slice_to_gcode(meshes, settings, s->path, threads);
            s->layers = support_audit::read_printed_layers(s->gcode);
        }
        return *s;
    }

    // The plate's ramps and the ledge, at `threshold` degrees.
    static const InterfaceSlice& ramps(int threshold, int threads = 8) {
        std::vector<PlacedMesh> meshes;
        for (PlacedMesh& placed : StockPlate::meshes())
            if (placed.name == "ramp")
                meshes.push_back(std::move(placed));
        meshes.push_back(interface_ledge());
        return slice("ramps", meshes, {{"support_threshold_angle", std::to_string(threshold)}},
                     threads);
    }

    // The overhangs of `r` beyond `threshold` degrees with support under
    // them have the stock three interface layers there, but for its share.
    static void expect_interface(const InterfaceSlice& slice, const InterfaceRegion& r,
                                 double threshold) {
        const Coverage c = support_audit::overhang_coverage(
            slice.layers, support_audit::overhang_places(slice.layers, threshold), 0.2,
            [&](double x, double y, double z) {
                return x >= r.x0 && x <= r.x1 && y >= r.y0 && y <= r.y1 && z >= r.z0;
            },
            1.0, 3);
        const std::string name = r.name + " at " + std::to_string(int(threshold)) + " degrees";
        EXPECT_GT(c.covered_area, 1.) << name;
        EXPECT_LE(c.thin_interface_area, r.thin_share * c.covered_area)
            << name << ", of " << c.covered_area
            << " mm2 (place: interface layers):" << describe(c.thin_interface);
    }
};

// Flat and curved overhangs of the plate with the stock settings: the
// sphere's underside steps out layer by layer like a slope and once had none.
TEST_F(OrganicInterface, UnderTheWingsTheBridgeAndTheSphere) {
    const InterfaceSlice& plate = slice("plate", StockPlate::meshes());
    const InterfaceRegion regions[] = {
        {"T", StockPlate::t_x, StockPlate::t_x + 40, StockPlate::y, StockPlate::y + 10, 0, 0.01},
        {"bridge", StockPlate::bridge_x, StockPlate::bridge_x + 25, StockPlate::y,
         StockPlate::y + 10, 0, 0.01},
        {"shelf", StockPlate::t_x, StockPlate::t_x + 30, StockPlate::shelf_y,
         StockPlate::shelf_y + 10, 0, 0.01},
        {"sphere", StockPlate::sphere_x, StockPlate::sphere_x + 16, StockPlate::y,
         StockPlate::y + 16, 4.5, 0.01},
    };
    for (const InterfaceRegion& r : regions)
        expect_interface(plate, r, 30);
}

// Every ramp the threshold takes in, and the ledge too small for a roof area
// of its own, has its interface.
TEST_F(OrganicInterface, UnderEverySlopeBeyondTheThresholdAndASmallLedge) {
    for (const int threshold : {30, 60}) {
        const InterfaceSlice& s = ramps(threshold);
        for (size_t i = 0; i < std::size(StockPlate::ramp_degrees); ++i)
            if (StockPlate::ramp_degrees[i] < float(threshold))
                expect_interface(s, interface_ramp(i), threshold);
        expect_interface(s, ledge_region, threshold);
    }
}

// The tips' roofs print alike on 1 and 8 threads, and gpx and gcoder read them.
TEST_F(OrganicInterface, ReachesConsumersAlikeOnOneAndEightThreads) {
    const InterfaceSlice& eight = ramps(60);
    if (std::filesystem::exists(gcode_consumers::gpx_path))
        gcode_consumers::expect_gpx_accepts(eight.path);
    if (gcode_consumers::gcoder_available()) {
        gcode_consumers::GcoderFigures read;
        std::string printed;
        ASSERT_TRUE(gcode_consumers::gcoder_figures(eight.path, read, printed)) << printed;
        const double filament = gcode_consumers::engine_filament_mm(eight.gcode);
        EXPECT_NEAR(read.filament, filament, 0.005 * filament);
    }
    const InterfaceSlice& one = ramps(60, 1);
    const std::string a = gcode_consumers::without_stamp(eight.gcode);
    const std::string b = gcode_consumers::without_stamp(one.gcode);
    EXPECT_TRUE(a == b) << "1 and 8 threads differ first at: "
                        << gcode_consumers::first_difference(b, a);
}

} // namespace
} // namespace Plyvex
