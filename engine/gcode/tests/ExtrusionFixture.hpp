/*
 * Puts a composer into a known state so that tests can compare the exact G-code text it appends. A
 * test adjusts composer.config where it needs to, then calls start, which brings the writer, the
 * templates and the composer to one common position, and on_layer when a layer is wanted. The path
 * builder and the point helper make the input, and the text helpers return what a single call
 * wrote. Two flags that live outside the fixture are changed for the length of a test and restored
 * afterwards.
 */
#pragma once

// A composer on one tool (id 0) at the height of a layer, comments on, plain reserved tags,
// relative E, no acceleration or jerk commands and no lift unless a test sets them: what the
// path, loop, travel and retraction tests write on.

#include "engine/config/static/PrintConfig.hpp"
#include "engine/gcode/GCodeComposer.hpp"
#include "engine/gcode/GCodeProcessor.hpp"
#include "engine/gcode/MoveLineBuilder.hpp"
#include "engine/print/Layer.hpp"
#include "engine/slicing/ExtrusionPath.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>

namespace Plyvex::extrusion_test {

class ExtrusionComposerTest : public testing::Test {
protected:
    void SetUp() override {
        // Both flags outlive the fixture, so their old values are kept for TearDown. A test that
        // left them changed would alter the output of tests run after it in the same process.
        saved_comments_ = comment_gcode_lines;
        comment_gcode_lines = true;
        saved_dialect_ = GCodeProcessor::vendor_dialect;
        GCodeProcessor::vendor_dialect = false;
        // A reference to the composer's own config, so a test can overrule any of these values
        // afterwards. The writer is configured from them separately, in start.
        FullPrintConfig& c = composer.config;
        c.gcode_flavor.value = gcfMarlinLegacy;
        c.use_relative_e_distances.value = true;
        c.use_firmware_retraction.value = false;
        c.default_acceleration.value = 0;
        c.default_jerk.value = 0;
        c.enable_overhang_speed.value = false;
        c.filament_max_volumetric_speed.values = {0};
        c.filament_diameter.values = {1.75};
        c.filament_flow_ratio.values = {1};
        c.print_flow_ratio.value = 1;
        c.slow_down_layers.value = 0;
        c.retraction_length.values = {0.8};
        c.retraction_speed.values = {30};
        c.deretraction_speed.values = {0};
        c.retract_restart_extra.values = {0};
        c.retraction_minimum_travel.values = {2};
        c.retract_before_wipe.values = {50};
        c.retract_lift_enforce.values = {rletAllSurfaces};
        c.z_hop.values = {0};
        c.z_hop_types.values = {zhtNormal};
        c.wipe.values = {false};
        c.wipe_distance.values = {2};
        c.role_based_wipe_speed.value = false;
        c.wipe_speed.value = 40;
        c.wipe_speed.percent = false;
        c.travel_speed.value = 100;
        c.travel_speed_z.value = 10;
        c.reduce_crossing_wall.value = false;
        c.enable_overhang_bridge_fan.values = {false};
        c.support_material_interface_fan_speed.values = {-1};
        c.change_extrusion_role_gcode.value.clear();
        c.enable_arc_fitting.value = false;
        c.spiral_mode.value = false;
        c.small_perimeter_threshold.value = 0;
        c.seam_slope_type.value = sstNone;
        // The value and its percent flag belong together: this is 10 %, while wipe_speed above is
        // a plain 40.
        c.seam_gap.value = 10;
        c.seam_gap.percent = true;
        c.nozzle_diameter.values = {0.4};
        c.extruder_offset.values = {Vec2d::Zero()};
        c.machine_max_acceleration_extruding.values = {100000};
        c.machine_max_acceleration_travel.values = {100000};
        c.machine_max_jerk_x.values = {100};
        c.machine_max_jerk_y.values = {100};
        composer.cooling_markers_enabled = true;
    }
    void TearDown() override {
        comment_gcode_lines = saved_comments_;
        GCodeProcessor::vendor_dialect = saved_dialect_;
    }

    // The writer takes the options and tool 0 at `z`, the composer standing at `at`.
    void start(double z = 0.4, Point at = Point(0, 0)) {
        // Tool 0 has to be in the writer's list before it can be selected, and is selected before
        // the first move. Whatever these calls return is dropped, so the text helpers show nothing
        // of this preparation.
        composer.writer.configure_from_print(composer.config);
        composer.writer.rebuild_extruders({0});
        composer.writer.emit_tool_change(0);
        composer.writer.first_layer = false;
        // Points count steps of 1e-6 mm and the writer works in millimetres: Point(5000000, 0)
        // becomes X 5, Y 0.
        composer.writer.travel_xyz(Vec3d(at.x * 1e-6, at.y * 1e-6, z));
        composer.templates.bind_writer(composer.writer);
        composer.nominal_z = z;
        // The composer keeps its own position in scaled units beside the writer's in millimetres.
        // Both must name the same place, or the first path would be planned from one point and
        // written from another.
        composer.last_pos = at;
        composer.last_pos_defined = true;
    }

    // A layer of the given id; the composer prints it.
    void on_layer(size_t id, double print_z, double height) {
        // The fixture owns the layer and the composer gets a plain pointer to it. A second call
        // destroys the earlier layer, so a test must not keep a pointer to that one.
        layer_ = std::make_unique<Layer>(id, nullptr, height, print_z, print_z);
        composer.current_layer = layer_.get();
        composer.layer_index = int32_t(id);
    }

    // The volume per millimetre is given directly and not worked out from width and height. With
    // 1.75 mm filament (2.405 mm2 in section) the default 0.1 mm3 per mm comes to about 0.0416 mm
    // of filament for each mm of path.
    static ExtrusionPath path(ExtrusionRole role, Points points, double mm3_per_mm = 0.1,
                              float width = 0.45f, float height = 0.2f) {
        ExtrusionPath p(role);
        p.polyline.points = std::move(points);
        p.mm3_per_mm = mm3_per_mm;
        p.width = width;
        p.height = height;
        return p;
    }

    // The text a writer of the composer appends, on its own.
    template <class... Args>
    std::string path_text(Args&&... args) {
        // The string is new on each call but the composer is not: a second call in the same test
        // starts from the state the first one left.
        std::string text;
        composer.write_path(text, std::forward<Args>(args)...);
        return text;
    }
    template <class... Args>
    std::string loop_text(Args&&... args) {
        std::string text;
        composer.write_loop(text, std::forward<Args>(args)...);
        return text;
    }
    template <class... Args>
    std::string entity_text(Args&&... args) {
        std::string text;
        composer.extrude(text, std::forward<Args>(args)...);
        return text;
    }

    // Millimetres to a scaled point.
    static Point mm(double x, double y) { return Point(int32_t(x / 1e-6), int32_t(y / 1e-6)); }

    // Protected so that test bodies, which gtest compiles as subclasses, can reach it. Each test
    // gets a fixture of its own and with it a fresh composer.
    GCodeComposer composer;

private:
    std::unique_ptr<Layer> layer_;
    bool saved_comments_ = true;
    bool saved_dialect_ = false;
};

// The lines of `text` that start with `prefix`.
inline std::vector<std::string> lines_starting(const std::string& text, const std::string& prefix) {
    std::vector<std::string> out;
    size_t at = 0;
    while (at < text.size()) {
        size_t end = text.find('\n', at);
        // A last line without a newline still counts. After a final newline the loop ends, so no
        // empty line is added.
        if (end == std::string::npos)
            end = text.size();
        const std::string line = text.substr(at, end - at);
        // Searching backwards from position 0 can only match at the very start of the line. The
        // prefix is plain text, not a whole command: "G1" also finds G10 and G11, "G1 " does not.
        if (line.rfind(prefix, 0) == 0)
            out.push_back(line);
        at = end + 1;
    }
    return out;
}

} // namespace Plyvex::extrusion_test
