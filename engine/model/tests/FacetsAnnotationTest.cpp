/*
 * Checks how paint on mesh facets survives as hex strings, as bits and as saved data. A string
 * given to triangle_from_hex lands in one bit stream shared by the facets, with a list of facet
 * and start bit pairs beside it; triangle_to_hex reads it back. Id and timestamp stand apart from
 * the painted data: equals looks at the data, while assign goes by the timestamp.
 */
#include "engine/model/FacetsAnnotation.hpp"
#include "engine/utils/Exception.hpp"

#include <gtest/gtest.h>

namespace Plyvex {
namespace {

TEST(FacetsAnnotation, StringsRoundTrip) {
    FacetsAnnotation annotation;
    EXPECT_EQ(annotation.triangle_to_hex(0), "");
    // The last digit is the root, and its low two bits give the number of split sides: "849" has
    // root 9 (binary 1001), one split side, so two children, 4 and 8. "4a" comes back as "40": the
    // lowercase digit is stored as 0.
    const struct {
        int facet;
        const char* in;
        const char* out;
    } cases[] = {
        {1, "48043", "48043"}, {2, "849", "849"}, {3, "0C", "0C"}, {4, "DC", "DC"},
        {5, "EC", "EC"},       {6, "4a", "40"},   {7, "8", "8"},   {9, "4448046", "4448046"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.in);
        EXPECT_TRUE(annotation.triangle_from_hex(c.facet, c.in));
    }
    for (const auto& c : cases)
        EXPECT_EQ(annotation.triangle_to_hex(c.facet), c.out) << c.in;
    // Facet 8 lies between painted facets and 100 past the last one; both read as an empty string.
    EXPECT_EQ(annotation.triangle_to_hex(8), "");
    EXPECT_EQ(annotation.triangle_to_hex(100), "");
    // "48043": the root nibble "3" comes first in the stream, bit 0 first.
    EXPECT_EQ(annotation.data().bits.nibble(0), 3);
    EXPECT_EQ(annotation.data().bits.nibble(4), 4);
    EXPECT_TRUE(annotation.data().bits.bit(0));
    EXPECT_FALSE(annotation.data().bits.bit(2));
}

TEST(FacetsAnnotation, MalformedStringsAreRejectedAndTheRestKept) {
    FacetsAnnotation annotation;
    const struct {
        int facet;
        const char* digits;
    } rejected[] = {
        {1, "D"},     // special side 3
        {2, "00007"}, // split in four with special side 1
        {3, "0003"},  // ends before its fourth child
        {4, "C"},     // escape without its state
        {-1, "4"},    // negative facet
        {6, ""},
    };
    EXPECT_TRUE(annotation.triangle_from_hex(0, "4"));
    for (const auto& r : rejected)
        EXPECT_FALSE(annotation.triangle_from_hex(r.facet, r.digits)) << r.digits;
    EXPECT_TRUE(annotation.triangle_from_hex(7, "849"));
    EXPECT_EQ(annotation.data().triangles.size(), 2u);
    // The four accepted digits, "4" and "849", take 4 bits each and make 16: a rejected string
    // leaves neither bits nor a facet entry behind.
    EXPECT_EQ(annotation.data().bits.size(), 16u);
    EXPECT_EQ(annotation.triangle_to_hex(0), "4");
    EXPECT_EQ(annotation.triangle_to_hex(3), "");
    EXPECT_EQ(annotation.triangle_to_hex(7), "849");
}

TEST(FacetsAnnotation, IdentityEqualityAndAssign) {
    FacetsAnnotation a;
    FacetsAnnotation b;
    EXPECT_NE(a.id(), b.id());
    EXPECT_EQ(a.timestamp(), 1u);
    for (FacetsAnnotation* x : {&a, &b}) {
        x->triangle_from_hex(0, "4");
        x->triangle_from_hex(3, "849");
    }
    EXPECT_TRUE(a.equals(b));
    // Holds the same bits as a, but on facet 1 instead of 0, so equality has to compare the facet
    // list too.
    FacetsAnnotation elsewhere;
    elsewhere.triangle_from_hex(1, "4");
    elsewhere.triangle_from_hex(3, "849");
    EXPECT_FALSE(a.equals(elsewhere));

    const FacetsAnnotation copy = a;
    EXPECT_EQ(copy.id(), a.id());
    EXPECT_EQ(copy.timestamp(), a.timestamp());

    const uint64_t before = a.timestamp();
    a.reset();
    EXPECT_GT(a.timestamp(), before);
    EXPECT_TRUE(a.equals(FacetsAnnotation()));

    // Equal timestamps mean equal data: nothing is copied.
    FacetsAnnotation target = copy;
    target.reset();
    FacetsAnnotation source = target;
    // Painting does not move the timestamp, so source still matches target here; only after the
    // reset below does assign copy.
    source.triangle_from_hex(2, "8");
    target.assign(source);
    EXPECT_TRUE(target.empty());
    source.reset();
    source.triangle_from_hex(2, "8");
    target.assign(source);
    EXPECT_EQ(target.triangle_to_hex(2), "8");
    EXPECT_EQ(target.timestamp(), source.timestamp());
    EXPECT_EQ(target.id(), copy.id());
}

// A selector's saved state whose facet ranges leave the bit stream is refused: every reader
// would read past it.
TEST(FacetsAnnotation, SetDataRefusesRangesOutsideTheStream) {
    FacetsAnnotation source;
    source.triangle_from_hex(0, "849");
    source.triangle_from_hex(5, "4");
    // Two ranges in 16 bits: facet 0 starts at bit 0 with three digits, facet 5 at bit 12 with
    // one.
    const PaintData good = source.data();
    const struct {
        const char* name;
        std::vector<std::pair<int32_t, int32_t>> triangles;
    } bad[] = {
        {"second start past the stream", {{0, 0}, {5, 1000}}},
        {"first start past the stream", {{0, 1000}}},
        {"negative start", {{0, -4}, {5, 12}}},
        {"starts going back", {{0, 12}, {5, 0}}},
        {"facets out of order", {{5, 0}, {0, 12}}},
        {"negative facet", {{-1, 0}}},
    };
    for (const auto& c : bad) {
        FacetsAnnotation annotation = source;
        PaintData data = good;
        data.triangles = c.triangles;
        EXPECT_THROW(annotation.set_data(data), InvalidArgument) << c.name;
        // A refused set_data must leave the earlier data whole.
        EXPECT_TRUE(annotation.equals(source)) << c.name;
    }
    FacetsAnnotation copy;
    copy.set_data(good);
    EXPECT_EQ(copy.triangle_to_hex(0), "849");
    EXPECT_EQ(copy.triangle_to_hex(5), "4");
}

} // namespace
} // namespace Plyvex
