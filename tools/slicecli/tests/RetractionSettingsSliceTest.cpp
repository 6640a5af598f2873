// The printer's retraction settings and the filament's overrides of them through slicecli, one
// at a time over the stock settings, on a real model: each changes the lines it is about, the
// configuration block records the value the G-code was written with, gpx and gcoder read the
// file and 1 and 8 threads write the same bytes.

#include "engine/gcode/tests/GCodeConsumers.hpp"
#include "testing/ScratchDir.hpp"
#include "tools/slicecli/tests/SliceCliRun.hpp"
#include "tools/slicecli/tests/SupportShapes.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace retraction_consumers = Plyvex::gcode_consumers;

// What the G-code does around its travels.
struct RetractionScan {
    // The E of each move that only pulls the filament back, and the F of those that name
    // one (an F equal to the one in force is left out); the same for the moves that only
    // push it again.
    std::vector<double> retractions, retraction_feeds;
    std::vector<double> unretractions, unretraction_feeds;
    // The height (mm) of the layer of every travel that rises above its layer.
    std::vector<double> lift_layers;
    // Rising arcs among them.
    size_t spiral_lifts = 0;
    // Wipes, the longest one's length (mm) and the retraction just before each.
    size_t wipes = 0;
    double longest_wipe = 0;
    std::vector<double> before_wipes;
    size_t layers = 0;
    // Layers whose change retracts at once, before anything else of the layer moves.
    size_t retracting_layer_changes = 0;
};

// The value of `letter` among a move's words.
std::optional<double> retraction_word(const std::string& move, char letter) {
    std::istringstream words(move);
    for (std::string word; words >> word;)
        if (word[0] == letter)
            return std::atof(word.c_str() + 1);
    return std::nullopt;
}

RetractionScan retraction_scan(const std::string& gcode) {
    RetractionScan scan;
    std::istringstream in(gcode);
    std::optional<double> layer_z;
    double x = 0, y = 0, wipe_length = 0, last_retraction = 0;
    bool in_wipe = false, layer_head = false;
    for (std::string line; std::getline(in, line);) {
        const bool head = layer_head;
        layer_head = line.starts_with(";HEIGHT:") || (head && line.empty());
        if (line.starts_with(";Z:")) {
            layer_z = std::atof(line.c_str() + 3);
        } else if (line == ";LAYER_CHANGE") {
            ++scan.layers;
        } else if (line == ";WIPE_START") {
            in_wipe = true;
            wipe_length = 0;
            ++scan.wipes;
            scan.before_wipes.push_back(last_retraction);
        } else if (line == ";WIPE_END") {
            in_wipe = false;
            scan.longest_wipe = std::max(scan.longest_wipe, wipe_length);
        }
        if (!line.starts_with("G1 ") && !line.starts_with("G2 ") && !line.starts_with("G3 "))
            continue;
        const std::string move = line.substr(0, line.find(';'));
        const std::optional<double> mx = retraction_word(move, 'X'),
                                    my = retraction_word(move, 'Y'),
                                    mz = retraction_word(move, 'Z'),
                                    me = retraction_word(move, 'E'),
                                    mf = retraction_word(move, 'F');
        const double nx = mx.value_or(x), ny = my.value_or(y);
        if (in_wipe)
            wipe_length += std::hypot(nx - x, ny - y);
        if (me && !mx && !my && !mz) {
            if (*me < 0) {
                scan.retractions.push_back(*me);
                if (mf)
                    scan.retraction_feeds.push_back(*mf);
                last_retraction = *me;
                scan.retracting_layer_changes += head;
            } else {
                scan.unretractions.push_back(*me);
                if (mf)
                    scan.unretraction_feeds.push_back(*mf);
            }
        } else if (layer_z && mz && *mz > *layer_z + 1e-4 && !(me && *me > 0)) {
            scan.lift_layers.push_back(*layer_z);
            scan.spiral_lifts += line.starts_with("G3 ");
        }
        x = nx;
        y = ny;
    }
    return scan;
}

bool retraction_all_are(const std::vector<double>& values, double expected) {
    return !values.empty() && std::all_of(values.begin(), values.end(),
                                          [&](double v) { return std::abs(v - expected) < 1e-9; });
}

bool retraction_lifts_only(const RetractionScan& scan, const std::function<bool(double)>& where) {
    return !scan.lift_layers.empty() &&
           std::all_of(scan.lift_layers.begin(), scan.lift_layers.end(), where);
}

// CGAL's elephant, 12 mm long: four legs, a trunk and ears to travel between, 35 layers.
class RetractionSettings : public testing::Test {
protected:
    static void SetUpTestSuite() {
        scratch_ = new testing_support::ScratchDir();
        model_ = slicecli_testing::write_cgal_data_mesh(*scratch_, "elephant", 12);
        if (!model_)
            return;
        const slicecli_testing::SliceCliRun run = slicecli_testing::slice_cli_slice(
            "'" + *model_ + "'", scratch_->path("stock.gcode"), 8);
        stock_ = new RetractionScan(retraction_scan(run.gcode));
    }
    static void TearDownTestSuite() {
        delete stock_;
        stock_ = nullptr;
        delete scratch_;
        scratch_ = nullptr;
    }
    void SetUp() override {
        if (!model_)
            GTEST_SKIP() << "libcgal-dev (CGAL's elephant) is not installed";
        ASSERT_NE(stock_, nullptr);
    }

    static testing_support::ScratchDir* scratch_;
    static std::optional<std::string> model_;
    static RetractionScan* stock_;
};

testing_support::ScratchDir* RetractionSettings::scratch_ = nullptr;
std::optional<std::string> RetractionSettings::model_;
RetractionScan* RetractionSettings::stock_ = nullptr;

// Each of the fourteen settings that decide a retraction, set over the stock settings: the
// printer's eight that the writer reads and the filament's six that the travel planner reads,
// so that one resolved configuration must serve both.
TEST_F(RetractionSettings, EachSettingChangesItsLines) {
    const struct Case {
        const char* settings;
        std::function<bool(const RetractionScan&)> holds;
        // A line the configuration block must hold.
        const char* recorded;
    } cases[] = {
        {"--set retraction_length=2",
         [](const RetractionScan& s) { return retraction_all_are(s.retractions, -2); },
         "; retraction_length = 2\n"},
        {"--set retraction_speed=40",
         [](const RetractionScan& s) { return retraction_all_are(s.retraction_feeds, 2400); },
         "; retraction_speed = 40\n"},
        {"--set deretraction_speed=20",
         [](const RetractionScan& s) { return retraction_all_are(s.unretraction_feeds, 1200); },
         "; deretraction_speed = 20\n"},
        {"--set z_hop=0", [](const RetractionScan& s) { return s.lift_layers.empty(); },
         "; z_hop = 0\n"},
        {"--set retract_lift_above=1",
         [](const RetractionScan& s) {
             return retraction_lifts_only(s, [](double z) { return z >= 1 - 1e-6; });
         },
         "; retract_lift_above = 1\n"},
        {"--set retract_lift_below=1",
         [](const RetractionScan& s) {
             return retraction_lifts_only(s, [](double z) { return z <= 1 + 1e-6; });
         },
         "; retract_lift_below = 1\n"},
        {"--set retract_restart_extra=0.5",
         [](const RetractionScan& s) { return retraction_all_are(s.unretractions, 1.3); },
         "; retract_restart_extra = 0.5\n"},
        // The share only matters where the filament wipes: less than all of it before.
        {"--set wipe=1 --set retract_before_wipe=50%",
         [](const RetractionScan& s) {
             return s.wipes > 10 &&
                    std::all_of(s.before_wipes.begin(), s.before_wipes.end(),
                                [](double e) { return e > -0.8 + 1e-3 && e <= -0.4 + 1e-9; });
         },
         "; retract_before_wipe = 50%\n"},
        {"--set 'filament_z_hop_types=Spiral Lift'",
         [](const RetractionScan& s) { return s.spiral_lifts > 0; },
         "; z_hop_types = Spiral Lift\n"},
        {"--set 'filament_retract_lift_enforce=Bottom Only'",
         [](const RetractionScan& s) {
             return retraction_lifts_only(s, [](double z) { return z < 0.25; });
         },
         "; retract_lift_enforce = Bottom Only\n"},
        {"--set filament_retraction_minimum_travel=100",
         [](const RetractionScan& s) {
             return s.retractions.size() * 10 < stock_->retractions.size();
         },
         "; retraction_minimum_travel = 100\n"},
        {"--set filament_wipe=1 --set filament_wipe_distance=3",
         [](const RetractionScan& s) { return s.longest_wipe > 1.5; }, "; wipe_distance = 3\n"},
        {"--set filament_retract_when_changing_layer=1",
         [](const RetractionScan& s) { return s.retracting_layer_changes * 2 > s.layers; },
         "; retract_when_changing_layer = 1\n"},
        {"--set filament_wipe=1",
         [](const RetractionScan& s) { return s.wipes > 10 && s.longest_wipe < 1.01; },
         "; wipe = 1\n"},
    };
    // Each case tells its setting's effect from the stock G-code, which must have it all.
    const RetractionScan& stock = *stock_;
    EXPECT_TRUE(retraction_all_are(stock.retractions, -0.8));
    EXPECT_TRUE(retraction_all_are(stock.retraction_feeds, 1800));
    EXPECT_TRUE(retraction_all_are(stock.unretractions, 0.8));
    EXPECT_TRUE(retraction_all_are(stock.unretraction_feeds, 1800));
    for (const double z : {0.2, 2.0})
        EXPECT_TRUE(std::any_of(stock.lift_layers.begin(), stock.lift_layers.end(),
                                [z](double lifted) { return std::abs(lifted - z) < 1e-6; }))
            << "no lift at z " << z;
    EXPECT_GT(stock.retractions.size(), 40u);
    EXPECT_EQ(stock.wipes, 0u);
    EXPECT_EQ(stock.spiral_lifts, 0u);
    EXPECT_EQ(stock.retracting_layer_changes, 0u);
    EXPECT_EQ(stock.layers, 35u);

    const bool have_gpx = std::filesystem::exists(retraction_consumers::gpx_path);
    const bool have_gcoder = retraction_consumers::gcoder_available();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.settings);
        const std::string path = scratch_->path("eight.gcode");
        const slicecli_testing::SliceCliRun eight =
            slicecli_testing::slice_cli_slice("'" + *model_ + "'", path, 8, c.settings);
        ASSERT_EQ(eight.status, 0) << eight.output;
        EXPECT_TRUE(c.holds(retraction_scan(eight.gcode)));
        EXPECT_NE(eight.gcode.find(c.recorded), std::string::npos);
        if (have_gpx)
            retraction_consumers::expect_gpx_accepts(path);
        if (have_gcoder) {
            retraction_consumers::GcoderFigures read;
            std::string printed;
            EXPECT_TRUE(retraction_consumers::gcoder_figures(path, read, printed)) << printed;
        }
        const slicecli_testing::SliceCliRun one = slicecli_testing::slice_cli_slice(
            "'" + *model_ + "'", scratch_->path("one.gcode"), 1, c.settings);
        ASSERT_EQ(one.status, 0) << one.output;
        EXPECT_TRUE(retraction_consumers::without_stamp(one.gcode) ==
                    retraction_consumers::without_stamp(eight.gcode))
            << retraction_consumers::first_difference(one.gcode, eight.gcode);
    }
    if (!have_gpx)
        GTEST_SKIP() << "gpx is not installed (Debian package gpx)";
    if (!have_gcoder)
        GTEST_SKIP() << "printrun's gcoder is not installed (Debian package printrun-common)";
}

} // namespace
