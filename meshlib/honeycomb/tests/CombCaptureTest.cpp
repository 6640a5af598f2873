/*
 * Pins the byte layout of the capture that honeyCombGenerate writes when captureFile is set, and
 * the way honeyGenerateFromFile reads it back. One test compares a one-triangle capture byte for
 * byte, and another replays a cube and expects the same shell. Others use an unwritable path or
 * feed in truncated, altered or missing files, and check the results and log lines. cubeCapture
 * supplies valid bytes that putInt damages at offsets derived from the layout, so a layout change
 * must reach the golden test, kVertexCount and the damage table together.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "facetweave/HoneyComb.h"
#include "meshlib/honeycomb/tests/CombFixtures.h"
#include "testing/CapturedLog.hpp"
#include "testing/FileBytes.hpp"
#include "testing/ScratchDir.hpp"

using facetweave::CombParam;
using facetweave::ErrorCode;
using facetweave::honeyCombGenerate;
using facetweave::honeyGenerateFromFile;

namespace {

using testing_support::file_bytes;

// The temporary stream closes at the end of the statement, so the bytes are flushed before a test
// reads the file. Old contents are replaced, which lets one path serve many damaged versions.
void writeAll(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

// Appends the value's bytes as they lie in memory, so the type decides the width. That is why
// integer fields name their type explicitly instead of leaving it to the literal.
template <class T>
void put(std::string& out, T v) {
    out.append(reinterpret_cast<const char*>(&v), sizeof v);
}

// Overwrites four bytes and never grows the string, so at + 4 must not exceed its size.
void putInt(std::string& bytes, std::size_t at, std::int32_t v) {
    std::memcpy(bytes.data() + at, &v, sizeof v);
}

// Offsets in a capture: the fixed fields take 37 bytes, then the mesh block's
// marker, its vertex count and the vertices, the face count and the faces.
constexpr std::size_t kVertexCount = 41;

// The cube has 8 vertices and 12 faces, which the damage offsets count on. No face groups are set,
// so the last four bytes are the group count, 0.
std::string cubeCapture(const testing_support::ScratchDir& scratch) {
    const trimesh::TriMesh cube = facetweave::honeycomb_test::box(40.0f, 40.0f, 40.0f);
    CombParam param;
    param.captureFile = scratch.path("cube.cap");
    ErrorCode code = facetweave::NoError;
    honeyCombGenerate(&cube, code, param, nullptr);
    return file_bytes(param.captureFile);
}

TEST(HoneyCombCapture, GoldenBytes) {
    testing_support::ScratchDir scratch;
    trimesh::TriMesh m;
    m.vertices = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
    m.faces = {{0, 1, 2}};
    m.computeBoundingBox();
    CombParam param;
    param.holeEnabled = false;
    param.selectionMode = 1;
    // One group holding face 0 and one empty group, so the file must end in 2, 1, 0, 0: group
    // count, first size, its face, second size.
    param.faceGroups = {{0}, {}};
    param.captureFile = scratch.path("one.cap");
    // The capture keeps the caller's incoming code, not the call's result.
    ErrorCode code = facetweave::NoCells;
    honeyCombGenerate(&m, code, param, nullptr);

    std::string expected;
    // The fixed fields add up to 4 + 12 + 1 + 12 + 4 + 4 = 37 bytes, with no padding after the
    // single flag byte.
    put<std::int32_t>(expected, 0);
    for (float v : {2.0f, 6.0f, 2.0f}) {
        put(expected, v);
    }
    put<std::uint8_t>(expected, 0);
    for (float v : {1.0f, 2.5f, 1.0f}) {
        put(expected, v);
    }
    put<std::int32_t>(expected, 1); // mode
    put<std::int32_t>(expected, 3); // incoming code
    put<std::int32_t>(expected, 1); // mesh block marker
    put<std::int32_t>(expected, 3);
    for (float v : {0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f}) {
        put(expected, v);
    }
    put<std::int32_t>(expected, 1);
    for (std::int32_t v : {0, 1, 2}) {
        put(expected, v);
    }
    put<std::int32_t>(expected, 0); // texture-coordinate faces
    put<std::int32_t>(expected, 0); // colours
    // The bounding box, lowest corner first: (0, 0, 0) and (1, 1, 0).
    for (float v : {0.0f, 0.0f, 0.0f, 1.0f, 1.0f, 0.0f}) {
        put(expected, v);
    }
    put<std::int32_t>(expected, 2);
    put<std::int32_t>(expected, 1);
    put<std::int32_t>(expected, 0);
    put<std::int32_t>(expected, 0);
    EXPECT_EQ(file_bytes(param.captureFile), expected);
}

TEST(HoneyCombCapture, ReplayGivesSameShellAndWritesNoCapture) {
    testing_support::ScratchDir scratch;
    const trimesh::TriMesh cube = facetweave::honeycomb_test::box(40.0f, 40.0f, 40.0f);
    CombParam param;
    param.captureFile = scratch.path("cube.cap");
    ErrorCode code = facetweave::NoError;
    const auto first = honeyCombGenerate(&cube, code, param, nullptr);
    ASSERT_TRUE(first);
    // Read before the replay, so that a rewrite during it would show in the later comparison.
    const std::string captured = file_bytes(param.captureFile);

    const auto replay = honeyGenerateFromFile(param.captureFile, nullptr);
    ASSERT_TRUE(replay);
    EXPECT_EQ(replay->vertices, first->vertices);
    EXPECT_EQ(replay->faces, first->faces);
    EXPECT_EQ(replay->bbox.min, first->bbox.min);
    EXPECT_EQ(replay->bbox.max, first->bbox.max);
    EXPECT_EQ(file_bytes(param.captureFile), captured);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(scratch.dir()),
                            std::filesystem::directory_iterator()),
              1);
}

TEST(HoneyCombCapture, UnwritableCaptureIsLoggedAndGenerationGoesOn) {
    const trimesh::TriMesh cube = facetweave::honeycomb_test::box(40.0f, 40.0f, 40.0f);
    CombParam param;
    param.captureFile = "/nonexistent-folder/x.cap";
    ErrorCode code = facetweave::NoError;
    testing_support::start_log_capture();
    EXPECT_TRUE(honeyCombGenerate(&cube, code, param, nullptr));
    EXPECT_NE(
        testing_support::take_log_capture().find("kvndSave error. [/nonexistent-folder/x.cap]"),
        std::string::npos);
    // The failed capture shows up in the log alone and leaves the error code untouched.
    EXPECT_EQ(code, facetweave::NoError);
}

TEST(HoneyCombCapture, HostileCapturesGiveEmptyResults) {
    testing_support::ScratchDir scratch;
    const std::string good = cubeCapture(scratch);
    // A shorter capture would make putInt write past the end at the offsets below.
    ASSERT_GT(good.size(), kVertexCount + 4);
    const std::string path = scratch.path("hostile.cap");
    testing_support::start_log_capture(); // a load error line per file

    // Tries every proper prefix, starting with an empty file. The full length is left out because
    // that capture is valid.
    for (std::size_t n = 0; n < good.size(); ++n) {
        writeAll(path, good.substr(0, n));
        EXPECT_FALSE(honeyGenerateFromFile(path, nullptr)) << "truncated to " << n;
    }
    struct Damage {
        const char* name;
        std::size_t at;
        std::int32_t value;
    };
    // Vertices start at 41 + 4 = 45 and take 8 * 12 = 96 bytes, so the face count sits at 141 and
    // the first face index at 145. Index 8 is the first one out of range for vertices 0 to 7. The
    // hexagon size is a float, so its bad values are given as bit patterns.
    const Damage damages[] = {
        {"version 1", 0, 1},
        {"2^31 - 1 vertices", kVertexCount, 0x7fffffff},
        {"2^31 - 1 faces", kVertexCount + 4 + 8 * 12, 0x7fffffff},
        {"face naming vertex 8", kVertexCount + 4 + 8 * 12 + 4, 8},
        {"negative face index", kVertexCount + 4 + 8 * 12 + 4, -1},
        {"2^31 - 1 groups", good.size() - 4, 0x7fffffff},
        {"mesh marker 2", kVertexCount - 4, 2},
        {"hexagon size NaN", 8, 0x7fc00000},
        {"hexagon size 1e-30", 8, 0x0da24260},
    };
    for (const Damage& d : damages) {
        // Starts from the valid bytes each time, so that one damage is tested alone.
        std::string bytes = good;
        putInt(bytes, d.at, d.value);
        writeAll(path, bytes);
        EXPECT_FALSE(honeyGenerateFromFile(path, nullptr)) << d.name;
    }
    // A group naming a face the captured mesh lacks.
    std::string bytes = good;
    // Raises the group count from 0 to 1, then appends a group of size 1 that names face 12. The
    // cube's faces run from 0 to 11, so 12 is the first invalid index.
    putInt(bytes, good.size() - 4, 1);
    put<std::int32_t>(bytes, 1);
    put<std::int32_t>(bytes, 12);
    writeAll(path, bytes);
    EXPECT_FALSE(honeyGenerateFromFile(path, nullptr));
    testing_support::take_log_capture();
}

TEST(HoneyCombCapture, LoadErrorsAreLogged) {
    testing_support::ScratchDir scratch;
    const std::string missing = scratch.path("missing.cap");
    testing_support::start_log_capture();
    EXPECT_FALSE(honeyGenerateFromFile(missing, nullptr));
    std::string log = testing_support::take_log_capture();
    EXPECT_NE(log.find("kvndSave error. [" + missing + "]"), std::string::npos) << log;
    EXPECT_NE(log.find("honeyCombFromFile load error [" + missing + "]"), std::string::npos);

    const std::string wrong = scratch.path("wrong.cap");
    std::string bytes = cubeCapture(scratch);
    putInt(bytes, 0, 1);
    writeAll(wrong, bytes);
    // Log capture restarts only after cubeCapture has run, so lines from generating cannot be
    // taken for lines from loading.
    testing_support::start_log_capture();
    EXPECT_FALSE(honeyGenerateFromFile(wrong, nullptr));
    log = testing_support::take_log_capture();
    // This file opens and fails on its version, so only the load error is expected, whereas a
    // missing file logs both lines.
    EXPECT_EQ(log.find("kvndSave error."), std::string::npos) << log;
    EXPECT_NE(log.find("honeyCombFromFile load error [" + wrong + "]"), std::string::npos);
}

} // namespace
