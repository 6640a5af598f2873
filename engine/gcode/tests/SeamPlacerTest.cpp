#include "engine/gcode/SeamPlacer.hpp"
#include "engine/print/Layer.hpp"
#include "engine/print/Print.hpp"
#include "engine/slicing/ExtrusionLoop.hpp"

#include <gtest/gtest.h>

namespace Plyvex {
namespace {

TEST(SeamPlacerStandIn, StartsTheLoopNearestTheNozzle) {
    ExtrusionPath side(ExtrusionRole::OuterWall);
    side.polyline = Polyline(Points{Point(0, 0), Point(10000000, 0), Point(10000000, 10000000),
                                    Point(0, 10000000), Point(0, 0)});
    ExtrusionPaths paths{side};
    ExtrusionLoop loop(std::move(paths), 0);
    Layer layer(0, nullptr, 0.2, 0.2, 0.1);
    float overhang = -1;
    SeamPlacer placer;
    bool prepared = false;
    // Without a placer installed, preparing only checks for cancellation.
    placer.prepare(Print(), [&] { prepared = true; });
    EXPECT_TRUE(prepared);
    placer.choose_loop_start(layer, loop, true, Point(10100000, 9900000), overhang, 0, false);
    // Split on the edge, not moved to a corner.
    EXPECT_EQ(loop.first_point(), Point(10000000, 9900000));
    EXPECT_EQ(overhang, 0.f);
}

} // namespace
} // namespace Plyvex
