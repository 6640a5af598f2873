/*
 * Checks three helpers on small hand-made inputs: the line width check, the search for the first
 * option above a limit, and the cache of layer height profiles. The width check runs over a table,
 * while the other two read a Print, so its settings have to be filled in before the helper is
 * called.
 */
#include "engine/print/ValidationChecks.hpp"

#include "engine/model/Model.hpp"
#include "engine/model/tests/MeshFixtures.hpp"
#include "engine/print/Print.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace Plyvex {
namespace {

TEST(ValidationChecks, LineWidthTable) {
    struct Case {
        ConfigOptionFloatOrPercent width;
        double min_nozzle, max_nozzle, layer_height;
        bool ok;
        std::string error;
    };
    // A width of 0 passes even with a 5.0 layer. At layer height 0.2 a width of 0.2 fails and 0.21
    // passes, so equal is still too small. With a 0.4 nozzle 2.0 passes and 2.01 fails, so the
    // upper limit lies at about five nozzle widths.
    const std::vector<Case> cases = {
        {{0, false}, 0.4, 0.4, 5.0, true, ""},
        {{0.2, false}, 0.4, 0.4, 0.2, false, "Too small line width"},
        {{0.21, false}, 0.4, 0.4, 0.2, true, ""},
        {{2.0, false}, 0.4, 0.4, 0.2, true, ""},
        {{2.01, false}, 0.4, 0.4, 0.2, false, "Too large line width"},
        // 100 % of the small nozzle is thinner than the layer; of the large it fits.
        {{100, true}, 0.2, 0.8, 0.25, false, "Too small line width"},
        {{100, true}, 0.3, 0.8, 0.25, true, ""},
    };
    for (const Case& c : cases) {
        PrintObjectConfig config;
        config.line_width = c.width;
        // The marker text shows that a passing check leaves the caller's string alone instead of
        // clearing it.
        std::string error = "untouched";
        EXPECT_EQ(validate_line_width(c.min_nozzle, c.max_nozzle, config, "line_width",
                                      c.layer_height, error),
                  c.ok)
            << c.width.value;
        EXPECT_EQ(error, c.ok ? "untouched" : c.error) << c.width.value;
    }
}

TEST(ValidationChecks, FirstOptionAboveTheLimit) {
    Print print;
    print.default_object_config().layer_height.value = 0.3;
    print.default_object_config().brim_width.value = 5;
    const std::vector<std::string> keys = {"layer_height", "brim_width"};
    EXPECT_EQ(first_option_above(print, keys, 1), "brim_width");
    // Both values exceed 0.2, so the order of the keys decides. With limit 5 below, a brim of
    // exactly 5 does not count and the empty string means no match.
    EXPECT_EQ(first_option_above(print, keys, 0.2), "layer_height");
    EXPECT_EQ(first_option_above(print, keys, 5), "");
}

TEST(ValidationChecks, ProfilesAreComputedOncePerRun) {
    Model model;
    ModelObject* object = model.add_object();
    object->add_volume(TriangleMesh(test::box({0, 0, 0}, {10, 10, 5})));
    object->add_instance();
    Print print;
    PrintInstances instances{{nullptr, object->instances[0], {}}};
    auto* made = new PrintObject(&print, object, Transform3d::Identity(), instances);
    print.objects().push_back(made);
    print.config().nozzle_diameter.values = {0.4};
    print.config().initial_layer_print_height.value = 0.2;
    made->config().layer_height.value = 0.2;
    made->slicing_parameters() =
        ObjectSlicingParams::from_config(print.config(), made->config(), 5.0, {1});
    LayerHeightProfileCache cache(print);
    const HeightProfile& first = cache.profile(0);
    ASSERT_FALSE(first.empty());
    EXPECT_NEAR(first[first.size() - 2], 5.0, 1e-3);
    // Plants a marker in the cached profile: a second computation would lose the 42 or return
    // another address.
    const_cast<HeightProfile&>(first).push_back(42);
    EXPECT_EQ(cache.profile(0).back(), 42);
    EXPECT_EQ(&cache.profile(0), &first);
}

} // namespace
} // namespace Plyvex
