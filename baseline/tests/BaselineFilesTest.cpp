// Versioned baseline files, the roads' failures and hostile baselines: every
// failure is a report and a false result, never an exception.

#include "baseline/tests/BaselineFixture.hpp"

#include "baseline/BaselineFiles.hpp"

#include <gtest/gtest.h>

namespace {

// Creates the files with "{}" as their content; the version test looks at file names and never at
// what is inside.
void files_touch(const std::string& directory, const std::vector<std::string>& names) {
    for (const std::string& name : names)
        baseline_test::BaselineFolders::write(directory + "/" + name, "{}");
}

TEST(BaselineFiles, TheNewestVersionCountsOnlyAnUnbrokenRunOfThreeDigitVersions) {
    struct Row {
        std::vector<std::string> files;
        std::string name;
        int newest;
    };
    // A gap makes the whole series invalid, so 001, 002 and 004 give 0 and not 2. Versions that
    // are not three characters long, such as 1000, 1 and 0001, are passed over. Three characters
    // that are not all digits, such as abc or 0x1, spoil the series and give 0. Other names and
    // extensions do not count.
    const std::vector<Row> rows = {
        {{}, "cube", 0},
        {{"cube.001.kvbl", "cube.002.kvbl"}, "cube", 2},
        {{"cube.001.kvbl", "cube.002.kvbl", "cube.004.kvbl"}, "cube", 0},
        {{"cube.002.kvbl"}, "cube", 0},
        {{"cube.001.kvbl", "cube.1000.kvbl", "cube.1.kvbl", "cube.0001.kvbl"}, "cube", 1},
        {{"cube.001.kvbl", "cube.abc.kvbl"}, "cube", 0},
        {{"cube.001.kvbl", "cube.0x1.kvbl"}, "cube", 0},
        {{"cube.001.kvbl", "cube.002.txt", "cubes.002.kvbl", "cube.001.kvbl.bak"}, "cube", 1},
        // The file of an empty name, ".001.kvbl", has no version.
        {{".001.kvbl"}, "", 0},
    };
    // Each row gets its own folder, so files of an earlier row cannot extend or break the series
    // of a later one.
    for (const Row& row : rows) {
        testing_support::ScratchDir scratch;
        files_touch(scratch.dir().string(), row.files);
        EXPECT_EQ(kvbaseline::latest_version(scratch.dir().string(), row.name), row.newest)
            << ::testing::PrintToString(row.files);
    }
    // The version is padded to at least three digits but not cut: 1000 yields a name with four,
    // which the fifth row above shows is not counted as a version.
    EXPECT_EQ(kvbaseline::versioned_file_path("dir", "cube", 7), "dir/cube.007.kvbl");
    EXPECT_EQ(kvbaseline::versioned_file_path("dir", "cube", 1000), "dir/cube.1000.kvbl");
}

TEST(BaselineFiles, GenerateOnceUpdateAfterAndEveryFailureReported) {
    baseline_test::BaselineFolders folders;
    baseline_test::SliceInput input;
    kvbaseline::BaselineTarnInput cube("cube");
    input.give_to(cube);

    // Update needs an existing version to follow, so it fails on an empty folder. Generate is the
    // reverse: it succeeds once and is refused when a baseline is already there.
    EXPECT_FALSE(cube.update());
    EXPECT_EQ(folders.report(), "error:baseline file update failed!\n");
    ASSERT_TRUE(cube.generate());
    EXPECT_FALSE(cube.generate());
    EXPECT_EQ(folders.report(), "error:baseline file generate failed!\n");
    ASSERT_TRUE(cube.update());
    EXPECT_TRUE(std::filesystem::exists(folders.baselines() + "/cube.002.kvbl"));

    // A broken series: compare finds no baseline, update has no newest.
    std::filesystem::rename(folders.baselines() + "/cube.002.kvbl",
                            folders.baselines() + "/cube.004.kvbl");
    baseline_test::StdoutLines quiet;
    // With 001 and 004 left in the folder the newest version is 0, so compare and update both fail
    // although a readable first baseline exists.
    EXPECT_FALSE(cube.compare());
    EXPECT_EQ(folders.report(), "error:baseline is no find or kvbl is empty\n\n");
    EXPECT_FALSE(cube.update());

    kvbaseline::BaselineTarnInput unnamed("");
    input.give_to(unnamed);
    ASSERT_TRUE(unnamed.generate());
    EXPECT_TRUE(std::filesystem::exists(folders.baselines() + "/.001.kvbl"));
    EXPECT_FALSE(unnamed.compare());
    EXPECT_FALSE(unnamed.update());
}

TEST(BaselineFiles, NamesThatLeaveTheFolderAreRefused) {
    baseline_test::BaselineFolders folders;
    baseline_test::SliceInput input;
    const std::filesystem::path outside = std::filesystem::path(folders.baselines()).parent_path();
    // Covers parent steps, an absolute path, backslashes, a drive prefix and an embedded zero
    // byte. The explicit length of 5 keeps the zero and the x behind it; built from the literal
    // alone, the string would end at "nul".
    const std::vector<std::string> names = {"../escape", "/tmp/escape", "a\\..\\b",
                                            "..",        "C:escape",    std::string("nul\0x", 5)};
    for (const std::string& name : names) {
        kvbaseline::BaselineTarnInput hostile(name);
        input.give_to(hostile);
        EXPECT_FALSE(hostile.generate()) << name;
        EXPECT_EQ(folders.report(), "error:baseline file generate failed!\n") << name;
        EXPECT_FALSE(hostile.update()) << name;
        EXPECT_FALSE(hostile.compare()) << name;
    }
    // Refusal has to leave no trace: nothing in the baseline folder, nothing new beside it, and no
    // file at the absolute path with the first version suffix added.
    EXPECT_TRUE(std::filesystem::is_empty(folders.baselines()));
    for (const auto& entry : std::filesystem::directory_iterator(outside))
        EXPECT_TRUE(entry.path().filename() == "baselines" || entry.path().filename() == "errors")
            << entry.path();
    EXPECT_FALSE(std::filesystem::exists("/tmp/escape.001.kvbl"));
}

TEST(BaselineFiles, FailedComparisonsKeepTheFirstDumpAndTheLastReport) {
    baseline_test::BaselineFolders folders;
    baseline_test::SliceInput input;
    kvbaseline::BaselineTarnInput cube("cube");
    input.give_to(cube);
    ASSERT_TRUE(cube.generate());
    baseline_test::StdoutLines lines;
    // The two failing runs use different values, 5 and then 6, so the checks below can tell which
    // run a file came from.
    input.temp.plate_index = 5;
    EXPECT_FALSE(cube.compare());
    input.temp.plate_index = 6;
    input.calib.step = 1;
    EXPECT_FALSE(cube.compare());
    EXPECT_EQ(lines.take().size(), 3u);
    const std::string dump =
        baseline_test::BaselineFolders::read(folders.errors() + "/cube_compare.001.kvbl");
    // The value 5 belongs to the first comparison, which shows that the second did not overwrite
    // the dump.
    EXPECT_EQ(kvbaseline::Json::parse(dump)["slicer"]["temp_param"]["plate_index"], 5);
    // The calibration error exists only in the second run, so this report is the later one. Block
    // headings appear even where a block has no difference, as with the thumbnail.
    EXPECT_EQ(folders.report(), "CompareObject:\n_CompareBlockDynamicPrintConfig:\n"
                                "_CompareBlockTempParam:\nerror:temp_param->plate_index\n"
                                "_CompareBlockCalibParam:\nerror:calib_param->step\n"
                                "_CompareBlockThumbnail:\n\n");
}

TEST(BaselineFiles, HostileBaselinesAreReportedNeverThrown) {
    baseline_test::BaselineFolders folders;
    baseline_test::SliceInput input;
    kvbaseline::BaselineTarnInput cube("cube");
    input.give_to(cube);
    ASSERT_TRUE(cube.generate());
    const std::string path = folders.baselines() + "/cube.001.kvbl";
    // The generated file is kept as text so that the first row can cut a real baseline in half
    // instead of using invented content.
    const std::string stored = baseline_test::BaselineFolders::read(path);
    // A million nested arrays under "model" would exhaust the stack of a reader that recurses once
    // per level. The expected report shows that the text is read and the comparison goes on to
    // miss the object list.
    std::string deep = "{\"slicer\": {\"model\": ";
    deep += std::string(1000000, '[') + std::string(1000000, ']') + "}}";
    struct Row {
        std::string text;
        std::string report_start;
    };
    // The rows go from unreadable to merely wrong. Cut text, empty text and 1e400, which exceeds a
    // double, fail as a file. "{}" is readable but counts as empty, while "[1]" and a misspelt key
    // lack the slicer object. A slicer of the wrong type gets as far as the block comparison. The
    // last row gives the blocks wrong types and the large but valid 1e300.
    const std::vector<Row> rows = {
        {stored.substr(0, stored.size() / 2), "error:baseline file compare failed!\n"},
        {"{\"slicer\": {\"temp_param\": {\"plate_index\": 1e400}}}",
         "error:baseline file compare failed!\n"},
        {"", "error:baseline file compare failed!\n"},
        {deep, "CompareObject:\nerror:model->object\n"},
        {"{}", "error:baseline is no find or kvbl is empty\n"},
        {"[1]", "error:slice object ont find\n"},
        {"{\"slice\": 1}", "error:slice object ont find\n"},
        {"{\"slicer\": 5}", "CompareObject:\nerror:model\n"},
        {"{\"slicer\": {\"model\": {\"object\": [5, \"x\", null]}, \"dynamic_print_config\": "
         "[[1], {\"key\": 2, \"value\": 1e300}], \"temp_param\": {\"plate_index\": 1e300, "
         "\"zkl_priner\": 1, \"plate_origin\": {\"a\": 1, \"b\": 2, \"c\": 3}}, \"calib_param\": "
         "[], \"thumbnail\": {}}}",
         "CompareObject:\nerror:model->"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.text.substr(0, 80));
        baseline_test::BaselineFolders::write(path, row.text);
        baseline_test::StdoutLines lines;
        // Starts as true so that an exception, which would skip the assignment, also fails the
        // check for false.
        bool equal = true;
        EXPECT_NO_THROW(equal = cube.compare());
        EXPECT_FALSE(equal);
        // Searching backwards from position 0 can match only at the start, so this tests a prefix
        // and leaves the rest of the report open.
        EXPECT_EQ(folders.report().rfind(row.report_start, 0), 0u) << folders.report();
    }
}

} // namespace
