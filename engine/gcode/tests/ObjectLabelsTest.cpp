/*
 * Checks how the objects of a plate are named in G-code: cleaned names, declarations for each
 * firmware flavour, and the labels around a printed instance. Most tests fill a TestPrint, call
 * one GCodeComposer method and compare the exact text. Instance numbers run on across the objects
 * in the order they were added, so declarations and labels have to count alike. The last test goes
 * through a whole export instead of a single method.
 */
#include "engine/gcode/ObjectLabels.hpp"
#include "engine/gcode/tests/ExportFixture.hpp"

#include <gmock/gmock.h>

namespace Plyvex::export_test {
namespace {

using testing::HasSubstr;

TEST(ObjectLabels, CleanNames) {
    // A run of unwanted characters becomes one underscore: the space and bracket inside "My Part
    // (1)" give a single one, and the closing bracket leaves none. A name made only of such
    // characters comes out empty, which callers must expect.
    const std::pair<const char*, const char*> cases[] = {
        {"My Part (1)", "My_Part_1"},
        {"  a=b;c  ", "a_b_c"},
        {"!@#", ""},
        {"_keep_", "keep"},
        // Line breaks and other control bytes could start a G-code line of their own.
        {"A\nM104 S300", "A_M104_S300"},
        {"tab\there\r\x7f", "tab_here_"},
    };
    for (const auto& [name, cleaned] : cases)
        EXPECT_EQ(clean_label_name(name), cleaned) << name;
}

TEST(ObjectLabels, DeclarationsPerFlavour) {
    struct Case {
        const char* flavour;
        std::vector<std::string> lines;
    };
    // The three instances are numbered 0, 1 and 2, while the copy count restarts with the second
    // object. The name "+++" cleans to nothing, so that label begins at id_1 with no underscore
    // before it. The klipper polygons repeat their first corner to close the outline. An empty
    // list means the flavour declares nothing.
    const Case cases[] = {
        {"marlin",
         {"M486 S0", "M486 AMy_Part_1_id_0_copy_0", "M486 S-1", "M486 S1",
          "M486 AMy_Part_1_id_0_copy_1", "M486 S-1", "M486 S2", "M486 Aid_1_copy_0", "M486 S-1"}},
        {"reprapfirmware",
         {"M486 S0 A\"My_Part_1_id_0_copy_0\"", "M486 S-1", "M486 S1 A\"My_Part_1_id_0_copy_1\"",
          "M486 S-1", "M486 S2 A\"id_1_copy_0\"", "M486 S-1"}},
        {"klipper",
         {"EXCLUDE_OBJECT_DEFINE NAME=My_Part_1_id_0_copy_0 CENTER=24.5,24 "
          "POLYGON=[[19.5,19],[29.5,19],[29.5,29],[19.5,29],[19.5,19]]",
          "EXCLUDE_OBJECT_DEFINE NAME=My_Part_1_id_0_copy_1 CENTER=54.5,24 "
          "POLYGON=[[49.5,19],[59.5,19],[59.5,29],[49.5,29],[49.5,19]]",
          "EXCLUDE_OBJECT_DEFINE NAME=id_1_copy_0 CENTER=24.5,24 "
          "POLYGON=[[19.5,19],[29.5,19],[29.5,29],[19.5,29],[19.5,19]]"}},
        {"repetier", {}},
        {"no-extrusion", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.flavour);
        TestPrint print;
        print.set("gcode_flavor", c.flavour);
        print.set_plate_origin(Vec3d(0.5, 1, 0));
        print.add_object("My Part (1)", {0.2}, 2);
        print.add_object("+++", {0.2}, 1);
        EXPECT_EQ(lines_of(GCodeComposer().object_definitions(print)), c.lines);
    }
}

TEST(ObjectLabels, CalibrationDeclaresOneTestObject) {
    TestPrint print;
    print.set("gcode_flavor", "marlin");
    print.set("printable_area", "0x0,250x0,250x250,0x250");
    print.add_object("cube", {0.2}, 1);
    Calib_Params calibration;
    calibration.mode = CalibMode(1);
    print.set_calib_params(calibration);
    // The cube is not declared in this mode, and the EXCLUDE_OBJECT form appears although the
    // flavour is marlin. The square keeps 25 mm from each side of the area, hence 25 and 250 - 25
    // = 225.
    EXPECT_EQ(GCodeComposer().object_definitions(print),
              "EXCLUDE_OBJECT_DEFINE NAME=Tarn-PA-Calibration-Test CENTER=0,0 "
              "POLYGON=[[25,25],[225,25],[225,225],[25,225],[25,25]]\n");
}

TEST(ObjectLabels, LabelMaskOfTheVendorsPrinters) {
    GCodeComposer composer;
    composer.label_ids = {3, 8, 20};
    // An id's bit follows from its place in label_ids, not from its value: 8 stands second and
    // takes the second bit, 3 and 20 take the first and third.
    EXPECT_EQ(composer.encode_label_ids({8}), "AgAAAAAAAAA=");
    EXPECT_EQ(composer.encode_label_ids({3, 20}), "BQAAAAAAAAA=");
    EXPECT_THROW(composer.encode_label_ids({}), LogicError);
    EXPECT_THROW(composer.encode_label_ids({9}), LogicError);
    // The 65th id shares the first one's bit.
    composer.label_ids.clear();
    for (uint64_t id = 1; id <= 65; ++id)
        composer.label_ids.push_back(id);
    EXPECT_EQ(composer.encode_label_ids({65}), composer.encode_label_ids({1}));
}

TEST(ObjectLabels, InstanceLabelsWaitForAMove) {
    struct Case {
        const char* flavour;
        bool vendor;
        const char* start;
        const char* end;
    };
    const Case cases[] = {
        {"marlin", false, "M486 S2\n", "M486 S-1\n"},
        {"klipper", false, "EXCLUDE_OBJECT_START NAME=lid_id_1_copy_0\n",
         "EXCLUDE_OBJECT_END NAME=lid_id_1_copy_0\n"},
        {"repetier", false, "", ""},
        {"repetier", true, "; start printing object, unique label id: 120\nM624 BAAAAAAAAAA=\n",
         "; stop printing object, unique label id: 120\nM625\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.flavour);
        TestPrint print;
        print.set("gcode_flavor", c.flavour);
        print.set("gcode_label_objects", "1");
        print.set_vendor_printer(c.vendor);
        print.add_object("bo\nx", {0.2}, 2);
        const PrintObject& lid = *print.add_object("lid", {0.2}, 1);
        GCodeComposer composer;
        composer.object_labels_enabled = true;
        // One id for each instance in print order: two copies of the first object, then the lid,
        // which is therefore number 2 with id 120.
        composer.label_ids = {110, 111, 120};
        std::string gcode;
        // The readable comment goes into gcode at once, while the firmware label is parked in the
        // writer until a move needs it.
        composer.start_instance_label(print, lid, 0, gcode);
        EXPECT_EQ(composer.writer.pending_start_label, c.start);
        // The instance moved: the start label went out, the end label waits.
        composer.writer.pending_start_label.clear();
        composer.stop_instance_label(print, lid, 0, gcode);
        EXPECT_EQ(composer.writer.pending_end_label, c.end);
        EXPECT_EQ(gcode,
                  "; printing object lid id:1 copy 0\n; stop printing object lid id:1 copy 0\n");

        // An instance that moved nowhere leaves no firmware label, only its comments.
        composer.writer.pending_end_label.clear();
        gcode.clear();
        composer.start_instance_label(print, *print.objects()[0], 1, gcode);
        // The start label is still pending here, so stopping drops it instead of queuing an end
        // label for a block that was never opened.
        composer.stop_instance_label(print, *print.objects()[0], 1, gcode);
        EXPECT_TRUE(composer.writer.pending_start_label.empty());
        EXPECT_TRUE(composer.writer.pending_end_label.empty());
        EXPECT_EQ(gcode,
                  "; printing object bo_x id:0 copy 1\n; stop printing object bo_x id:0 copy 1\n");
    }
}

TEST_F(ExportTest, ObjectNameCannotInjectCommands) {
    TestPrint print;
    print.set("gcode_flavor", "marlin");
    print.set("exclude_object", "1");
    print.add_object("A\nM104 S300", {0.2}, 1);
    const std::string text = export_to(print, "plate.gcode");
    EXPECT_THAT(text, HasSubstr("M486 AA_M104_S300_id_0_copy_0\n"));
    // The name still holds the text M104 inside its label, so only the beginning of each line is
    // tested.
    for (const std::string& line : lines_of(text))
        EXPECT_FALSE(line.starts_with("M104")) << line;
}

} // namespace
} // namespace Plyvex::export_test
