// The classic support generator end to end on a hand-built object: a post
// under a bar that reaches 10 mm beyond it on both sides, standing on a raft.

#include "engine/geometry/ExPolygonOutlines.hpp"
#include "engine/geometry/ops/OffsetFamilies.hpp"
#include "engine/print/Print.hpp"
#include "engine/slicing/ExtrusionPath.hpp"
#include "engine/support/layered/PrintObjectSupportMaterial.hpp"
#include "engine/support/layered/tests/SupportFixtures.hpp"
#include "interfaces/scrivo/KVLog.h"

#include <gtest/gtest.h>
#include <tbb/global_control.h>

#include <sstream>

namespace Plyvex::support_test {
namespace {

// Post 10 x 10 mm for 2 mm, then a 30 x 10 mm bar for 1 mm, on a 2-layer raft.
struct CantileverScene {
    SupportStack stack;

    explicit CantileverScene(int raft_layers = 2) {
        PrintObjectConfig& config = stack.object->config();
        config.raft_layers.value = raft_layers;
        // Fillers that are built: rectilinear everywhere.
        config.support_base_pattern.value = smpZigzag;
        config.support_interface_spacing.value = 0;
        config.support_interface_top_layers.value = 2;
        config.support_interface_bottom_layers.value = 2;
        config.support_interface_loop_pattern.value = false;
        std::vector<ExPolygons> slices(10, {rect(0, 0, 10, 10)});
        slices.insert(slices.end(), 5, {rect(-10, 0, 20, 10)});
        stack.build_layers(slices);
        // The object stands on the raft.
        const double bottom = stack.object->slicing_parameters().object_bottom_z;
        for (Layer* layer : stack.object->layers()) {
            layer->print_z += bottom;
            layer->slice_z += bottom;
        }
    }
    void generate(size_t threads) {
        tbb::global_control limit(tbb::global_control::max_allowed_parallelism, threads);
        PrintObjectSupportMaterial(*stack.object).build_support_layers();
    }
    const SupportLayerPtrs& layers() const { return stack.object->support_layers(); }
};

TEST(ClassicSupportDriver, SupportsBothArmsClearOfThePost) {
    CantileverScene scene;
    scene.generate(8);
    ASSERT_FALSE(scene.layers().empty());
    const double xy_gap = scene.stack.object->config().support_object_xy_distance.value;
    const double bar_bottom = scene.stack.layer(9).print_z;
    size_t support = 0;
    size_t interface = 0;
    size_t under_both_arms = 0;
    for (const SupportLayer* layer : scene.layers()) {
        for (const ExtrusionEntity* entity : layer->support_fills.entities) {
            support += count_role(*entity, ExtrusionRole::Support);
            interface += count_role(*entity, ExtrusionRole::SupportInterface);
        }
        EXPECT_LT(layer->print_z, bar_bottom + 1e-6) << "support above the bar's underside";
        const Layer* own = scene.stack.object->find_layer_at_print_z(layer->print_z, 1e-4);
        if (own != nullptr) {
            // The gap is kept with square corners.
            const Polygons keep_out = offset_polygons(
                own->sliced_polygons, float(xy_gap / 1e-6) - 1000.f, JoinType::Square, 0.);
            EXPECT_LT(area_mm2(clip_intersect(layer->support_islands, keep_out)), 1e-6)
                << "support within the xy gap at z " << layer->print_z;
        }
        const double left = area_mm2(clip_intersect(layer->support_islands, rect(-10, 0, -1, 10)));
        const double right = area_mm2(clip_intersect(layer->support_islands, rect(11, 0, 20, 10)));
        if (left > 50 && right > 50)
            ++under_both_arms;
    }
    EXPECT_GT(support, 0u);
    EXPECT_GT(interface, 0u);
    // Every support height below the bar but the raft's carries both arms.
    EXPECT_GE(under_both_arms, 10u);
}

TEST(ClassicSupportDriver, SameSupportOnOneAndEightThreads) {
    CantileverScene one;
    one.generate(1);
    CantileverScene eight;
    eight.generate(8);
    EXPECT_EQ(describe_support(one.layers()), describe_support(eight.layers()));
}

TEST(ClassicSupportDriver, ACanceledRunInstallsNothing) {
    for (const char* moment : {"Support generator - bottom_contact_layers - layer",
                               "Support generator - Creating intermediate layers"}) {
        CantileverScene scene;
        scrivo::KVLog& log = scrivo::KVLog::Instance();
        const scrivo::Level level = log.min_level();
        log.set_min_level(scrivo::Level::debug);
        Print& print = scene.stack.print;
        const scrivo::KVLog::Sink previous =
            log.set_sink([&print, moment](scrivo::Level, const std::string& text) {
                if (text.find(moment) != std::string::npos)
                    print.cancel();
            });
        scene.generate(8);
        log.set_sink(previous);
        log.set_min_level(level);
        EXPECT_TRUE(print.canceled()) << moment;
        EXPECT_TRUE(scene.layers().empty()) << moment;
    }
}

// The cross base and the joined base lines of the raft print support like the
// default pattern does.
TEST(ClassicSupportDriver, CrossBaseOnARaftPrintsSupport) {
    CantileverScene scene;
    scene.stack.object->config().support_base_pattern.value = smpCross;
    scene.generate(8);
    size_t support = 0;
    for (const SupportLayer* layer : scene.layers())
        for (const ExtrusionEntity* entity : layer->support_fills.entities)
            support += count_role(*entity, ExtrusionRole::Support);
    EXPECT_GT(support, 0u);
}

} // namespace
} // namespace Plyvex::support_test
