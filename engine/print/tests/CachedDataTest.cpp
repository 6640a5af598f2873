/*
 * Sends the slicing results of a print through JSON files and back: export_cached_data writes one
 * obj_ file for each object that does not borrow its layers, and load_cached_data rebuilds layers,
 * support and first layer groups from them. The fixture sets up a two-volume model, make_object
 * adds a bare print object for one instance, and fill gives it hand-made content, so fill comes
 * after make_object and before the export. Return codes count as much as content: 0 is success,
 * and -53 to -57 tell the failures apart. The last two tests convert single layers from JSON
 * without a print or files.
 */
#include "engine/print/PrintCachedData.hpp"

#include "engine/geometry/GeometryJson.hpp"
#include "engine/model/Model.hpp"
#include "engine/model/tests/MeshFixtures.hpp"
#include "engine/print/Layer.hpp"
#include "engine/print/ObjectRegionSet.hpp"
#include "engine/print/Print.hpp"
#include "engine/print/PrintRegion.hpp"
#include "engine/print/SupportLayer.hpp"
#include "engine/slicing/ExtrusionLoop.hpp"
#include "engine/utils/Exception.hpp"
#include "engine/utils/TextFiles.hpp"
#include "testing/ScratchDir.hpp"
#include "testing/TestSourceDir.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <vector>

namespace Plyvex {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// make_object gives this hash to its region. A layer region in the JSON refers to its region by
// config_hash, so a load succeeds only if that number matches a region of the object.
constexpr uint64_t cache_region_hash = 4242;

// The lower edge lies on y = 0 and x0 shifts the square along x only: cache_square(100, 500)
// covers x 100 to 600 and y 0 to 500. The corners run counter-clockwise.
ExPolygon cache_square(int32_t x0, int32_t side) {
    return ExPolygon(Polygon({{x0, 0}, {x0 + side, 0}, {x0 + side, side}, {x0, side}}));
}

// Every path gets the same flow figures. They end up in the golden files, so changing one here
// means writing those files anew.
ExtrusionPath cache_path(ExtrusionRole role, const Points& points) {
    ExtrusionPath path(role);
    path.polyline.points = points;
    path.mm3_per_mm = 0.05;
    path.width = 0.45f;
    path.height = 0.2f;
    return path;
}

std::string cache_text(const std::string& path) {
    std::string text;
    read_text_file(path, text);
    return text;
}

// A print of two placed copies of a two-volume model object, sliced into two
// layers and one support layer by hand.
struct CachedDataPrint : ::testing::Test {
    // Declared before print and therefore destroyed after it, because the print's objects are
    // built with pointers to this model's object and instances.
    Model model;
    ModelObject* model_object = model.add_object();
    Print print;
    testing_support::ScratchDir scratch;

    CachedDataPrint() {
        model_object->name = "cube";
        model_object->add_volume(TriangleMesh(test::box({0, 0, 0}, {10, 10, 5})));
        // The second volume makes 1 a valid volume position that differs from the default-looking
        // 0, and 2 the first position past the end.
        model_object->add_volume(TriangleMesh(test::box({10, 0, 0}, {12, 10, 5})));
        // loaded_id becomes part of the file name: an object of instance 0 is cached as
        // obj_7.json, and obj_9.json would belong to instance 1.
        model_object->add_instance()->loaded_id = 7;
        model_object->add_instance()->loaded_id = 9;
    }
    // The object starts with one region and no layers. Its region set has to be in place before
    // fill, which takes the first entry of region_list.
    PrintObject* make_object(size_t instance) {
        PrintInstances instances{{nullptr, model_object->instances[instance], {}}};
        auto* object = new PrintObject(&print, model_object, Transform3d::Identity(), instances);
        print.objects().push_back(object);
        auto* set = new ObjectRegionSet;
        set->regions.push_back(
            std::make_unique<PrintRegion>(PrintRegionConfig(), cache_region_hash));
        object->set_region_set(ObjectRegionSetRef(set));
        return object;
    }
    static void fill(PrintObject& object) {
        const PrintRegion* region = object.region_list().front();
        for (int32_t i = 0; i < 2; ++i) {
            // Height, top and middle of the layer: layer 0 gets 0.2, 0.2 and 0.1, layer 1 gets
            // 0.2, 0.4 and 0.3.
            Layer* layer = object.create_layer(i, 0.2, 0.2 * (i + 1), 0.1 + 0.2 * i);
            layer->sliced_polygons = {cache_square(0, 1000)};
            layer->sliced_bboxes = {BoundingBox(Point(0, 0), Point(1000, 1000))};
            RegionLayer* r = layer->add_region(region);
            r->slices.surfaces = {Surface(SurfaceType::Top, cache_square(0, 1000))};
            r->fill_surfaces.surfaces = {Surface(SurfaceType::Internal, cache_square(100, 500))};
            r->fill_expolygons = {cache_square(100, 500)};
            // The wall's path repeats its first point at the end, so the loop is closed.
            r->perimeters.entities.push_back(new ExtrusionLoop(
                ExtrusionPaths{
                    cache_path(ExtrusionRole::OuterWall, {{0, 0}, {1000, 0}, {0, 1000}, {0, 0}})},
                uint8_t(1)));
            r->fills.no_sort = true;
            r->fills.entities.push_back(new ExtrusionPath(
                cache_path(ExtrusionRole::SparseInfill, {{100, 100}, {400, 100}})));
        }
        SupportLayer* support = object.add_support_layer(0, 3, 0.2, 0.2);
        support->support_type = 1;
        support->support_islands = {cache_square(2000, 300)};
        support->support_fills.entities.push_back(
            new ExtrusionPath(cache_path(ExtrusionRole::Support, {{2000, 0}, {2300, 0}})));
        // One id belongs to the second volume and 999999 to none. The export accepts such an id
        // but the load does not, so the round trip test removes it first.
        object.first_layer_groups().push_back(
            {0, {object.model_object()->volumes[1]->id(), 999999}, {cache_square(0, 1000)}});
    }
    // If PLYVEX_UPDATE_GOLDENS is set, even to an empty value, the golden file is overwritten with
    // the current text and nothing is compared. Otherwise the text must match byte for byte, line
    // ends and indentation included; binary mode keeps the written line ends unchanged.
    void expect_golden(const std::string& text, const std::string& name) {
        const fs::path file = testing_support::test_source_dir() / "golden" / name;
        if (std::getenv("PLYVEX_UPDATE_GOLDENS")) {
            std::ofstream(file, std::ios::binary) << text;
            return;
        }
        EXPECT_EQ(text, cache_text(file.string())) << "golden " << name;
    }
};

TEST_F(CachedDataPrint, GoldenFilesAtBothIndents) {
    fill(*make_object(0));
    const std::string dir = scratch.path("cache");
    ASSERT_EQ(print.export_cached_data(dir, true), 0);
    // Has to be read before the second export, which writes to the same file name.
    const std::string spaced = cache_text(dir + "/obj_7.json");
    expect_golden(spaced, "cached_object_indent4.json");
    ASSERT_EQ(print.export_cached_data(dir, false), 0);
    const std::string compact = cache_text(dir + "/obj_7.json");
    expect_golden(compact, "cached_object_indent0.json");
    // Parsed values ignore white space, so this holds only if the two indents differ in layout and
    // not in data.
    EXPECT_EQ(json::parse(spaced), json::parse(compact));
    // The unknown volume id stays as it is, the known one becomes its position.
    EXPECT_EQ(json::parse(compact)["first_layer_groups"][0]["volume_ids"],
              json::array({1, 999999}));
}

TEST_F(CachedDataPrint, RoundTripRestoresLayersSupportAndGroups) {
    PrintObject* owner = make_object(0);
    fill(*owner);
    // A volume id of no volume is written as it is and cannot be loaded back.
    owner->first_layer_groups()[0].volume_ids.pop_back();
    const std::string dir = scratch.path("cache");
    ASSERT_EQ(print.export_cached_data(dir, false), 0);
    // The reference for the whole trip: after the load, a second export must give an equal
    // document. Whatever the export writes is thereby covered without comparing it field by field.
    const json before = json::parse(cache_text(dir + "/obj_7.json"));
    // The object still holds its two layers at this point. A load that appended to them instead of
    // replacing them would leave four and fail the next check.
    EXPECT_EQ(print.load_cached_data(dir), 0);
    ASSERT_EQ(owner->layers().size(), 2u);
    // Links between neighbouring layers are pointers, so the load has to set them anew to the
    // layers it creates.
    EXPECT_EQ(owner->layers()[1]->lower_layer, owner->layers()[0]);
    ASSERT_EQ(owner->first_layer_groups().size(), 1u);
    // The file holds position 1, which the load turns back into the id of the second volume.
    EXPECT_EQ(owner->first_layer_groups()[0].volume_ids,
              std::vector<uint64_t>{model_object->volumes[1]->id()});
    ASSERT_EQ(print.export_cached_data(dir, false), 0);
    EXPECT_EQ(json::parse(cache_text(dir + "/obj_7.json")), before);
}

TEST_F(CachedDataPrint, BorrowersGetNoFileAndStaleFilesGoAfterAFullExport) {
    PrintObject* owner = make_object(0);
    fill(*owner);
    make_object(1)->borrow_layers_from(owner);
    const std::string dir = scratch.path("cache");
    fs::create_directory(dir);
    // No object of this print has the id 123, so a full export removes the file as stale. The text
    // file does not carry the obj_ name and has to survive.
    std::ofstream(dir + "/obj_123.json") << "{}";
    std::ofstream(dir + "/notes.txt") << "keep";
    ASSERT_EQ(print.export_cached_data(dir, true), 0);
    EXPECT_TRUE(fs::exists(dir + "/obj_7.json"));
    // Instance 1 borrows its layers from instance 0, so its object is skipped and no file with its
    // id 9 appears.
    EXPECT_FALSE(fs::exists(dir + "/obj_9.json"));
    EXPECT_FALSE(fs::exists(dir + "/obj_123.json"));
    EXPECT_TRUE(fs::exists(dir + "/notes.txt"));
}

TEST_F(CachedDataPrint, AFailedWriteKeepsTheOldCache) {
    PrintObject* first = make_object(0);
    fill(*first);
    const std::string dir = scratch.path("cache");
    ASSERT_EQ(print.export_cached_data(dir, false), 0);
    // A successful export would remove this file as stale. It must still exist after the failed
    // one, which shows that the clean-up waits until all documents are written.
    std::ofstream(dir + "/obj_55.json") << "{\"old\": true}";
    const std::string old_text = cache_text(dir + "/obj_7.json");
    // A name that is not valid UTF-8 makes the document unwritable.
    model_object->name = "cube\xff";
    EXPECT_EQ(print.export_cached_data(dir, false), -54);
    EXPECT_EQ(cache_text(dir + "/obj_7.json"), old_text);
    EXPECT_TRUE(fs::exists(dir + "/obj_55.json"));
    // Nor may a failed export leave a half-finished temporary file behind.
    for (const auto& entry : fs::directory_iterator(dir))
        EXPECT_NE(entry.path().extension(), ".tmp") << entry.path();
}

TEST_F(CachedDataPrint, ExportAndLoadCodes) {
    fill(*make_object(0));
    const std::string file = scratch.path("plain");
    std::ofstream(file) << "not a directory";
    // A plain file where the folder should be gives -53 and keeps its content.
    EXPECT_EQ(print.export_cached_data(file, false), -53);
    EXPECT_EQ(cache_text(file), "not a directory");
    // The same code is returned when the parent folders are missing, as the export does not create
    // a whole chain of them.
    EXPECT_EQ(print.export_cached_data(scratch.path("no/such/parent"), false), -53);

    EXPECT_EQ(print.load_cached_data(scratch.path("missing")), -55);

    const std::string dir = scratch.path("cache");
    ASSERT_EQ(print.export_cached_data(dir, false), 0);
    const json good = json::parse(cache_text(dir + "/obj_7.json"));
    struct Case {
        const char* name;
        std::function<void(json&)> spoil;
        int code;
    };
    const std::vector<Case> cases = {
        {"unknown region", [](json& j) { j["layers"][0]["layer_regions"][0]["config_hash"] = 1; },
         -56},
        {"missing key", [](json& j) { j["layers"][0].erase("print_z"); }, -57},
        {"role past the last",
         [](json& j) {
             j["layers"][0]["layer_regions"][0]["fills"]["entities"][0]["paths"][0]["role"] = 20;
         },
         -57},
        {"surface type past the last",
         [](json& j) { j["layers"][0]["layer_regions"][0]["slices"][0]["surface_type"] = 8; }, -57},
        {"volume position past the end",
         [](json& j) { j["first_layer_groups"][0]["volume_ids"] = {2}; }, -57},
        {"wrong kind", [](json& j) { j["identify_id"] = "seven"; }, -57},
    };
    for (const Case& c : cases) {
        // Each case damages a fresh copy, so the changes do not add up from one case to the next.
        json spoiled = good;
        c.spoil(spoiled);
        std::ofstream(dir + "/obj_7.json", std::ios::trunc) << spoiled.dump();
        EXPECT_EQ(print.load_cached_data(dir), c.code) << c.name;
    }
    // Text that is not JSON at all gets the same code as a document with wrong content.
    std::ofstream(dir + "/obj_7.json", std::ios::trunc) << "{ not json";
    EXPECT_EQ(print.load_cached_data(dir), -57);

    // No files at all: nothing loaded, every object left without layers.
    const std::string empty = scratch.path("empty");
    fs::create_directory(empty);
    EXPECT_EQ(print.load_cached_data(empty), 0);
    EXPECT_TRUE(print.objects()[0]->layers().empty());
    EXPECT_TRUE(print.objects()[0]->first_layer_groups().empty());
}

TEST_F(CachedDataPrint, ObjectWithoutLoadedIdIsNamedAfterItsInstance) {
    // A loaded_id of 0 counts as not set, and the file name falls back to the instance's own id.
    model_object->instances[0]->loaded_id = 0;
    make_object(0);
    const std::string dir = scratch.path("cache");
    ASSERT_EQ(print.export_cached_data(dir, false), 0);
    const std::string name = "obj_" + std::to_string(model_object->instances[0]->id()) + ".json";
    const json doc = json::parse(cache_text(dir + "/" + name));
    // An object without layers still gets a file, in which the lists are written as empty arrays
    // and not left out.
    EXPECT_EQ(doc["layers"], json::array());
    EXPECT_EQ(doc["support_layers"], json::array());
}

// The JSON keeps four coordinates per box and no flag. A box of zeros has no extent, yet it must
// come back as defined and not as an unset box.
TEST(CachedDataValues, BoxesReadBackDefined) {
    Layer layer(0, nullptr, 0.2, 0.2, 0.1);
    const json j = {{"sliced_polygons", json::array()},
                    {"sliced_bboxes", {{0, 0, 0, 0}}},
                    {"overhang_polygons", json::array()},
                    {"overhang_bbox", {0, 0, 0, 0}},
                    {"layer_regions", json::array()}};
    extract_layer(j, layer);
    ASSERT_EQ(layer.sliced_bboxes.size(), 1u);
    EXPECT_TRUE(layer.sliced_bboxes[0].defined);
    EXPECT_TRUE(layer.overhang_bbox.defined);
}

// The message has to tell which list failed and where: layer index 3 and print_z 0.8, the latter
// printed with six decimals.
TEST(CachedDataValues, AnUnbuildableWallNamesItsListLayerAndHeight) {
    PrintRegion region(PrintRegionConfig(), 1);
    Layer layer(3, nullptr, 0.2, 0.8, 0.7);
    RegionLayer* r = layer.add_region(&region);
    json j = region_layer_to_json(*r);
    j["raw_slices"] = json::array({expolygon_to_json(cache_square(0, 10))});
    // No entity goes by the type "spiral", so building the perimeters throws.
    j["perimeters"]["entities"] = json::array({json{{"entity_type", "spiral"}}});
    try {
        convert_layer_region_from_json(j, *r);
        ADD_FAILURE() << "no exception";
    } catch (const FileIOError& e) {
        EXPECT_STREQ(e.what(), "Error while parsing perimeters at layer 3, print_z 0.800000");
    }
    // The conversion is not undone on failure: raw_slices was read before the perimeters and keeps
    // its one polygon.
    EXPECT_EQ(r->raw_slices.size(), 1u);
}

} // namespace
} // namespace Plyvex
