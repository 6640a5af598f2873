// Every layer post-processor keeps the extrusion of every layer of real models: the layers
// the generator writes for a cube and CGAL's elephant pass each stage on its own (spiral
// smoothing, pressure equaliser, cooling buffer, fan-command shifter), and the E each layer
// extrudes is the same before and after, to 1e-5 mm.

#include <stratum/VxScene.h>
#include <stratum/VxSlice.h>

#include "engine_api/MeshConversion.hpp"

#include "engine/gcode/GCodeComposer.hpp"
#include "engine/model/tests/MeshFixtures.hpp"
#include "engine/print/Print.hpp"

#include "testing/RecordingTracer.hpp"
#include "testing/ScratchDir.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <optional>

namespace {

using namespace Plyvex;

// The E of a layer's moves (relative E): all of them, or only those that extrude along XY.
double layer_post_extrusion(std::string_view text, bool along_xy_only) {
    // Walks the text line by line and adds up the E words of G0 to G3 moves. With along_xy_only
    // false, retractions count as negative and cancel the later unretractions; with true, only
    // positive E on lines that also carry X or Y counts.
    double total = 0;
    while (!text.empty()) {
        const size_t end = std::min(text.find('\n'), text.size());
        std::string_view line = text.substr(0, end);
        // The last line may have no newline, so both cuts are clamped to the text's size; the loop
        // still shortens the text each time and ends.
        text.remove_prefix(std::min(end + 1, text.size()));
        if (!(line.starts_with("G0 ") || line.starts_with("G1 ") || line.starts_with("G2 ") ||
              line.starts_with("G3 ")))
            continue;
        // The comment is cut off before the search, so "G1 X10 E.5 ; wall E9" gives 0.5 and
        // nothing from the words behind the semicolon.
        line = line.substr(0, line.find(';'));
        const size_t at = line.find(" E");
        if (at == std::string_view::npos)
            continue;
        const double e = std::strtod(std::string(line.substr(at + 2)).c_str(), nullptr);
        const bool along_xy =
            line.find(" X") != std::string_view::npos || line.find(" Y") != std::string_view::npos;
        if (!along_xy_only || (along_xy && e > 0))
            total += e;
    }
    return total;
}

// The largest difference found per stage and the layers compared.
struct LayerPostReport {
    size_t layers = 0;
    // Counts just the layers whose spiral output was compared, so a test can tell a small
    // difference from no comparison at all.
    size_t spiral_layers = 0;
    // Each is the largest absolute difference in E, in mm, over the whole slice; a stage that was
    // never compared stays at 0.
    double spiral = 0, equaliser = 0, cooling = 0, fans = 0;
};

// Runs each stage beside the export on the layers the generator hands it.
class LayerPostCheck {
public:
    // The hook captures this, so the object must stay at its address for as long as the hook is
    // installed; that is why copying is deleted and the destructor takes the hook out.
    explicit LayerPostCheck(LayerPostReport& report) : report_(report) {
        GCodeComposer::install_layer_processor(
            [this](GCodeComposer& composer, const Print& print,
                   const std::vector<ObjectLayerRef>& layers, const LayerToolSet& tools, bool last,
                   const std::vector<const PrintInstance*>* ordering, size_t instance,
                   bool tool_changed) {
                LayerResult result = composer.write_layer(print, layers, tools, last, ordering,
                                                          instance, tool_changed);
                // The check sees the result by const reference and gives the stages copies, so the
                // export goes on with the text the composer wrote.
                check(composer, print, result, last);
                return result;
            });
    }
    ~LayerPostCheck() { GCodeComposer::install_layer_processor(nullptr); }
    LayerPostCheck(const LayerPostCheck&) = delete;
    LayerPostCheck& operator=(const LayerPostCheck&) = delete;

private:
    static void worst(double& record, double a, double b) {
        // Keeping the maximum rather than a sum means one bad layer cannot be hidden by errors of
        // the opposite sign in others.
        record = std::max(record, std::abs(a - b));
    }

    void check(const GCodeComposer& composer, const Print& print, const LayerResult& layer,
               bool last) {
        const PrintConfig& config = print.config();
        // The stages need the print's config and the composer's writer, which exist only once the
        // first layer arrives. They then live through the whole slice, because they carry state
        // from layer to layer.
        if (!cooling_) {
            cooling_ = std::make_unique<CoolingBuffer>(config, composer.writer);
            // A negative extruder number is raised to 0 before the cast, which would otherwise
            // turn -1 into a huge unsigned tool number.
            cooling_->current_tool = unsigned(std::max(composer.current_extruder.load(), 0));
            equalizer_ = std::make_unique<PressureEqualizer>(config);
            shifter_ = std::make_unique<FanCommandShifter>(config);
            if (config.spiral_mode.value)
                smoother_ = std::make_unique<SpiralModeSmoother>(config);
        }
        const double e = layer_post_extrusion(layer.gcode, false);
        ++report_.layers;

        if (smoother_) {
            // Must be worked out before enabled is overwritten below: the first spiral layer is
            // the one that is enabled while the smoother still holds the previous layer's false.
            const bool first = layer.spiral_enabled && !smoother_->enabled;
            smoother_->transition = first;
            smoother_->enabled = layer.spiral_enabled;
            const std::string out = smoother_->process_layer(layer.gcode, last);
            // The first and last spiral layers ramp their extrusion on purpose.
            if (layer.spiral_enabled && !first && !last) {
                ++report_.spiral_layers;
                worst(report_.spiral, layer_post_extrusion(out, true),
                      layer_post_extrusion(layer.gcode, true));
            }
        }

        // The equaliser runs one layer behind: a call hands back the layer before. With layers of
        // E 1, 2 and 3, the second call is compared with 1, the third with 2, and the empty layer
        // sent after the last one brings out 3.
        LayerResult copy = layer;
        const LayerResult back = equalizer_->equalize_layer(std::move(copy));
        if (!back.nop)
            worst(report_.equaliser, layer_post_extrusion(back.gcode, false), previous_e_);
        // Set after the comparison above, which needs the older value, and before the final flush
        // below, which needs this layer's.
        previous_e_ = e;
        if (last) {
            const LayerResult held = equalizer_->equalize_layer(LayerResult::make_nop());
            worst(report_.equaliser, layer_post_extrusion(held.gcode, false), previous_e_);
        }

        // The cooling buffer may hold layers back until one asks for a flush, so their E is summed
        // until then. Layers of E 1 without a flush and 2 with one are compared as 3 against the
        // joined output.
        pending_e_ += e;
        const std::string cooled =
            cooling_->feed_layer(layer.gcode, layer.layer_id, layer.cooling_flush);
        if (layer.cooling_flush) {
            worst(report_.cooling, layer_post_extrusion(cooled, false), pending_e_);
            pending_e_ = 0;
        }

        // The shifter's output is compared with this same layer's E, so it must hand back the
        // whole block in one call.
        worst(report_.fans, layer_post_extrusion(shifter_->process_block(layer.gcode, true), false),
              e);
    }

    LayerPostReport& report_;
    std::unique_ptr<SpiralModeSmoother> smoother_;
    std::unique_ptr<PressureEqualizer> equalizer_;
    std::unique_ptr<CoolingBuffer> cooling_;
    std::unique_ptr<FanCommandShifter> shifter_;
    // The E of the layer the equaliser still holds.
    double previous_e_ = 0;
    // The E fed to the cooling buffer since its last flush.
    double pending_e_ = 0;
};

// Slices the mesh, lying in the middle of the default bed, with the settings.
LayerPostReport layer_post_slice(const IndexedMesh& mesh,
                                 const std::vector<std::pair<std::string, std::string>>& settings) {
    // Declared before the check, which keeps a reference to it and so must be destroyed first.
    LayerPostReport report;
    LayerPostCheck check(report);
    testing_support::ScratchDir scratch;
    auto scene = std::make_shared<stratum::VxScene>();
    // The fixed-width wall road, as the other whole slices of this area use.
    scene->addSceneParameter("wall_generator", "classic");
    scene->addSceneParameter("detect_narrow_internal_solid_infill", "0");
    for (const auto& [key, value] : settings)
        scene->addSceneParameter(key, value);
    const int group = scene->addOneGroup();
    const int object = scene->addObject2Group(group);
    scene->setOjbectMesh(group, object,
                         std::shared_ptr<trimesh::TriMesh>(stratum::indexed_mesh_to_trimesh(mesh)));
    Vec3f low = mesh.vertices.front(), high = low;
    for (const Vec3f& v : mesh.vertices) {
        low = low.cwiseMin(v);
        high = high.cwiseMax(v);
    }
    // Shifts the middle of the bounding box to x = y = 128 and its lowest point to z = 0. Elements
    // 12 to 14 are the translation of the column-major matrix. A cube spanning -10 to 10 in x
    // moves by 128, one spanning 0 to 10 by 123.
    trimesh::XForm<double> placement;
    placement.m[12] = 128 - (double(low.x()) + high.x()) / 2;
    placement.m[13] = 128 - (double(low.y()) + high.y()) / 2;
    placement.m[14] = -double(low.z());
    scene->setGroupTransform(group, placement);
    scene->setOutputGCodeFileName(scratch.path("layers.gcode"));
    testing_support::RecordingTracer tracer;
    stratum::VxSlice().sliceFromScene(scene, &tracer);
    EXPECT_TRUE(tracer.failures.empty()) << tracer.failures.front();
    return report;
}

// Relative E is a precondition of layer_post_extrusion: it adds the E words as increments, and
// absolute positions would give a meaningless sum.
const std::vector<std::pair<std::string, std::string>> layer_post_settings = {
    {"max_volumetric_extrusion_rate_slope", "2"},
    {"fan_speedup_time", "1"},
    {"fan_kickstart", "0.5"},
    {"use_relative_e_distances", "1"},
};

void layer_post_expect_exact(const LayerPostReport& report, size_t least_layers) {
    // Without a least number of layers, a slice that never reached the hook would pass with all
    // differences at 0. The spiral difference is left to the caller, as only a spiral print fills
    // it.
    EXPECT_GE(report.layers, least_layers);
    EXPECT_LE(report.equaliser, 1e-5);
    EXPECT_LE(report.cooling, 1e-5);
    EXPECT_LE(report.fans, 1e-5);
}

TEST(LayerPostProcessors, CubeLayersKeepTheirExtrusion) {
    layer_post_expect_exact(layer_post_slice(test::cube(20, Vec3f(0, 0, 10)), layer_post_settings),
                            99);
    auto spiral = layer_post_settings;
    spiral.emplace_back("spiral_mode", "1");
    spiral.emplace_back("spiral_mode_smooth", "0");
    const LayerPostReport vase = layer_post_slice(test::cube(20, Vec3f(0, 0, 10)), spiral);
    layer_post_expect_exact(vase, 99);
    // The layers before the spiral starts, its first layer and the last layer are not compared, so
    // the bound lies well under the layer count.
    EXPECT_GT(vase.spiral_layers, 80u);
    EXPECT_LE(vase.spiral, 1e-5);
}

TEST(LayerPostProcessors, ElephantLayersKeepTheirExtrusion) {
    const std::optional<IndexedMesh> elephant = test::refined_elephant_on_bed();
    if (!elephant)
        GTEST_SKIP() << "libcgal-demo (the refined elephant) is not installed";
    layer_post_expect_exact(layer_post_slice(*elephant, layer_post_settings), 10);
}

} // namespace
