/*
 * Checks the G-code and the state that come from retracting and travelling: how a retraction is
 * split around a wipe, when it lifts and in which form the move is written. Settings go into
 * composer.config and start() applies them, which also clears a lift left by an earlier step; what
 * a test sets on the composer itself comes after start(). The writer keeps count of the filament
 * drawn back, so a second retraction writes nothing until emit_unretract() restores it. Feed rates
 * in the expected texts are in mm/min.
 */
#include "engine/gcode/Wipe.hpp"
#include "engine/gcode/tests/ExtrusionFixture.hpp"
#include "engine/utils/Exception.hpp"

#include <gmock/gmock.h>

namespace Plyvex::extrusion_test {
namespace {

using testing::HasSubstr;
using testing::Not;

class TravelRetractionTest : public ExtrusionComposerTest {};

// The share within the wipe is limited by how long the wipe lasts. A path of 0.5 mm at 40 mm/s
// takes 0.0125 s, room for 0.375 mm at 30 mm/s, so 0.425 mm comes before it although 50 % would be
// 0.4. With role-based speed, 300 mm/min is 5 mm/s and is raised to 10: 0.1 mm then takes 0.01 s
// and holds 0.3 mm. At 3600 mm/min, or 60 mm/s, it holds 0.05 mm.
TEST_F(TravelRetractionTest, RetractLengthsShareTheRetractionWithTheWipe) {
    struct Case {
        const char* name;
        double before_wipe_percent;
        double path_mm;
        bool role_based;
        double feedrate;
        double before;
        double during;
    };
    // 0.8 mm of retraction at 30 mm/s; a wipe of 2 mm at 40 mm/s takes 1.5 mm of it.
    const Case cases[] = {
        {"half before, the rest within the wipe", 50, 10, false, 0, 0.4, 0.4},
        {"all before the wipe", 100, 10, false, 0, 0.8, 0},
        {"a short path spreads less", 50, 0.5, false, 0, 0.425, 0.375},
        {"no less than 10 mm/s", 50, 0.1, true, 300, 0.5, 0.3},
        {"the current feed rate", 50, 0.1, true, 3600, 0.75, 0.05},
        {"a share above 100 % counts as 100 %", 150, 10, false, 0, 0.8, 0},
    };
    for (const Case& c : cases) {
        composer.config.retract_before_wipe.values = {c.before_wipe_percent};
        composer.config.role_based_wipe_speed.value = c.role_based;
        start();
        // Written after start() so that it is the writer's current rate when the lengths are
        // computed; 0 marks the cases that do not use it.
        if (c.feedrate > 0)
            composer.writer.emit_feedrate(c.feedrate);
        composer.wipe.path = Polyline{Point(0, 0), mm(c.path_mm, 0)};
        const auto [before, during] = Wipe::retract_lengths(composer, false);
        EXPECT_NEAR(before, c.before, 1e-9) << c.name;
        EXPECT_NEAR(during, c.during, 1e-9) << c.name;
    }
    composer.config.retraction_length.values = {0};
    start();
    EXPECT_EQ(Wipe::retract_lengths(composer, false), std::make_pair(0., 0.));
}

// Half of the 0.8 mm is drawn back at 30 mm/s (F1800), the rest along the wipe at 40 mm/s (F2400).
// The 10 mm path is cut at 2 mm, the length of the wipe.
TEST_F(TravelRetractionTest, RetractionWipesAlongTheLastExtrusion) {
    composer.config.wipe.values = {true};
    start();
    composer.wipe.path = Polyline{Point(0, 0), mm(10, 0)};
    EXPECT_EQ(composer.retract(false, false, LiftType::Normal), "G1 E-.4 F1800 ; retract\n"
                                                                ";WIPE_START\n"
                                                                "G1 F2400;_WIPE\n"
                                                                "G1 X2 Y0 E-.4 ; wipe and retract\n"
                                                                ";WIPE_END\n");
    // The wipe uses up the path and moves the stored position to its end, so that the next travel
    // starts from where the head really is.
    EXPECT_TRUE(composer.wipe.path.points.empty());
    EXPECT_EQ(composer.last_pos, mm(2, 0));
    // Nothing is missing any more.
    EXPECT_EQ(composer.retract(false, false, LiftType::Normal), "");

    // The last retraction of the file carries no cooling marker; an empty path, no wipe.
    composer.writer.emit_unretract();
    composer.wipe.path = Polyline{mm(2, 0), mm(0, 0)};
    EXPECT_THAT(composer.retract(false, true, LiftType::Normal),
                HasSubstr(";WIPE_START\nG1 F2400\nG1 X0 Y0 E-.4 ; wipe and retract\n"));
    // Without this the writer would count the filament as drawn back already and return nothing.
    // The last wipe emptied the path, so the whole 0.8 mm goes in one move.
    composer.writer.emit_unretract();
    EXPECT_EQ(composer.retract(false, false, LiftType::Normal), "G1 E-.8 F1800 ; retract\n");

    // All of it before the wipe: the wipe moves carry no E.
    composer.config.retract_before_wipe.values = {100};
    // The share was changed after start(), so the writer is configured again.
    composer.writer.configure_from_print(composer.config);
    composer.writer.emit_unretract();
    composer.wipe.path = Polyline{mm(0, 0), mm(0, 5)};
    EXPECT_THAT(composer.retract(false, false, LiftType::Normal),
                HasSubstr("G1 X0 Y2 ; wipe and retract\n"));
}

// Layer index 0 counts as the bottom, while the top is recognised by the role extruded last, top
// surface or ironing, and not by the layer index.
TEST_F(TravelRetractionTest, LiftFollowsItsEnforcement) {
    struct Case {
        RetractLiftEnforceType enforce;
        int layer;
        ExtrusionRole last_role;
        bool lifts;
    };
    const Case cases[] = {
        {rletAllSurfaces, 3, ExtrusionRole::SparseInfill, true},
        {rletBottomOnly, 0, ExtrusionRole::SparseInfill, true},
        {rletBottomOnly, 3, ExtrusionRole::TopSurface, false},
        {rletTopOnly, 3, ExtrusionRole::TopSurface, true},
        {rletTopOnly, 3, ExtrusionRole::Ironing, true},
        {rletTopOnly, 0, ExtrusionRole::SparseInfill, false},
        {rletTopAndBottom, 0, ExtrusionRole::SparseInfill, true},
        {rletTopAndBottom, 3, ExtrusionRole::InnerWall, false},
    };
    for (const Case& c : cases) {
        composer.config.retract_lift_enforce.values = {c.enforce};
        composer.config.z_hop.values = {0.4};
        // Starts over for each case: the lift of the second would otherwise still be pending when
        // the third expects none.
        start();
        composer.layer_index = c.layer;
        composer.last_extrusion_role = c.last_role;
        composer.retract(false, false, LiftType::Normal);
        EXPECT_EQ(composer.writer.pending_lift() > 0, c.lifts)
            << int(c.enforce) << " layer " << c.layer << " role " << int(c.last_role);
    }
    // Without a retraction length nothing lifts, unless the tool changes.
    composer.config.retract_lift_enforce.values = {rletAllSurfaces};
    composer.config.retraction_length.values = {0};
    start();
    composer.retract(false, false, LiftType::Normal);
    EXPECT_EQ(composer.writer.pending_lift(), 0);
    // Same settings as the call before, only with the tool change flag: now it lifts although the
    // retraction length is 0.
    composer.retract(true, false, LiftType::Normal);
    EXPECT_GT(composer.writer.pending_lift(), 0);
}

TEST_F(TravelRetractionTest, RetractionNeedsAndLiftKinds) {
    start();
    LiftType lift = LiftType::Spiral;
    // Only travels shorter than the minimum are exempt.
    EXPECT_FALSE(composer.travel_needs_retraction(Polyline{Point(0, 0), mm(1.999, 0)},
                                                  ExtrusionRole::SparseInfill, lift));
    // The lift is written only when the answer is yes; a travel that needs no retraction leaves
    // the caller's value alone.
    EXPECT_EQ(lift, LiftType::Spiral);
    const Polyline travel{Point(0, 0), mm(2, 0)};
    const std::pair<ZHopType, LiftType> kinds[] = {
        {zhtNormal, LiftType::Normal}, {zhtSlope, LiftType::Slope}, {zhtSpiral, LiftType::Spiral}};
    for (const auto& [option, kind] : kinds) {
        composer.config.z_hop_types.values = {option};
        EXPECT_TRUE(composer.travel_needs_retraction(travel, ExtrusionRole::SparseInfill, lift));
        EXPECT_EQ(lift, kind) << int(option);
    }
    // "Auto Lift" without any overhang below: a slope.
    composer.config.z_hop_types.values = {zhtAuto};
    EXPECT_TRUE(composer.travel_needs_retraction(travel, ExtrusionRole::SparseInfill, lift));
    EXPECT_EQ(lift, LiftType::Slope);
}

TEST_F(TravelRetractionTest, TravelForms) {
    start();
    // A travel to where the tool stands still hands the writer one move.
    EXPECT_EQ(composer.travel_to(Point(0, 0), ExtrusionRole::InnerWall, "move"),
              "G1 X0 Y0 F6000\n");

    // A long travel retracts, then moves with its Z target.
    const std::string text = composer.travel_to(mm(10, 0), ExtrusionRole::InnerWall, "move", 0.6);
    EXPECT_EQ(text, "G1 E-.8 F1800 ; retract\nG1 X10 Y0 Z.6 F6000 ; move travel_to_xyz\n");
    EXPECT_EQ(composer.last_pos, mm(10, 0));

    // Spiral layers travel in XY only.
    composer.spiral_smoothing = true;
    EXPECT_EQ(composer.travel_to(mm(10, 1), ExtrusionRole::InnerWall, "move"),
              "G1 X10 Y1 F6000 ; move travel_to_xy\n");
    composer.spiral_smoothing = false;

    // With walls avoided but no layer to route in, the travel stays straight and the router's
    // one-shot flags are used up.
    composer.config.reduce_crossing_wall.value = true;
    composer.router.disabled_once = false;
    composer.router.external_route_once = true;
    // The retraction before the 10 mm travel still stands; without restoring it the expected
    // retract line would be missing.
    composer.writer.emit_unretract();
    EXPECT_EQ(composer.travel_to(mm(30, 5), ExtrusionRole::InnerWall, "move"),
              "G1 E-.8 F1800 ; retract\n"
              "G1 X30 Y5 Z.4 F6000 ; move travel_to_xyz\n");
    EXPECT_FALSE(composer.router.external_route_once);
    EXPECT_FALSE(composer.router.disabled_once);
}

TEST_F(TravelRetractionTest, AccelerationAndJerkByFlavour) {
    composer.config.default_acceleration.value = 1000;
    // Written as a whole number: the expected S3000 comes from rounding, cutting off the fraction
    // would give 2999.
    composer.config.travel_acceleration.value = 2999.6;
    composer.config.default_jerk.value = 8;
    composer.config.travel_jerk.value = 12;
    start();
    const std::string marlin = composer.travel_to(mm(1, 0), ExtrusionRole::InnerWall, "move");
    EXPECT_THAT(marlin, HasSubstr("M204 S3000 ; adjust acceleration\n"));
    EXPECT_THAT(marlin, HasSubstr("M205 X12 Y12 ; adjust jerk\n"));

    // Klipper takes both in one command.
    composer.config.gcode_flavor.value = gcfKlipper;
    composer.config.accel_to_decel_enable.value = false;
    composer.config.travel_acceleration.value = 2500;
    composer.config.travel_jerk.value = 11;
    start();
    EXPECT_THAT(composer.travel_to(mm(2, 0), ExtrusionRole::InnerWall, "move"),
                HasSubstr("SET_VELOCITY_LIMIT ACCEL=2500 SQUARE_CORNER_VELOCITY=11 ;"));

    // On the first layer the first-layer values; a jerk of 0 writes none.
    composer.config.gcode_flavor.value = gcfMarlinLegacy;
    composer.config.initial_layer_acceleration.value = 500;
    // The travel jerk is still 11 here, so the missing M205 shows that a first-layer value of 0
    // does not fall back on it.
    composer.config.initial_layer_jerk.value = 0;
    start(0.2);
    // Follows start() and makes layer 0 the current one, which the first-layer values depend on.
    on_layer(0, 0.2, 0.2);
    const std::string first = composer.travel_to(mm(1, 0), ExtrusionRole::InnerWall, "move");
    EXPECT_THAT(first, HasSubstr("M204 S500 ; adjust acceleration\n"));
    EXPECT_THAT(first, Not(HasSubstr("M205")));
}

} // namespace
} // namespace Plyvex::extrusion_test
