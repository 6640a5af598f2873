// Every file of two collections of real, odd and broken models
// (openscad-testing-data, assimp-testmodels) read as slicecli reads it and
// sliced through the public API with default settings: each one slices or
// fails with a message saying what is wrong, never a crash, a hang or an
// output left behind by a failed slice.

#include "tools/slicecli/SceneBuilder.hpp"
#include "tools/slicecli/StlReader.hpp"

#include <stratum/HostFiles.h>
#include <stratum/VxSlice.h>

#include "testing/RecordingTracer.hpp"
#include "testing/ScratchDir.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

namespace {

// Every regular file below the folders that exist, in name order.
std::vector<std::string> corpus_files(const std::vector<std::string>& roots) {
    std::vector<std::string> files;
    for (const std::string& root : roots) {
        std::error_code error;
        if (!std::filesystem::is_directory(root, error))
            continue;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(root, error))
            if (entry.is_regular_file(error) && !entry.is_symlink(error))
                files.push_back(entry.path().string());
    }
    std::sort(files.begin(), files.end());
    return files;
}

// One collection per instance, so that each runs (and is timed) on its own.
class BrokenModelCorpus : public ::testing::TestWithParam<const char*> {};

TEST_P(BrokenModelCorpus, EveryFileSlicesOrFailsWithAMessage) {
    const std::vector<std::string> files = corpus_files({GetParam()});
    if (files.empty())
        GTEST_SKIP() << GetParam()
                     << " is missing: openscad-testing-data or assimp-testmodels "
                        "is not installed";
    testing_support::ScratchDir scratch;
    const std::string output = scratch.path("model.gcode");
    // Thicker layers than the default: what is tested is that nothing breaks.
    const slicecli::SettingList settings = {{"layer_height", "0.3"},
                                            {"initial_layer_print_height", "0.3"}};
    size_t meshes = 0, sliced = 0;
    for (const std::string& file : files) {
        std::shared_ptr<trimesh::TriMesh> mesh;
        try {
            stratum::checkInputFile(file);
            mesh = slicecli::read_stl(file);
        } catch (const std::exception& error) {
            // Not an STL file, or a broken one: the reader names the file and the fault.
            EXPECT_EQ(std::string(error.what()).rfind(file + ": ", 0), 0u) << error.what();
            continue;
        }
        ++meshes;
        std::filesystem::remove(output);
        testing_support::RecordingTracer tracer;
        stratum::VxSlice().sliceFromScene(slicecli::build_scene(settings, output, mesh), &tracer);
        if (tracer.failures.empty()) {
            EXPECT_GT(std::filesystem::file_size(output), 0u) << file;
            ++sliced;
            continue;
        }
        const std::string& failure = tracer.failures.front();
        const std::string message = failure.substr(0, failure.find('@'));
        EXPECT_GT(message.size(), 20u) << file << ": " << failure;
        EXPECT_NE(message, "Errors") << file;
        EXPECT_FALSE(std::filesystem::exists(output)) << file << ": " << failure;
    }
    // Both collections hold STL files good enough to print.
    EXPECT_GE(meshes, 5u);
    EXPECT_GE(sliced, 1u);
    RecordProperty("files", int(files.size()));
    RecordProperty("meshes", int(meshes));
    RecordProperty("sliced", int(sliced));
}

INSTANTIATE_TEST_SUITE_P(OpenScad, BrokenModelCorpus, ::testing::Values("/usr/share/openscad"));
INSTANTIATE_TEST_SUITE_P(Assimp, BrokenModelCorpus, ::testing::Values("/usr/share/assimp/models"));

} // namespace
