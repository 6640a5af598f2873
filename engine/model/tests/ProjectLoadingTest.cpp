#include "engine/model/ProjectLoading.hpp"
#include "engine/model/CustomGCodeMode.hpp"
#include "engine/utils/Exception.hpp"
#include "testing/CapturedLog.hpp"

#include <gtest/gtest.h>

namespace Plyvex {
namespace {

// Installs readers for one test and removes them afterwards.
class ProjectLoading : public testing::Test {
protected:
    // Runs after a failed test too, so no reader leaks into the next one.
    ~ProjectLoading() override { set_project_readers({}); }

    // A newer-layout reader that adds one object without instances.
    void install_project_reader(bool recognised, bool succeed = true) {
        // A path with "old" in it counts as legacy. The newer reader captures both flags by value,
        // because it is called after this function has returned.
        ProjectReaders readers;
        readers.is_legacy_3mf = [](const std::string& path) {
            return path.find("old") != std::string::npos;
        };
        readers.load_legacy_3mf = [](const std::string&, DynamicPrintConfig&, SubstitutionLog&,
                                     Model& model, bool) {
            model.add_object()->input_file = "inside.stl";
            return true;
        };
        readers.load_project_3mf = [=](const std::string&, DynamicPrintConfig&, SubstitutionLog&,
                                       Model& model, PlateDataList&, ProjectPresets&, bool& known,
                                       SemverRecord&, ImportProgress, int32_t, ProjectRecord*) {
            model.add_object()->input_file = "inside.stl";
            model.custom_gcodes_per_plate[1].gcodes.push_back({1., 2, 1, "", ""});
            known = recognised;
            return succeed;
        };
        set_project_readers(std::move(readers));
    }

    // Reads one archive with the log captured. The capture is ended on the error path as well,
    // before the error goes on to the test, or the next capture would start on top of it.
    std::unique_ptr<Model> load(const std::string& path, int32_t& file_type, int32_t options,
                                ImportProgress progress = {}, std::string* printed = nullptr) {
        testing_support::start_log_capture();
        std::unique_ptr<Model> model;
        try {
            model = read_model_from_archive(path, config_, log_, file_type, options, plates_,
                                            presets_, version_, std::move(progress), nullptr);
        } catch (...) {
            testing_support::take_log_capture();
            throw;
        }
        const std::string out = testing_support::take_log_capture();
        if (printed != nullptr)
            *printed = out;
        return model;
    }

    DynamicPrintConfig config_;
    SubstitutionLog log_;
    PlateDataList plates_;
    ProjectPresets presets_;
    SemverRecord version_;
};

// Requires a RuntimeError with exactly this text. Errors of other types pass through and fail the
// test by themselves.
void expect_runtime_error(const std::function<void()>& call, const std::string& text) {
    try {
        call();
        ADD_FAILURE() << "no error, expected: " << text;
    } catch (const RuntimeError& e) {
        EXPECT_EQ(std::string(e.what()), text);
    }
}

TEST_F(ProjectLoading, SuffixAndMissingReaders) {
    int32_t type = -1;
    // The suffix must stand at the very end and include its dot, and .amf without .zip is refused.
    // Upper case passes, as PROJECT.3MF below gets as far as the reader.
    for (const char* name : {"a.3mf.bak", "a.amf", "3mf", ""})
        expect_runtime_error(
            [&] { load(name, type, 0); },
            "Unknown file format. Input file must have .3mf or .zip.amf extension.");
    // No reader installed: a failed read, not an empty model.
    expect_runtime_error([&] { load("PROJECT.3MF", type, 0); }, "Loading of a model file failed.");
    // The reader has added an object by the time it reports failure, yet the caller gets an error
    // and no half-filled model.
    install_project_reader(true, false);
    expect_runtime_error([&] { load("PROJECT.3MF", type, 0); }, "Loading of a model file failed.");
}

TEST_F(ProjectLoading, FileTypesStagesAndCancel) {
    install_project_reader(true);
    int32_t type = -1;
    std::vector<int> stages;
    const ImportProgress record = [&](int stage, int, int, bool&) { stages.push_back(stage); };
    std::string printed;
    const auto model = load("/p/PROJECT.3MF", type, 12, record, &printed);
    EXPECT_EQ(type, ProjectFileRecognised);
    // Stage 7 is absent with these options, while the cancelled load below, with option 1, does
    // report it.
    EXPECT_EQ(stages, (std::vector<int>{8, 9}));
    EXPECT_EQ(printed, "Plyvex::Model::read_from_archive:347import 3mf IMPORT_STAGE_UPDATE_GCODE\n"
                       "Plyvex::Model::read_from_archive:358import 3mf "
                       "IMPORT_STAGE_CHECK_MODE_GCODE\n");
    ASSERT_EQ(model->objects.size(), 1u);
    // The name set by the reader, inside.stl, is replaced by the path of the archive.
    EXPECT_EQ(model->objects[0]->input_file, "/p/PROJECT.3MF");
    // The reader left the mode open. Its item has 2 as second value, which settles the mode at 2.
    EXPECT_EQ(model->custom_gcodes_per_plate.at(1).mode, 2);

    type = ProjectFileLegacy; // a caller's legacy type stays
    load("b.3mf", type, 0);
    EXPECT_EQ(type, ProjectFileLegacy);
    install_project_reader(false);
    type = -1;
    load("b.3mf", type, 0);
    EXPECT_EQ(type, ProjectFileUnrecognised);

    // Reset first, so that the legacy type seen next comes from the file and not from the caller.
    type = -1;
    stages.clear();
    const auto legacy = load("old.3mf", type, 0, record);
    EXPECT_EQ(type, ProjectFileLegacy);
    EXPECT_EQ(legacy->objects[0]->input_file, "old.3mf");

    // Cancelled at stage 7: default instances were added, stage 8 never comes.
    stages.clear();
    // Cancelling works by setting the flag passed by reference, which the import turns into an
    // error.
    const ImportProgress cancel_at_7 = [&](int stage, int, int, bool& cancel) {
        stages.push_back(stage);
        cancel = stage == 7;
    };
    expect_runtime_error([&] { load("c.3mf", type, 1, cancel_at_7); }, "Canceled");
    EXPECT_EQ(stages, (std::vector<int>{7}));
}

// A mode of 0 is still open and is worked out from the items: 2 if one has 2 as second value,
// otherwise 3 if one has 2 as third value, otherwise 1, also for an empty list.
TEST(CustomGCodeMode, SettledOnce) {
    struct Case {
        std::vector<CustomGCodeItem> items;
        int32_t mode;
    };
    const Case cases[] = {
        {{}, 1},
        {{{1., 0, 1, "", ""}}, 1},
        {{{1., 0, 2, "", ""}}, 3},
        {{{1., 0, 2, "", ""}, {2., 2, 1, "", ""}}, 2},
    };
    for (const Case& c : cases) {
        CustomGCodeInfo info{0, c.items};
        settle_custom_gcode_mode(info);
        EXPECT_EQ(info.mode, c.mode);
    }
    // The item alone would give 2, but a mode that is already set stays at 3.
    CustomGCodeInfo settled{3, {{1., 2, 1, "", ""}}};
    settle_custom_gcode_mode(settled);
    EXPECT_EQ(settled.mode, 3);
}

} // namespace
} // namespace Plyvex
