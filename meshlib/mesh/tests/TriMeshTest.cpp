/*
 * Checks the basic types and TriMesh itself: matrix layout, box and quaternion arithmetic, what
 * copying and clearing keep, the bounds, and the log hooks. Bounds carry a valid flag that is set
 * once they are computed. Expected values are worked out by hand, except for the large box test,
 * which compares with a plain loop over the vertices.
 */
#include "trimesh/TriMesh.h"
#include "trimesh/Log.h"
#include "trimesh/Quaternion.h"
#include "trimesh/XForm.h"

#include <gtest/gtest.h>
#include <tbb/global_control.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

using trimesh::TriMesh;
using trimesh::vec3;

TEST(ExchangeTypes, XFormIsColumnMajorWithProjectiveDivide) {
    trimesh::xform t = trimesh::xform::trans(1, 2, 3);
    // Element (row, column) lies at row + 4 * column, so column 3 starts at index 12.
    EXPECT_EQ(t[12], 1);
    EXPECT_EQ(t[13], 2);
    EXPECT_EQ(t[14], 3);
    EXPECT_EQ(t(0, 3), 1); // row 0, column 3
    // A projective row entry scales the result by 1 / w.
    trimesh::xform p;
    p(3, 0) = 1; // value 3
    EXPECT_EQ(p[3], 1);
    vec3 q = p * vec3(1, 2, 4); // w = 1 + 1
    EXPECT_FLOAT_EQ(q[0], 0.5f);
    EXPECT_FLOAT_EQ(q[1], 1.0f);
    EXPECT_FLOAT_EQ(q[2], 2.0f);
    // The right factor acts first: (1, 1, 1) is scaled to (2, 2, 2) and then moved to (3, 2, 2).
    // The other order would give (4, 2, 2).
    vec3 moved = (trimesh::xform::trans(1, 0, 0) * trimesh::xform::scale(2, 2, 2)) * vec3(1, 1, 1);
    EXPECT_EQ(moved, vec3(3, 2, 2));
}

TEST(ExchangeTypes, BoxGrowsPerAxisAndQuaternionRotates) {
    trimesh::Box<3, float> box;
    EXPECT_FALSE(box.valid);
    // The first point sets both corners. The second then lowers only the minimum x and raises only
    // the maximum y.
    box += vec3(1, 1, 1);
    box += vec3(0, 2, 1);
    EXPECT_TRUE(box.valid);
    EXPECT_EQ(box.min, vec3(0, 1, 1));
    EXPECT_EQ(box.max, vec3(1, 2, 1));

    // The quaternion holds the cosine and sine of half the angle, and both are sqrt(0.5) at 45
    // degrees.
    float h = std::sqrt(0.5f);
    trimesh::quaternion q(h, 0, 0, h); // 90 degrees about z, scalar first
    vec3 r = q.rotate(vec3(1, 0, 0));
    EXPECT_NEAR(r[0], 0.0f, 1e-6f);
    EXPECT_NEAR(r[1], 1.0f, 1e-6f);
    EXPECT_NEAR(r[2], 0.0f, 1e-6f);
    // Not normalised first: a quaternion of length 2 scales by 4.
    vec3 s = trimesh::quaternion(2, 0, 0, 0).rotate(vec3(1, 0, 0));
    EXPECT_FLOAT_EQ(s[0], 4.0f);
}

TEST(TriMesh, DefaultCopyAndClear) {
    TriMesh m;
    EXPECT_EQ(m.gridcols, -1);
    EXPECT_EQ(m.gridrows, -1);
    EXPECT_FALSE(m.bbox.valid);
    EXPECT_FALSE(m.bsphere.valid);
    {
        trimesh::ScopedLogCapture log;
        // With no vertices there is nothing to bound: both calls stay silent and the box remains
        // invalid.
        m.computeBoundingBox();
        m.computeBoundingSphere();
        EXPECT_EQ(log.messages(), "");
        EXPECT_FALSE(m.bbox.valid);
    }

    m.vertices = {vec3(0, 0, 0), vec3(1, 0, 0), vec3(0, 1, 0)};
    m.faces = {TriMesh::Face(0, 1, 2)};
    m.normals.assign(3, vec3(0, 0, 1));
    m.materials.resize(1);
    m.mtlname = "m.mtl";
    m.texcoords = {trimesh::vec2(0, 0)};
    m.gridcols = 4;
    m.owned[0].reset(new unsigned char(7));
    m.computeBoundingBox();

    // A copy takes the geometry and the computed box, but not normals, materials, grid size or
    // owned memory.
    TriMesh copy(m);
    EXPECT_EQ(copy.vertices, m.vertices);
    EXPECT_EQ(copy.faces, m.faces);
    EXPECT_TRUE(copy.bbox.valid);
    EXPECT_EQ(copy.bbox.max, vec3(1, 1, 0));
    EXPECT_TRUE(copy.normals.empty());
    EXPECT_TRUE(copy.materials.empty());
    EXPECT_EQ(copy.gridcols, -1);
    // The byte still belongs to m alone, so it is not freed twice.
    EXPECT_EQ(copy.owned[0], nullptr);

    // Clearing empties the geometry and resets the grid and box, yet materials, the library name
    // and texture coordinates survive.
    m.clear();
    EXPECT_TRUE(m.vertices.empty());
    EXPECT_TRUE(m.normals.empty());
    EXPECT_EQ(m.gridcols, -1);
    EXPECT_FALSE(m.bbox.valid);
    EXPECT_EQ(m.materials.size(), 1u);
    EXPECT_EQ(m.mtlname, "m.mtl");
    EXPECT_EQ(m.texcoords.size(), 1u);
}

TEST(TriMesh, BoundingBoxHonoursMarksAndIsComputedOnce) {
    TriMesh m;
    m.vertices = {vec3(0, 0, 0), vec3(5, 5, 5), vec3(1, 2, 3)};
    // Marks are vertex indices. Only vertex 2 counts, so the box shrinks to that single point.
    m.vertexmarks = {2};
    trimesh::ScopedLogCapture log;
    m.computeBoundingBox();
    // The box is already valid, so this call does no work and the message appears only once in the
    // log.
    m.computeBoundingBox();
    EXPECT_EQ(m.bbox.min, vec3(1, 2, 3));
    EXPECT_EQ(m.bbox.max, vec3(1, 2, 3));
    EXPECT_EQ(log.messages(), "Computing bounding box... Done.\n  x = 1 .. 1, y = 2 .. 2, "
                              "z = 3 .. 3\n");
}

// The box of many vertices is built in runs on several threads; it must be
// the box one pass in order makes, bit for bit: which zero a face at 0 keeps,
// and coordinates that are not numbers (which that pass skips unless the first
// vertex has them).
TEST(TriMesh, BoundingBoxOfManyVerticesIsThatOfAPassInOrder) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        const char* what;
        // The odd vertex replaces every `stride`th vertex of [first, last).
        size_t first;
        size_t last;
        size_t stride;
        vec3 odd;
    };
    // In the last case z = 5000 lies far above the usual maximum of 312, so it must reach the box
    // although x and y of the same vertices are not numbers.
    const Case cases[] = {
        {"plain", 0, 0, 1, vec3(0, 0, 0)},
        {"negative zeros after positive ones", 3, 100000, 7001, vec3(-0.f, -0.f, -0.f)},
        {"not a number in the first vertex", 0, 1, 1, vec3(nan, 1, -0.f)},
        {"not a number here and there", 5, 100000, 997, vec3(2, nan, nan)},
        {"a long run that is not a number", 20000, 90000, 1, vec3(nan, nan, 5000)},
    };
    // Allows up to eight threads while this object lives.
    tbb::global_control threads(tbb::global_control::max_allowed_parallelism, 8);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TriMesh m;
        // Here x runs from -200 to 299.5, while y and z start at 0. Many vertices share that
        // minimum, so the sign of the zero that is kept depends on the order of the pass.
        for (size_t i = 0; i < 100000; ++i)
            m.vertices.push_back(vec3(float(i % 1000) * 0.5f, float(i % 777), float(i % 313)) -
                                 vec3(200, 0, 0));
        for (size_t i = c.first; i < c.last; i += c.stride)
            m.vertices[i] = c.odd;
        // The reference: one box grown by each vertex in turn.
        trimesh::Box<3, float> plain;
        for (const vec3& p : m.vertices)
            plain += p;
        m.computeBoundingBox();
        ASSERT_TRUE(m.bbox.valid);
        // Compares bytes because == treats 0 and -0 as equal and a NaN as unequal to itself.
        EXPECT_EQ(std::memcmp(&m.bbox.min, &plain.min, sizeof plain.min), 0);
        EXPECT_EQ(std::memcmp(&m.bbox.max, &plain.max, sizeof plain.max), 0);
    }
}

TEST(TriMesh, LogHooksAndVerbosity) {
    trimesh::ScopedLogCapture log;
    trimesh::logMessage("a %d ", 1);
    trimesh::logError("b %s", "x");
    // Level 0 silences messages but not errors, so "hidden" is missing below while "!" is added to
    // the error text. The old level is put back for later tests.
    int previous = trimesh::setVerbose(0);
    trimesh::logMessage("hidden");
    trimesh::logError("!");
    trimesh::setVerbose(previous);
    EXPECT_EQ(log.messages(), "a 1 ");
    EXPECT_EQ(log.errors(), "b x!");
}

namespace {
// Small deterministic generator for test clouds.
std::uint64_t splitmix(std::uint64_t& s) {
    std::uint64_t z = (s += 0x9e3779b97f4a7c15ull);
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
    return z ^ (z >> 31);
}
float unit(std::uint64_t& s) {
    // The shift keeps 24 bits, which a float holds exactly, so the result lies in [0, 1) and
    // cannot round up to 1.
    return float(splitmix(s) >> 40) / float(1 << 24);
}
} // namespace

TEST(TriMesh, BoundingSphereIsSmallestEnclosing) {
    struct Case {
        std::vector<vec3> points;
        vec3 center;
        float r;
    };
    // Gives the tetrahedron's corners (±a, ±a, ±a) a distance of 1 from the origin.
    float a = 1.0f / std::sqrt(3.0f);
    const Case cases[] = {
        {{vec3(1, 2, 3)}, vec3(1, 2, 3), 0.0f},
        {{vec3(0, 0, 0), vec3(2, 0, 0)}, vec3(1, 0, 0), 1.0f},
        // Regular tetrahedron: its circumsphere.
        {{vec3(a, a, a), vec3(a, -a, -a), vec3(-a, a, -a), vec3(-a, -a, a)}, vec3(0, 0, 0), 1.0f},
        // Inner points do not matter.
        {{vec3(0, 0, 0), vec3(0.1f, 0.2f, 0), vec3(-0.3f, 0, 0.1f), vec3(4, 0, 0), vec3(-4, 0, 0)},
         vec3(0, 0, 0),
         4.0f},
    };
    for (const auto& c : cases) {
        TriMesh m;
        m.vertices = c.points;
        m.computeBoundingSphere();
        ASSERT_TRUE(m.bsphere.valid);
        EXPECT_NEAR(m.bsphere.r, c.r, 1e-5f);
        for (int i = 0; i < 3; ++i)
            EXPECT_NEAR(m.bsphere.center[i], c.center[i], 1e-5f);
    }

    // A cloud inside the unit ball with two antipodal points on it: the
    // sphere is the unit sphere and holds every point.
    TriMesh cloud;
    std::uint64_t seed = 42;
    for (int i = 0; i < 2000; ++i) {
        vec3 p(unit(seed) * 2 - 1, unit(seed) * 2 - 1, unit(seed) * 2 - 1);
        // Keeps points within about 0.949 of the origin, so none of them can decide the sphere.
        if (trimesh::len2(p) < 0.9f)
            cloud.vertices.push_back(p);
    }
    // These two points are 2 apart, so no enclosing sphere can have a radius below 1, and the unit
    // sphere already holds everything.
    cloud.vertices.push_back(vec3(0.6f, 0.8f, 0));
    cloud.vertices.push_back(vec3(-0.6f, -0.8f, 0));
    cloud.computeBoundingSphere();
    EXPECT_NEAR(cloud.bsphere.r, 1.0f, 1e-4f);
    // The small relative margin allows for float rounding at points on the surface.
    for (const auto& p : cloud.vertices)
        EXPECT_LE(trimesh::dist(p, cloud.bsphere.center), cloud.bsphere.r * (1 + 1e-5f));
}
