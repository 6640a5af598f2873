// The registry of baseline kinds: registration, creation, runs by mode.

#include "baseline/BaselineRegistry.hpp"
#include "baseline/BaselineTarnInput.hpp"

#include <gtest/gtest.h>

namespace {

// A kind that counts its road calls.
class CountingBaseline final : public kvbaseline::Baseline {
public:
    using Baseline::Baseline;
    // The count is raised before it is tested, so the first call already gives 1 > 0 and the road
    // passes.
    bool generate() override { return ++generated > 0; }
    // Raised first and then tested, the count is 1 or more and never below 0, so this road fails
    // where the other two pass. That lets the test see whether run hands on the road's own result.
    bool compare() override { return ++compared < 0; }
    bool update() override { return ++updated > 0; }
    int generated = 0, compared = 0, updated = 0;
};

TEST(BaselineRegistry, BothKindsAreRegisteredWhileTheLibraryIsLoaded) {
    auto& registry = kvbaseline::BaselineRegistry::instance();
    kvbaseline::Baseline* input = registry.create("tarn_input");
    // A null pointer stays null through dynamic_cast, so this covers both a failed creation and a
    // wrong kind, before name() is called through the pointer.
    ASSERT_NE(dynamic_cast<kvbaseline::BaselineTarnInput*>(input), nullptr);
    EXPECT_EQ(input->name(), "tarn_input");
    kvbaseline::Baseline* output = registry.create("tarn_output");
    ASSERT_NE(output, nullptr);
    // The output kind records nothing: every road passes without a file.
    EXPECT_TRUE(output->generate());
    EXPECT_TRUE(output->compare());
    EXPECT_TRUE(output->update());
    // The start of two registered names is not itself a name: lookup takes whole names.
    EXPECT_EQ(registry.create("tarn"), nullptr);
    registry.destroy(input);
    registry.destroy(output);
}

TEST(BaselineRegistry, RefusesNullEmptyAndRepeatedNamesAndDestroysOnlyWhatItOwns) {
    auto& registry = kvbaseline::BaselineRegistry::instance();
    // The helper is a local whose address goes to the registry, so its name is unregistered before
    // the test ends.
    kvbaseline::BaselineFactoryHelper<CountingBaseline, 0> counting("registry_test_counting");
    kvbaseline::BaselineFactoryHelper<CountingBaseline, 0> unnamed("");
    kvbaseline::BaselineFactoryHelper<kvbaseline::BaselineTarnOutput, 0> clash("tarn_input");
    EXPECT_FALSE(registry.register_factory(nullptr));
    EXPECT_FALSE(registry.register_factory(&unnamed));
    EXPECT_FALSE(registry.register_factory(&clash));
    ASSERT_TRUE(registry.register_factory(&counting));
    EXPECT_FALSE(registry.register_factory(&counting));
    // The first "tarn_input" stays in force.
    kvbaseline::Baseline* input = registry.create("tarn_input");
    EXPECT_NE(dynamic_cast<kvbaseline::BaselineTarnInput*>(input), nullptr);
    registry.destroy(input);

    auto* baseline = static_cast<CountingBaseline*>(registry.create("registry_test_counting"));
    ASSERT_TRUE(counting.owns(baseline));
    // The registry is one shared instance, so the mode found here is put back once the runs are
    // done.
    const int32_t previous_mode = registry.mode();
    for (const int32_t mode : {0, 4, -1})
        EXPECT_TRUE(registry.set_mode(mode).run(baseline)) << mode;
    // Modes outside 1 to 3 report success without calling a road, so all three counts are still
    // zero.
    EXPECT_EQ(baseline->generated + baseline->compared + baseline->updated, 0);
    EXPECT_TRUE(registry.set_mode(1).run(baseline));
    EXPECT_FALSE(registry.set_mode(2).run(baseline));
    EXPECT_TRUE(registry.set_mode(3).run(baseline));
    // One decimal digit per road: one call each gives 100 + 10 + 1 = 111, while a second compare
    // would give 121.
    EXPECT_EQ(baseline->generated * 100 + baseline->compared * 10 + baseline->updated, 111);
    EXPECT_FALSE(registry.run(nullptr));
    registry.set_mode(previous_mode);

    CountingBaseline stranger("stranger");
    registry.destroy(&stranger); // owned by nobody: left alone
    registry.destroy(nullptr);
    registry.destroy(baseline);
    EXPECT_FALSE(counting.owns(baseline));
    registry.unregister_factory("registry_test_counting");
    EXPECT_EQ(registry.create("registry_test_counting"), nullptr);
}

} // namespace
