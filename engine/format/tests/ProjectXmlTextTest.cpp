/*
 * Pins down how the text helpers for project XML read and write attributes, units, vectors,
 * transforms, identifiers and face properties. Most checks pass literal text and compare the
 * result, with emphasis on the fallback that malformed text yields, since these helpers return a
 * default where a caller might expect an error.
 */
#include "engine/format/ProjectXmlText.hpp"

#include <gtest/gtest.h>

#include <limits>
#include <sstream>

namespace Plyvex {
namespace {

// The array alternates names and values, as Expat passes them. Numbers beyond 32 bits clamp to the
// nearest limit, so 99999999999 reads as 2147483647.
TEST(ProjectXmlText, AttributeLookups) {
    const char* attributes[] = {"id", "42",    "big",  "99999999999", "neg", "-99999999999",
                                "x",  "2.5mm", "y",    " 1",          "w",   "abc",
                                "id", "7",     nullptr};
    const int count = 14;
    EXPECT_EQ(xml_attribute_int(attributes, count, "id"), 42); // the first of a repeated name
    EXPECT_EQ(xml_attribute_int(attributes, count, "big"), std::numeric_limits<int32_t>::max());
    EXPECT_EQ(xml_attribute_int(attributes, count, "neg"), std::numeric_limits<int32_t>::min());
    EXPECT_EQ(xml_attribute_int(attributes, count, "missing"), 0);
    EXPECT_EQ(xml_attribute_int(attributes, 13, "id"), 0); // odd count: no attributes
    EXPECT_EQ(xml_attribute_int(attributes, -1, "w"), 0);
    // Text after the number is ignored, so "2.5mm" gives 2.5, but a leading space makes the whole
    // value read as 0.
    EXPECT_EQ(xml_attribute_float(attributes, count, "x"), 2.5f);
    EXPECT_EQ(xml_attribute_float(attributes, count, "y"), 0.f);
    EXPECT_EQ(xml_attribute_float(attributes, count, "w"), 0.f);
    EXPECT_EQ(xml_attribute_text(attributes, count, "x"), "2.5mm");
    EXPECT_EQ(xml_attribute_text(nullptr, count, "x"), "");
}

// Unit names are case-sensitive, and an unknown or empty one means a scale of 1, that is,
// millimetres.
TEST(ProjectXmlText, UnitsAndThreeNumberTexts) {
    EXPECT_EQ(unit_scale_to_mm("inch"), 25.4f);
    EXPECT_EQ(unit_scale_to_mm("Inch"), 1.f);
    EXPECT_EQ(unit_scale_to_mm("micron"), 0.001f);
    EXPECT_EQ(unit_scale_to_mm("foot"), 304.8f);
    EXPECT_EQ(unit_scale_to_mm(""), 1.f);
    struct Case {
        const char* text;
        Vec3d expected;
    };
    // A double space between numbers is accepted, while a leading or trailing space, or a count
    // other than three, gives the zero vector.
    const Case cases[] = {
        {"1 2.5 -3", Vec3d(1, 2.5, -3)}, {"1  2 3", Vec3d(1, 2, 3)}, {"1 2", Vec3d::Zero()},
        {"1 2 3 4", Vec3d::Zero()},      {" 1 2 3", Vec3d::Zero()},  {"", Vec3d::Zero()},
        {"1 2 3 ", Vec3d::Zero()},
    };
    for (const Case& c : cases)
        EXPECT_EQ(parse_vec3_text(c.text), c.expected) << '"' << c.text << '"';
}

// Number k, counted from 0, goes to row k % 3 and column k / 3. The last one, 12 at k = 11, lands
// in row 2, column 3, the z part of the translation. The bottom row is not in the text.
TEST(ProjectXmlText, TransformsTakeTwelveNumbersColumnByColumn) {
    const Transform3d t = transform3d_from_3mf_attribute("1 2 3 4 5 6 7 8 9 10 11 12");
    EXPECT_EQ(t.matrix()(1, 0), 2.);
    EXPECT_EQ(t.matrix()(0, 1), 4.);
    EXPECT_EQ(t.matrix()(2, 3), 12.);
    EXPECT_EQ(t.matrix()(3, 3), 1.);
    EXPECT_TRUE(transform3d_from_3mf_attribute("1 2 3 4 5 6 7 8 9 10 11")
                    .isApprox(Transform3d::Identity()));
    // Spacing is stricter here than for three-number texts: one double space turns the whole
    // transform into the identity.
    EXPECT_TRUE(transform3d_from_3mf_attribute("1 2 3 4 5 6 7 8 9 10 11  12")
                    .isApprox(Transform3d::Identity()));
    std::ostringstream out;
    write_3mf_transform(out, Transform3d::Identity());
    EXPECT_EQ(out.str(), "1 0 0 0 1 0 0 0 1 0 0 0");
    std::ostringstream back;
    write_3mf_transform(back, t);
    EXPECT_EQ(back.str(), "1 2 3 4 5 6 7 8 9 10 11 12");
}

// Negative numbers print as their 32-bit two's complement. Face types 0 and 4 write nothing, and a
// zero second value is left out.
TEST(ProjectXmlText, UuidDigitsAndFaceProperties) {
    EXPECT_EQ(hex8(3), "00000003");
    EXPECT_EQ(hex8(7 * 65536 + 1), "00070001");
    EXPECT_EQ(hex8(-1), "ffffffff");
    EXPECT_EQ(face_property_text({2, 0.}), "2");
    EXPECT_EQ(face_property_text({2, 0.5}), "2 0.500000");
    EXPECT_EQ(face_property_text({0, 0.5}), "");
    EXPECT_EQ(face_property_text({4, 1.}), "");
    EXPECT_EQ(face_property_from_text("2 0.500000"), (FaceAttribute{2, 0.5}));
    EXPECT_EQ(face_property_from_text("3"), (FaceAttribute{3, 0.}));
    // An out-of-range type discards the whole text, while a trailing space after a valid type is
    // harmless.
    EXPECT_EQ(face_property_from_text("9 1.5"), (FaceAttribute{}));
    EXPECT_EQ(face_property_from_text(""), (FaceAttribute{}));
    EXPECT_EQ(face_property_from_text("1 "), (FaceAttribute{1, 0.}));
}

} // namespace
} // namespace Plyvex
