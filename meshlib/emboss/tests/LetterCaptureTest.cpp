/*
 * Checks that a lettering request written to a file can be run again from it with the same result.
 * letter() stores its request under param.fileName and letterFromFile() reads and repeats it;
 * LetterInput's save and load handle what follows the four-byte version. Some tests look at the
 * stored bytes, others give load shortened or altered copies. The tests that call letter() reset
 * the change cache before and after, because it outlives a single request.
 */
#include "facetweave/LetterCapture.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "LetterFixtures.h"
#include "scrivo/KVLog.h"
#include "testing/FileBytes.hpp"
#include "testing/ScratchDir.hpp"

namespace {

// The stream is a temporary, so the file is closed when the statement ends and can be read
// straight away. Truncating matters because the same path is reused for contents of different
// lengths.
void captureWriteBytes(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary | std::ios::trunc)
        .write(bytes.data(), std::streamsize(bytes.size()));
}

// Loads a capture file the way the replay does; false when load refuses it.
bool captureLoad(const std::string& path, facetweave::LetterInput& input) {
    std::fstream in(path, std::ios::in | std::ios::binary);
    std::int32_t version = -1;
    if (!in.read(reinterpret_cast<char*>(&version), 4)) {
        // A file shorter than four bytes may have filled part of the number, so it is set again;
        // load is still called and has to refuse -1.
        version = -1;
    }
    return input.load(in, version, nullptr);
}

} // namespace

TEST(LetterCapture, RequestWithoutOutlinesIsWrittenAndGivesNoMesh) {
    testing_support::ScratchDir scratch("capture");
    facetweave::resetLetterChangeCache();
    trimesh::TriMesh cube = lettertest::cube20();
    facetweave::LetterParam param;
    param.concave = false;
    param.depth = 0.5f;
    param.fileName = scratch.path("empty.cap");
    EXPECT_EQ(facetweave::letter(&cube, lettertest::cameraAboveCube(), param, {}, nullptr, nullptr),
              nullptr);
    const std::string bytes = testing_support::file_bytes(param.fileName);
    ASSERT_GE(bytes.size(), 9u);
    // Four zero bytes of version come first. The depth 0.5 as a little-endian float is 00 00 00 3F
    // and ends at the ninth byte; the zero between them fits the false concave flag.
    EXPECT_EQ(bytes.substr(0, 9), std::string("\0\0\0\0\0\0\0\0\x3F", 9));
    EXPECT_EQ(bytes.substr(bytes.size() - 4), std::string(4, '\0')) << "no groups";
    EXPECT_EQ(bytes.find("empty.cap"), std::string::npos) << "the file name is not stored";
    std::unique_ptr<trimesh::TriMesh> replay(
        facetweave::letterFromFile(param.fileName, nullptr, nullptr));
    EXPECT_EQ(replay, nullptr);
    facetweave::resetLetterChangeCache();
}

TEST(LetterCapture, ReplayGivesTheSameMesh) {
    testing_support::ScratchDir scratch("capture");
    facetweave::resetLetterChangeCache();
    trimesh::TriMesh cube = lettertest::cube20();
    facetweave::LetterParam param;
    param.concave = true;
    param.depth = 0.75f;
    param.fileName = scratch.path("o8.cap");
    const facetweave::SimpleCamera camera = lettertest::cameraAboveCube();
    // The live call has to come first, since it writes the file that the replay reads.
    std::unique_ptr<trimesh::TriMesh> live(
        facetweave::letter(&cube, camera, param, lettertest::o8Outlines(camera), nullptr, nullptr));
    ASSERT_NE(live, nullptr);
    std::unique_ptr<trimesh::TriMesh> replay(
        facetweave::letterFromFile(param.fileName, nullptr, nullptr));
    ASSERT_NE(replay, nullptr);
    // Exact equality is intended: coordinates that lost digits in the file would show up here.
    EXPECT_EQ(replay->vertices, live->vertices);
    EXPECT_EQ(replay->faces, live->faces);
    facetweave::resetLetterChangeCache();
}

TEST(LetterCapture, DamagedFilesAreRefusedAndChangeNothing) {
    testing_support::ScratchDir scratch("capture");
    const facetweave::SimpleCamera camera = lettertest::cameraAboveCube();
    facetweave::LetterInput input;
    input.mesh = lettertest::cube20();
    input.camera = camera;
    input.outlines = lettertest::o8Outlines(camera);
    const std::string good = scratch.path("good.cap");
    {
        // The inner block closes the stream, so the bytes are all in the file before it is read
        // below. The version is written here because save does not write it.
        std::fstream out(good, std::ios::out | std::ios::binary | std::ios::trunc);
        const std::int32_t version = 0;
        out.write(reinterpret_cast<const char*>(&version), 4);
        input.save(out, nullptr);
    }
    const std::string bytes = testing_support::file_bytes(good);
    const std::string cut = scratch.path("cut.cap");
    // The step grows with the size: 0, 1, 2 and so on up to 8, then 10, 12, 14, 16, 19. Cuts are
    // dense near the start and sparse later, and the full length is not among them.
    for (std::size_t size = 0; size < bytes.size(); size += 1 + size / 8) {
        captureWriteBytes(cut, bytes.substr(0, size));
        facetweave::LetterInput target;
        EXPECT_FALSE(captureLoad(cut, target)) << "cut at " << size;
        EXPECT_TRUE(target.mesh.vertices.empty());
        EXPECT_TRUE(target.outlines.empty());
        // 2 is the depth of a new object, so load may not hand over values it read before the
        // failure.
        EXPECT_FLOAT_EQ(target.param.depth, 2.0f);
    }
    // A count of 2^31 - 1 with nothing behind it: vertices, then groups.
    const std::string huge("\xFF\xFF\xFF\x7F", 4);
    const std::string header = bytes.substr(0, 61) + std::string("\x01\0\0\0", 4);
    const std::string emptyMesh = std::string(16, '\0') + std::string(24, '\0');
    // Storage sized from such a count before checking the remaining bytes would ask for many
    // gigabytes.
    for (const std::string& damaged : {header + huge, header + emptyMesh + huge}) {
        captureWriteBytes(cut, damaged);
        facetweave::LetterInput target;
        EXPECT_FALSE(captureLoad(cut, target));
        EXPECT_TRUE(target.outlines.empty());
    }
    // The control case: the same leading bytes with a group count of 0 load, so the refusals above
    // come from the huge counts.
    captureWriteBytes(cut, header + emptyMesh + std::string(4, '\0'));
    facetweave::LetterInput empty;
    EXPECT_TRUE(captureLoad(cut, empty)) << "the same header with an empty mesh and no groups";

    scrivo::ScopedCapture log;
    // Apart from the version, now 1, the file is the good one, so the version alone causes the
    // refusal.
    captureWriteBytes(cut, std::string("\x01\0\0\0", 4) + bytes.substr(4));
    EXPECT_EQ(facetweave::letterFromFile(cut, nullptr, nullptr), nullptr);
    EXPECT_EQ(facetweave::letterFromFile(scratch.path("missing.cap"), nullptr, nullptr), nullptr);
    EXPECT_TRUE(log.contains("letterFromFile load error [" + cut + "]"));
    // A file that cannot be opened is logged with a different message from one that opens but does
    // not load.
    EXPECT_TRUE(log.contains("kvndSave error. [" + scratch.path("missing.cap") + "]"));
}
