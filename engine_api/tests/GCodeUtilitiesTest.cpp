/*
 * Checks the G-code helpers: a generator of test lines of growing width, an analysis that turns a
 * G-code file into lists of code and seconds, and the names of role codes. The generator's text is
 * split into lines and read by position. The analysis appends to the caller's vector, so the tests
 * watch its size to tell a finished run from a refused one.
 */
#include <stratum/GCodeUtilities.h>

#include "testing/ScratchDir.hpp"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

// A newline at the end of the text adds no extra entry, so the sizes compared below count real
// lines.
std::vector<std::string> gcode_utilities_lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

TEST(ApiGCodeUtilities, VariableLinesWidenLineByLine) {
    const auto lines = gcode_utilities_lines(stratum::writeVarialLines(0.4, 3, 0.1));
    // One opening line plus a travel and an extrusion for each of 3 widths: 1 + 2 * 3 = 7.
    ASSERT_EQ(lines.size(), 7u);
    EXPECT_EQ(lines[0].rfind("G1 Z.2", 0), 0u) << lines[0];
    double previous_e = 0;
    // For i = 2 the travel is lines[5] and the extrusion lines[6], both at Y60.
    for (int i = 0; i < 3; ++i) {
        const std::string y = "Y" + std::to_string(40 + 10 * i);
        EXPECT_NE(lines[1 + 2 * i].find("X40 " + y), std::string::npos) << lines[1 + 2 * i];
        EXPECT_NE(lines[1 + 2 * i].find("F3600"), std::string::npos) << lines[1 + 2 * i];
        const std::string& extrusion = lines[2 + 2 * i];
        EXPECT_NE(extrusion.find("X140 " + y), std::string::npos) << extrusion;
        const double e = std::stod(extrusion.substr(extrusion.find(" E") + 2));
        EXPECT_GT(e, previous_e) << extrusion; // wider lines take more filament
        previous_e = e;
    }
    // Without widths to draw, the opening line is still written.
    EXPECT_EQ(gcode_utilities_lines(stratum::writeVarialLines(0.4, 0, 0.1)).size(), 1u);
    EXPECT_ANY_THROW(stratum::writeVarialLines(0.02, 1, 0.0)); // no positive spacing
}

TEST(ApiGCodeUtilities, ProcessFileAppendsThreeListsOrNothing) {
    // Starts with one list, so that appending can be told from replacing: a file that cannot be
    // opened leaves 1, a good one gives 1 + 3 = 4.
    std::vector<std::vector<std::pair<int, float>>> out(1);
    stratum::process_file("/nonexistent/file.gcode", out);
    EXPECT_EQ(out.size(), 1u);

    const testing_support::ScratchDir scratch;
    const auto path = scratch.dir() / "api_gcode_utilities.gcode";
    // The first move has no E and counts as travel; the second lays filament over 50 mm at 1200
    // mm/min, which is 20 mm/s, so about 2.5 s before acceleration.
    std::ofstream(path) << "G90\nM83\nG1 X10 Y10 F6000\n;TYPE:Outer wall\nG1 X60 E2 F1200\n";
    stratum::process_file(path.string(), out);
    ASSERT_EQ(out.size(), 4u);
    ASSERT_EQ(out[3].size(), 1u);
    EXPECT_EQ(out[3][0].first, 0);
    EXPECT_GT(out[3][0].second, 0.0f);
    // The flags look through the whole list, since neither the order nor the number of entries is
    // fixed here.
    bool travel = false, extrusion = false;
    for (const auto& [code, seconds] : out[1]) {
        travel = travel || (code == 13 && seconds > 0);
        extrusion = extrusion || (code == 50 && seconds > 0);
    }
    EXPECT_TRUE(travel);
    EXPECT_TRUE(extrusion);
    std::filesystem::remove(path);

    // Role codes carry the G-code's feature names; move type codes have none.
    EXPECT_EQ(stratum::extrusionRoleName(1), "Outer wall");
    EXPECT_EQ(stratum::extrusionRoleName(13), "");
    EXPECT_EQ(stratum::extrusionRoleName(20), "Inner wall");
    EXPECT_EQ(stratum::extrusionRoleName(23), "Sparse infill");
    EXPECT_EQ(stratum::extrusionRoleName(-1), "");
}

// A FIFO blocked the analysis for ever and /dev/zero fed it endlessly; a file past the bound
// is refused before a byte of it is read.
TEST(ApiGCodeUtilities, ProcessFileRefusesWhatIsNoRegularFile) {
    const testing_support::ScratchDir scratch;
    const std::string fifo = scratch.path("api_gcode_utilities.fifo");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const std::string huge = scratch.path("api_gcode_utilities_huge.gcode");
    // Begins with valid G-code, so the size is the reason for the refusal.
    std::ofstream(huge) << "G1 X10 E1\n";
    // One byte past 2 GiB. The shift is done in uintmax_t because 2 << 30 does not fit a 32-bit
    // int.
    std::filesystem::resize_file(huge, (uintmax_t(2) << 30) + 1); // sparse
    for (const std::string& path : {fifo, std::string("/dev/zero"), scratch.dir().string(), huge}) {
        // A new vector per path, so empty means that this call appended nothing.
        std::vector<std::vector<std::pair<int, float>>> out;
        stratum::process_file(path, out);
        EXPECT_TRUE(out.empty()) << path;
    }
}

} // namespace
