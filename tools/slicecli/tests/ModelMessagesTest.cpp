// What slicecli says about models that cannot be printed: each message names
// the model by its file and says what to do, without the engine's internals.

#include "engine/model/tests/MeshFixtures.hpp"
#include "testing/FileBytes.hpp"
#include "testing/ScratchDir.hpp"
#include "tools/slicecli/tests/SliceCliRun.hpp"
#include "tools/slicecli/tests/StlFile.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <string>

namespace {

using slicecli_testing::slice_cli_run;
using slicecli_testing::SliceCliRun;

struct MessageCase {
    std::string name;  // the model's file name
    std::string model; // an ASCII STL text, or empty for `mesh`
    Plyvex::IndexedMesh mesh;
    std::string message; // what standard error says
};

std::string message_triangle_stl(const std::string& a, const std::string& b, const std::string& c) {
    return "solid t\nfacet normal 0 0 1\nouter loop\nvertex " + a + "\nvertex " + b + "\nvertex " +
           c + "\nendloop\nendfacet\nendsolid t\n";
}

TEST(SliceCliModelMessages, NameTheFileAndSayWhatToDo) {
    testing_support::ScratchDir scratch;
    std::vector<MessageCase> cases = {
        {"wide.stl",
         {},
         Plyvex::test::box({0, 0, 0}, {300, 20, 5}),
         "slicecli: slicing failed: The object wide.stl does not fit the printable area of the "
         "bed: move it onto the bed or scale it down."},
        {"tall.stl",
         {},
         Plyvex::test::box({0, 0, 0}, {10, 10, 300}),
         "slicecli: slicing failed: The object tall.stl exceeds the maximum build volume height."},
        // No Qhull report and no mark of the engine's after the text.
        {"flat.stl",
         message_triangle_stl("0 0 0", "10 0 0", "0 10 0"),
         {},
         "slicecli: slicing failed: No layers were detected. You might want to repair your STL "
         "file(s) or check their size or thickness and retry.\n"},
        {"far.stl",
         message_triangle_stl("1e30 0 0", "1e30 10 0", "1e30 0 10"),
         {},
         "a facet has a corner 1e+30 mm from the origin; a model's corners must lie within "
         "1e+07 mm (10 km) of it"},
    };
    if (std::optional<Plyvex::IndexedMesh> elephant = Plyvex::test::cgal_data_mesh("elephant"))
        // CGAL's elephant is a unit across: drawn in metres, read as millimetres.
        cases.push_back({"elephant.stl",
                         {},
                         *elephant,
                         "slicecli: slicing failed: The object \"elephant.stl\" is only 0.72 x "
                         "1.00 x 0.60 mm: its first layer prints nothing. A model this small may "
                         "have been drawn in metres or inches; scale it up (by 1000 or 25.4)."});
    const std::string errors = scratch.path("errors.txt");
    for (const MessageCase& c : cases) {
        const std::string path = scratch.path(c.name);
        if (c.model.empty())
            ASSERT_TRUE(slicecli_testing::write_binary_stl(path, c.mesh));
        else
            std::ofstream(path) << c.model;
        const SliceCliRun run =
            slice_cli_run("--quiet '" + path + "' -o '" + scratch.path("out.gcode") + "'", errors);
        const std::string said = testing_support::file_bytes(errors);
        EXPECT_EQ(run.status, 1) << c.name << "\n" << said;
        EXPECT_NE(said.find(c.message), std::string::npos) << c.name << "\n" << said;
        EXPECT_EQ(said.find("  "), std::string::npos) << c.name << "\n" << said;
        EXPECT_EQ(said.find("hull"), std::string::npos) << c.name << "\n" << said;
        EXPECT_LE(std::count(said.begin(), said.end(), '\n'), 2) << c.name << "\n" << said;
    }
}

} // namespace
