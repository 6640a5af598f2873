// G-code written through the writer for the marlin flavour, read by a real consumer: gpx
// must not find a syntax error in it, apart from the commands it does not know.

#include "engine/config/static/PrintConfig.hpp"
#include "engine/config/tests/ConfigFileFixture.hpp"
#include "engine/gcode/GCodeEmitter.hpp"
#include "engine/gcode/MoveLineBuilder.hpp"
#include "engine/gcode/tests/GCodeConsumers.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace Plyvex {
namespace {

using namespace gcode_consumers;

std::string marlin_program() {
    PrintConfig config;
    config.gcode_flavor.value = gcfMarlinLegacy;
    config.use_relative_e_distances.value = false;
    config.filament_diameter.values = {1.75, 1.75};
    config.z_hop.values = {0.4};
    config.retract_lift_above.values = {0};
    config.retract_lift_below.values = {0};
    GCodeEmitter writer;
    writer.configure_from_print(config);
    // Both extruders are set up before the first tool change, since the program selects 0 now and
    // 1 near its end.
    writer.rebuild_extruders({0, 1});
    std::string text = writer.emit_preamble();
    text += writer.emit_tool_change(0);
    text += writer.emit_bed_temperature(60, false);
    text += writer.emit_nozzle_temperature(215, false, 0);
    text += writer.emit_bed_temperature(60, true);
    text += writer.emit_nozzle_temperature(215.0, true, 0);
    text += writer.emit_acceleration(AccelerationKind::Print, 500);
    text += writer.emit_jerk(8);
    text += writer.travel_xyz(Vec3d(10, 10, 0.2), "move to start");
    text += writer.emit_unretract();
    for (int i = 1; i <= 20; ++i) {
        // x runs from 11.37 to 37.4 while y cycles through 10.25, 10.5 and 10, so consecutive
        // lines change direction and both coordinates.
        const double x = 10 + i * 1.37;
        text += writer.extrude_line_to(Vec2d(x, 10 + (i % 3) * 0.25), 0.0345 * i, "perimeter");
    }
    // The two arcs differ in their direction flag and in the sign of the first centre offset. The
    // second one also goes without a comment text.
    text += writer.extrude_arc_to(Vec2d(40, 12), Vec2d(1, 1), 0.2, true, "arc");
    text += writer.extrude_arc_to(Vec2d(41, 13), Vec2d(-1, 0.5), 0.2, false);
    text += writer.emit_fan_speed(60);
    text += writer.retract();
    // The single retract above covers the whole loop, as the matching unretract comes only after
    // it. Each lift kind gets a travel, a return to the layer height and a second travel; the
    // targets include a negative coordinate and one with three decimals.
    for (LiftKind kind : {LiftKind::Normal, LiftKind::Slope, LiftKind::Spiral}) {
        text += writer.request_lift(kind, false);
        text += writer.travel_xyz(Vec3d(-5.5, 80, 0.2), "travel");
        text += writer.emit_restore_layer_z();
        text += writer.travel_xyz(Vec3d(20, 20.125, 0.2));
    }
    text += writer.request_lift(LiftKind::Normal, true);
    text += writer.emit_unretract();
    text += writer.emit_reset_extrusion(true);
    text += writer.emit_feedrate(1800, "speed");
    text += writer.extrude_line_to_xyz(Vec3d(25, 25, 0.4), 1.25);
    // The second extruder takes over in this order: retract, change tool, set its temperature,
    // unretract, and only then extrude.
    text += writer.retract_for_tool_change();
    text += writer.emit_tool_change(1);
    text += writer.emit_nozzle_temperature(200, true, 1);
    text += writer.emit_unretract();
    text += writer.extrude_line_to(Vec2d(30, 25), 0.5);
    text += writer.emit_pressure_advance(0.025);
    text += writer.emit_fan_speed(0);
    text += writer.travel_z(10, "park");
    text += writer.emit_postamble();
    return text;
}

class GpxConsumer : public ConfigFileTest {};

TEST_F(GpxConsumer, MarlinOutputHasNoSyntaxError) {
    if (!std::filesystem::exists(gpx_path))
        GTEST_SKIP() << "gpx is not installed";
    // The flag is global, so its old value is put back right after the program is built and other
    // tests in the process don't see the change.
    const bool comments = comment_gcode_lines;
    comment_gcode_lines = true;
    const std::string gcode = marlin_program();
    comment_gcode_lines = comments;

    // Entry k holds line k + 1 of the file, without its newline.
    std::vector<std::string> lines;
    std::istringstream stream(gcode);
    for (std::string line; std::getline(stream, line);)
        lines.push_back(line);
    // The listed commands are the ones gpx may reject; a complaint about another command ends up
    // in check.unexpected and fails the test.
    const GpxCheck check = gpx_check(write("in.gcode", gcode), path("out.x3g"), lines,
                                     {"G2", "G3", "G10", "G11", "G29", "M117", "M204", "M205"});
    EXPECT_EQ(check.status, 0) << check.report;
    EXPECT_EQ(check.unexpected, std::vector<std::string>()) << check.report;
    // The status and the empty list alone would also hold for a run that printed nothing, so the
    // report must contain the extrusion summary too.
    EXPECT_NE(check.report.find("Extrusion length"), std::string::npos) << check.report;
}

} // namespace
} // namespace Plyvex
