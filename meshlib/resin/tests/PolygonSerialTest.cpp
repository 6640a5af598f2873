/*
 * Pins down the byte layout of saved point lists and how loading treats existing data. A record is
 * a 32-bit list count, then for each list a 32-bit point count and three floats per point. Loading
 * is expected to replace the caller's lists on success and leave them untouched on failure, with a
 * count of 0 meaning "keep what is there".
 */
#include "facetweave/PolygonSerial.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Building byte by byte keeps the zeros, at which a string made from a plain C literal would end.
std::string polySerialBytes(std::initializer_list<int> bytes) {
    std::string out;
    for (int b : bytes) {
        out.push_back(static_cast<char>(b));
    }
    return out;
}

// Copies the float's bytes in the host's order, whereas the counts in the tests are spelled out
// low byte first.
std::string polySerialFloat(float f) {
    return std::string(reinterpret_cast<const char*>(&f), 4);
}

} // namespace

TEST(PolygonSerial, RecordBytes) {
    std::ostringstream empty;
    facetweave::savePolys(empty, {});
    EXPECT_EQ(empty.str(), polySerialBytes({0, 0, 0, 0}));
    std::ostringstream one;
    facetweave::savePolys(one, {{trimesh::vec3(1, 2, 3)}});
    EXPECT_EQ(one.str(), polySerialBytes({1, 0, 0, 0, 1, 0, 0, 0}) + polySerialFloat(1) +
                             polySerialFloat(2) + polySerialFloat(3));
}

TEST(PolygonSerial, LoadKeepsWhatTheRecordDoesNotReplace) {
    const std::vector<facetweave::PointList> five(5, {trimesh::vec3(9, 9, 9)});
    {
        std::istringstream in(polySerialBytes({0, 0, 0, 0}));
        std::vector<facetweave::PointList> lists = five;
        EXPECT_TRUE(facetweave::loadPolys(in, lists));
        EXPECT_EQ(lists, five) << "count 0 keeps the lists";
    }
    {
        // Two lists: the first record has count 0 (keeps list 0), the second
        // one point.
        std::istringstream in(polySerialBytes({2, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0}) +
                              polySerialFloat(1) + polySerialFloat(2) + polySerialFloat(3));
        std::vector<facetweave::PointList> lists = five;
        EXPECT_TRUE(facetweave::loadPolys(in, lists));
        // The list count of 2 cuts the five lists down to two, while the point count of 0 leaves
        // the content of list 0 alone.
        ASSERT_EQ(lists.size(), 2u);
        EXPECT_EQ(lists[0], five[0]);
        EXPECT_EQ(lists[1], facetweave::PointList{trimesh::vec3(1, 2, 3)});
    }
}

TEST(PolygonSerial, ShortAndHugeRecordsFailAndChangeNothing) {
    std::ostringstream full;
    facetweave::savePolys(
        full, {{trimesh::vec3(1, 2, 3), trimesh::vec3(4, 5, 6)}, {trimesh::vec3(7, 8, 9)}});
    const std::string bytes = full.str();
    const std::vector<facetweave::PointList> before(3, {trimesh::vec3(9, 9, 9)});
    // The full record has 48 bytes: 4 + (4 + 24) + (4 + 12). Each shorter length is tried, from no
    // count at all to a last float lacking one byte. Some cuts come after a complete first list,
    // so a loader that wrote into the caller's lists as it read would fail here.
    for (std::size_t cut = 0; cut < bytes.size(); ++cut) {
        std::istringstream in(bytes.substr(0, cut));
        std::vector<facetweave::PointList> lists = before;
        EXPECT_FALSE(facetweave::loadPolys(in, lists)) << "cut at " << cut;
        EXPECT_EQ(lists, before) << "cut at " << cut;
    }
    // 2^31 - 1 lists, and one list of 2^31 - 1 points, with nothing behind.
    for (const std::string& huge : {polySerialBytes({0xFF, 0xFF, 0xFF, 0x7F}),
                                    polySerialBytes({1, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0x7F})}) {
        // Counts must not be believed before the data is read: 2^31 - 1 points of 12 bytes would
        // take almost 26 GB.
        std::istringstream in(huge);
        std::vector<facetweave::PointList> lists = before;
        EXPECT_FALSE(facetweave::loadPolys(in, lists));
        EXPECT_EQ(lists, before);
    }
}

TEST(PolygonSerial, WrappersRefuseOtherVersions) {
    facetweave::PolygonsWrapper wrapper;
    wrapper.lists = {{trimesh::vec3(1, 2, 3)}};
    std::fstream none;
    // Version 1 is not the 0 that version() reports below; the refused load must leave the
    // wrapper's list in place.
    EXPECT_FALSE(wrapper.load(none, 1, nullptr));
    EXPECT_EQ(wrapper.lists.size(), 1u);
    facetweave::PolygonSerial serial;
    EXPECT_FALSE(serial.load(none, 1, nullptr));
    EXPECT_EQ(serial.version(), 0);
}
