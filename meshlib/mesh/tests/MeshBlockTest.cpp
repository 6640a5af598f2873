/*
 * Writes meshes and integer lists to string streams, checks the exact bytes or sizes, and reads
 * them back. A block is a marker, four counted arrays and six bounding box floats; the reader is
 * given targets that already hold data, which shows what it replaces and what it keeps. Damaged
 * copies of a good block must be refused.
 */
#include "facetweave/MeshBlock.h"
#include "TestMeshes.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <sstream>

using trimesh::TriMesh;
using trimesh::vec3;

namespace {
// Lays out each value as four bytes in the byte order of the machine.
std::string bytesOf(std::initializer_list<std::int32_t> values) {
    std::string out;
    for (std::int32_t v : values)
        out.append(reinterpret_cast<const char*>(&v), 4);
    return out;
}
} // namespace

TEST(MeshBlock, LayoutAndRoundTrip) {
    TriMesh empty;
    std::ostringstream e;
    facetweave::writeMeshBlock(e, empty);
    // Five 4-byte integers, the marker 1 and four zero counts, plus 24 bytes for the box: 44.
    EXPECT_EQ(e.str().size(), 44u);
    EXPECT_EQ(e.str().substr(0, 20), bytesOf({1, 0, 0, 0, 0}));

    TriMesh m = meshtest::tetrahedron();
    m.colors.assign(4, vec3(0.5f, 0.25f, 1));
    m.computeBoundingBox();
    std::stringstream s;
    facetweave::writeMeshBlock(s, m);
    // Vertices, faces and colours each take a 4-byte count and four 12-byte entries; the empty
    // array takes its count alone.
    EXPECT_EQ(s.str().size(), 4 + (4 + 48) + (4 + 48) + 4 + (4 + 48) + 24u);
    TriMesh back;
    back.colors = {vec3(9, 9, 9)};
    back.texfaces = {trimesh::ivec3(7, 7, 7)};
    ASSERT_TRUE(facetweave::readMeshBlock(s, back));
    EXPECT_EQ(back.vertices, m.vertices);
    EXPECT_EQ(back.faces, m.faces);
    EXPECT_EQ(back.colors, m.colors);
    EXPECT_EQ(back.texfaces.size(), 1u); // zero count keeps what was there
    EXPECT_TRUE(back.bbox.valid);
    EXPECT_EQ(back.bbox.max, vec3(1, 1, 1));
}

TEST(MeshBlock, CorruptOrTruncatedInputIsRefused) {
    TriMesh m = meshtest::tetrahedron();
    std::ostringstream out;
    facetweave::writeMeshBlock(out, m);
    const std::string good = out.str();

    std::string badFace = good;
    std::int32_t nine = 9;
    // Skips the marker, the vertex count, 48 bytes of vertices and the face count. Index 9 lies
    // beyond the four vertices.
    std::memcpy(&badFace[4 + 4 + 48 + 4], &nine, 4); // first index of face 0

    std::string hugeCount = good;
    std::int32_t huge = 0x7fffffff;
    // Offset 4 holds the vertex count, far more here than the bytes that follow can supply.
    std::memcpy(&hugeCount[4], &huge, 4);

    const std::string cases[] = {
        bytesOf({2}) + good.substr(4), // wrong marker
        "",                            // nothing at all
        good.substr(0, 30),            // ends inside the vertices
        good.substr(0, good.size() - 1),
        badFace,
        hugeCount,
    };
    for (const auto& bytes : cases) {
        TriMesh target = meshtest::unitCube();
        const TriMesh before = target;
        std::istringstream in(bytes);
        EXPECT_FALSE(facetweave::readMeshBlock(in, target));
        // A refused read must leave the target's vertices and faces as they were.
        EXPECT_EQ(target.vertices, before.vertices);
        EXPECT_EQ(target.faces, before.faces);
        EXPECT_FALSE(target.bbox.valid);
    }
}

TEST(MeshBlock, IntLists) {
    std::ostringstream out;
    facetweave::writeIntLists(out, {{1, 2}, {}, {7}});
    // The number of lists comes first, then each list as its length and values: 2, 1, 2, then 0,
    // then 1, 7.
    EXPECT_EQ(out.str(), bytesOf({3, 2, 1, 2, 0, 1, 7}));

    std::vector<std::vector<int>> lists = {{5}, {6, 6}, {8}, {9}};
    std::istringstream in(out.str());
    ASSERT_TRUE(facetweave::readIntLists(in, lists));
    // An empty list on file keeps the list that was there; extra lists go.
    EXPECT_EQ(lists, (std::vector<std::vector<int>>{{1, 2}, {6, 6}, {7}}));

    // Announces far more lists than follow and breaks off inside the first; the three lists read
    // before must still be there in number.
    std::istringstream cut(bytesOf({0x7fffffff, 2, 1}));
    EXPECT_FALSE(facetweave::readIntLists(cut, lists));
    EXPECT_EQ(lists.size(), 3u);
}
