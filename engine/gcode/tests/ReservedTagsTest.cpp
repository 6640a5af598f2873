/*
 * Checks the comment tags that GCodeProcessor reserves, in both dialects, and its scan for them in
 * custom G-code. The static flag vendor_dialect decides which texts tag_text gives and which tags
 * find_reserved_tags recognises, so the tests set it before calling either. The fixture puts it
 * back, since the flag outlives a test.
 */
#include "engine/gcode/GCodeProcessor.hpp"

#include <gtest/gtest.h>

namespace Plyvex {
namespace {

// Restores the process-wide dialect after each test.
class ReservedTags : public testing::Test {
protected:
    void TearDown() override { GCodeProcessor::vendor_dialect = saved_; }

private:
    // Read while the fixture is constructed, before the test body can change the flag.
    bool saved_ = GCodeProcessor::vendor_dialect;
};

TEST_F(ReservedTags, DialectsDifferOnlyInTheStructureTags) {
    GCodeProcessor::vendor_dialect = true;
    EXPECT_EQ(GCodeProcessor::tag_text(ReservedTag::Role), " FEATURE: ");
    EXPECT_EQ(GCodeProcessor::tag_text(ReservedTag::LayerChange), " CHANGE_LAYER");
    EXPECT_EQ(GCodeProcessor::tag_text(ReservedTag::Pause), " PAUSE_PRINTING");
    std::vector<std::string_view> spaced;
    for (size_t i = 0; i < reserved_tag_count; ++i)
        spaced.push_back(GCodeProcessor::tag_text(ReservedTag(i)));

    GCodeProcessor::vendor_dialect = false;
    EXPECT_EQ(GCodeProcessor::tag_text(ReservedTag::Role), "TYPE:");
    EXPECT_EQ(GCodeProcessor::tag_text(ReservedTag::Height), "HEIGHT:");
    EXPECT_EQ(GCodeProcessor::tag_text(ReservedTag::LayerChange), "LAYER_CHANGE");
    EXPECT_EQ(GCodeProcessor::tag_text(ReservedTag::Pause), "PAUSE_PRINT");
    // From FirstLinePlaceholder on the texts must match in both dialects; a tag that differs has
    // to stand before it in the enum.
    for (size_t i = size_t(ReservedTag::FirstLinePlaceholder); i < reserved_tag_count; ++i)
        EXPECT_EQ(GCodeProcessor::tag_text(ReservedTag(i)), spaced[i]);
    EXPECT_EQ(GCodeProcessor::tag_text(ReservedTag::ManualToolChange), " MANUAL_TOOL_CHANGE ");
    EXPECT_THROW(GCodeProcessor::tag_text(ReservedTag(reserved_tag_count)), std::exception);
}

TEST_F(ReservedTags, ScanOfCustomGCode) {
    const std::string gcode = "G1 X1\n;TYPE:Support\n;W\n; FEATURE: Outer wall\n"
                              ";LAYER_CHANGE\n;WIPE_END\n;WIDTH:0.4\n";
    struct Case {
        bool spaced;
        unsigned max_count;
        std::vector<std::string> found;
    };
    // The limit is checked after a tag is stored, so 0 still yields one. ";W" is only the
    // beginning of a tag and is passed over.
    const Case cases[] = {
        {false, 5, {"TYPE:Support", "LAYER_CHANGE", "WIPE_END", "WIDTH:0.4"}},
        {false, 2, {"TYPE:Support", "LAYER_CHANGE"}},
        {false, 0, {"TYPE:Support"}},
        {true, 5, {" FEATURE: Outer wall"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.spaced << " " << c.max_count);
        GCodeProcessor::vendor_dialect = c.spaced;
        std::vector<std::string> found;
        EXPECT_TRUE(GCodeProcessor::find_reserved_tags(gcode, c.max_count, found));
        EXPECT_EQ(found, c.found);
    }
    // Entries already there are kept and count towards the limit.
    GCodeProcessor::vendor_dialect = false;
    // With one entry present and a limit of 2, a single new tag fills the list and LAYER_CHANGE is
    // not reached.
    std::vector<std::string> kept = {"earlier"};
    EXPECT_TRUE(GCodeProcessor::find_reserved_tags(gcode, 2, kept));
    EXPECT_EQ(kept, (std::vector<std::string>{"earlier", "TYPE:Support"}));

    GCodeProcessor::vendor_dialect = true;
    std::vector<std::string> found;
    // "TYPE:" belongs to the other dialect, and the FEATURE comment follows a command instead of
    // opening its line.
    EXPECT_FALSE(GCodeProcessor::find_reserved_tags(";T\n;TYPE:x\nG1 ; FEATURE: y\n", 5, found));
    EXPECT_TRUE(found.empty());
}

} // namespace
} // namespace Plyvex
