// The parsed SVG image of an embossed shape: its recorded form, a record
// compared with itself, one changed field at a time, and baselines whose SVG
// records have the wrong kinds or lack keys.

#include "baseline/tests/BaselineFixture.hpp"

#include "baseline/BaselineDocument.hpp"
#include "baseline/CompareSvg.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <tuple>

namespace {

using kvbaseline::Json;

// Records a fresh copy of the fixture image. compared_svg_image builds its image from the same
// fixture, so this record matches it until a test changes a field. The temporary image lives until
// the end of the full expression, which is long enough for the encoder to read it.
Json encoded_svg_test_image() {
    Json image;
    kvbaseline::encode_svg_image(image, *baseline_test::svg_test_image());
    return image;
}

// The comparison's result and the lines it printed.
std::pair<bool, std::vector<std::string>> compared_svg_image(const Json& baseline) {
    // Kept in a local so that the image outlives the comparison, which takes it by reference.
    const auto image = baseline_test::svg_test_image();
    kvbaseline::CompareContext context;
    baseline_test::StdoutLines lines;
    // The result is stored before take() is called, so the lines returned are those this
    // comparison printed.
    const bool equal = kvbaseline::compare_svg_image(baseline, *image, context);
    return {equal, lines.take()};
}

TEST(BaselineSvgRecords, ImageIsRecordedInItsParserLayout) {
    const Json image = encoded_svg_test_image();
    EXPECT_EQ(image.at("width"), 120.0);
    EXPECT_EQ(image.at("height"), 80.5);
    ASSERT_EQ(image.at("shape").size(), 2u);

    // The first shape carries a colour fill, a gradient stroke and two paths; the second covers
    // the full-length id and a fill of type 0.
    const Json& logo = image.at("shape").at(0);
    std::vector<std::string> keys;
    for (const auto& [key, value] : logo.items())
        keys.push_back(key);
    // No line join; every other field of the shape.
    EXPECT_EQ(keys, (std::vector<std::string>{"bounds", "fill", "fillRule", "flags", "id",
                                              "miterLimit", "opacity", "paths", "stroke",
                                              "strokeDashArray", "strokeDashCount",
                                              "strokeDashOffset", "strokeLineCap", "strokeWidth"}));
    EXPECT_EQ(logo.at("id"), "logo");
    // Single precision widened to double.
    EXPECT_EQ(logo.at("opacity").get<double>(), double(0.8f));
    // All 8 slots of the dash buffer are recorded although the shape's dash count is 3, so a
    // change in an unused slot, such as index 7, is also a difference.
    EXPECT_EQ(logo.at("strokeDashArray").size(), 8u);
    // The kind of number matters as well as its value: the comparison reports an integral baseline
    // against a floating point entity as a type difference before it looks at values.
    EXPECT_TRUE(logo.at("strokeLineCap").is_number_integer());
    EXPECT_TRUE(logo.at("flags").is_number_unsigned());
    // A colour paint holds its colour alone, a gradient paint its gradient alone.
    EXPECT_EQ(logo.at("fill"), (Json{{"type", 1}, {"color", 0xFF3366CCu}}));
    // The stroke is the gradient case of the rule above, so its colour key must be absent rather
    // than zero.
    const Json& gradient = logo.at("stroke").at("gradient");
    EXPECT_FALSE(logo.at("stroke").contains("color"));
    EXPECT_EQ(gradient.at("xform").size(), 6u);
    EXPECT_EQ(gradient.at("nstops"), 2);
    EXPECT_EQ(gradient.at("stops").at(1), (Json{{"color", 0xFF00FF00u}, {"offset", 0.5}}));
    ASSERT_EQ(logo.at("paths").size(), 2u);
    // Two numbers per point: the path's npts of 4 gives 4 * 2 = 8 coordinates. Index 6 is
    // therefore the x of the last point.
    EXPECT_EQ(logo.at("paths").at(0).at("pts").size(), 8u);
    EXPECT_EQ(logo.at("paths").at(0).at("pts").at(6).get<double>(), double(0.1f));
    EXPECT_EQ(logo.at("paths").at(1).at("closed"), 0);

    // An id that fills all 64 bytes has no terminating zero: all of it counts.
    const Json& band = image.at("shape").at(1);
    EXPECT_EQ(band.at("id"), std::string(64, 'b'));
    EXPECT_EQ(band.at("fill"), (Json{{"type", 0}}));
    EXPECT_EQ(band.at("stroke").at("type"), 3);
    // The number of stops follows the gradient at hand: three here, two in the first shape's
    // stroke.
    EXPECT_EQ(band.at("stroke").at("gradient").at("stops").size(), 3u);
}

TEST(BaselineSvgRecords, RecordComparedWithItsImageMatchesSilently) {
    // Both sides come from the same fixture, so any line printed here means that the encoder and
    // the comparison disagree about the layout.
    const auto [equal, lines] = compared_svg_image(encoded_svg_test_image());
    EXPECT_TRUE(equal);
    EXPECT_EQ(lines, std::vector<std::string>{});
}

// Sets counts larger than the data behind them and checks that the encoder and the comparison both
// keep to the data.
TEST(BaselineSvgRecords, CountsPastTheirBuffersAreNeverRead) {
    auto image = std::make_shared<Plyvex::SvgImage>();
    image->shapes = std::make_unique<Plyvex::SvgShape>();
    Plyvex::SvgShape& shape = *image->shapes;
    shape.paths = baseline_test::svg_test_path({1.f, 2.f, 3.f, 4.f}, false);
    // The path holds four floats, that is two points. Trusting a count of 1000 would mean reading
    // 2000 floats.
    shape.paths->npts = 1000;
    shape.fill.type = 2;
    shape.fill.gradient = baseline_test::svg_test_gradient(0, {1u});
    // One stop exists, while the count claims 50.
    shape.fill.gradient->nstops = 50;
    // A gradient paint without its gradient is recorded as null.
    shape.stroke.type = 3;
    Json record;
    kvbaseline::encode_svg_image(record, *image);
    const Json& recorded = record.at("shape").at(0);
    // The array's length comes from the stored coordinates, while npts is recorded as it stands.
    // The record can therefore hold 4 numbers beside a count of 1000.
    EXPECT_EQ(recorded.at("paths").at(0).at("pts").size(), 4u);
    EXPECT_EQ(recorded.at("paths").at(0).at("npts"), 1000);
    EXPECT_EQ(recorded.at("fill").at("gradient").at("stops").size(), 1u);
    EXPECT_TRUE(recorded.at("stroke").at("gradient").is_null());

    kvbaseline::CompareContext context;
    baseline_test::StdoutLines lines;
    // The oversized counts must not lead the comparison past the buffers either, and the null
    // gradient has to match the image's missing one.
    EXPECT_TRUE(kvbaseline::compare_svg_image(record, *image, context));
    EXPECT_EQ(lines.take(), std::vector<std::string>{});
}

// One change to a record and the message it should cause. The pointer is a JSON Pointer:
// "/shape/0/fill/color" leads to the colour of the first shape's fill, and an empty pointer means
// the whole record.
struct SvgMutation {
    const char* pointer;
    // No value: the member is removed.
    std::optional<Json> value;
    // An empty line has two meanings: in the test of changed fields it expects a silent match, in
    // the test of hostile records it expects a failure whose wording is not checked.
    std::string line;
};

Json svg_mutated(const Json& original, const SvgMutation& row) {
    // Works on a copy, so each row starts from the untouched record and changes do not add up.
    Json mutated = original;
    const Json::json_pointer pointer(row.pointer);
    if (row.value) {
        // operator[] creates a member that is missing, which the strokeLineJoin row needs; at()
        // would throw there. With an empty pointer it yields the root, so the whole record is
        // replaced.
        mutated[pointer] = *row.value;
        return mutated;
    }
    // A member can only be erased through its container. For "/shape/0/paths/1" the parent is the
    // paths array and the last token is "1".
    Json& parent = mutated.at(pointer.parent_pointer());
    // Arrays erase by position and objects by key. Erasing from an array with a string key throws,
    // so the token is turned into a number first.
    if (parent.is_array())
        parent.erase(std::stoul(pointer.back()));
    else
        parent.erase(pointer.back());
    return mutated;
}

TEST(BaselineSvgRecords, EachChangedFieldReportsItsDifference) {
    const Json original = encoded_svg_test_image();
    // Expected paths name the nesting but not the array index: a change at paths/0/pts/3 reads
    // shape->paths->pts. Floats appear with six decimals, so 0.8f reads 0.800000, and colours
    // appear in decimal, so 0xFF3366CC reads 4281558732. The height row replaces 80.5 with the
    // integer 80 and gets the type message, not a value message.
    const std::vector<SvgMutation> rows = {
        {"/width", Json(121.0),
         "error:widthThe baseline value is 121.000000 while the entity value is 120.000000"},
        {"/height", Json(80),
         "error:heightThe baseline type is 'integral' while the entity type is "
         "'floating_point'"},
        {"/shape/0/id", Json("logo2"),
         "error:shape->idThe baseline value is logo2 while the entity value is logo"},
        {"/shape/0/fill/type", Json(2),
         "error:shape->fill->typeThe baseline value is 2 while the entity value is 1"},
        {"/shape/0/fill/color", Json(7u),
         "error:shape->fill->colorThe baseline value is 7 while the entity value is 4281558732"},
        {"/shape/0/opacity", Json(0.5),
         "error:shape->opacityThe baseline value is 0.500000 while the entity value is 0.800000"},
        {"/shape/0/strokeWidth", Json(2.0),
         "error:shape->strokeWidthThe baseline value is 2.000000 while the entity value is "
         "1.500000"},
        {"/shape/0/strokeDashOffset", Json(1.0),
         "error:shape->strokeDashOffsetThe baseline value is 1.000000 while the entity value is "
         "0.000000"},
        {"/shape/0/strokeDashArray/7", Json(3.0),
         "error:shape->strokeDashArrayThe baseline value is 3.000000 while the entity value is "
         "0.000000"},
        {"/shape/0/strokeDashCount", Json(2),
         "error:shape->strokeDashCountThe baseline value is 2 while the entity value is 3"},
        {"/shape/0/strokeLineCap", Json(0),
         "error:shape->strokeLineCapThe baseline value is 0 while the entity value is 2"},
        {"/shape/0/miterLimit", Json(5.0),
         "error:shape->miterLimitThe baseline value is 5.000000 while the entity value is "
         "4.000000"},
        {"/shape/0/fillRule", Json(0),
         "error:shape->fillRuleThe baseline value is 0 while the entity value is 1"},
        {"/shape/0/flags", Json(0u),
         "error:shape->flagsThe baseline value is 0 while the entity value is 1"},
        {"/shape/0/bounds/2", Json(99.0),
         "error:shape->boundsThe baseline value is 99.000000 while the entity value is "
         "100.000000"},
        {"/shape/0/paths/0/pts/3", Json(1.0),
         "error:shape->paths->ptsThe baseline value is 1.000000 while the entity value is "
         "0.000000"},
        {"/shape/0/paths/0/npts", Json(5),
         "error:shape->paths->nptsThe baseline value is 5 while the entity value is 4"},
        {"/shape/0/paths/1/closed", Json(1),
         "error:shape->paths->closedThe baseline value is 1 while the entity value is 0"},
        {"/shape/0/paths/1/bounds/0", Json(11.0),
         "error:shape->paths->boundsThe baseline value is 11.000000 while the entity value is "
         "10.000000"},
        {"/shape/0/stroke/gradient/xform/4", Json(11.0),
         "error:shape->stroke->gradient->xformThe baseline value is 11.000000 while the entity "
         "value is 10.000000"},
        {"/shape/0/stroke/gradient/spread", Json(0),
         "error:shape->stroke->gradient->spreadThe baseline value is 0 while the entity value is "
         "1"},
        {"/shape/0/stroke/gradient/fx", Json(0.5),
         "error:shape->stroke->gradient->fxThe baseline value is 0.500000 while the entity value "
         "is 0.250000"},
        {"/shape/0/stroke/gradient/fy", Json(0.5),
         "error:shape->stroke->gradient->fyThe baseline value is 0.500000 while the entity value "
         "is 0.750000"},
        {"/shape/0/stroke/gradient/nstops", Json(3),
         "error:shape->stroke->gradient->nstopsThe baseline value is 3 while the entity value is "
         "2"},
        {"/shape/0/stroke/gradient/stops/0/color", Json(1u),
         "error:shape->stroke->gradient->stops->colorThe baseline value is 1 while the entity "
         "value is 4278190335"},
        {"/shape/0/stroke/gradient/stops/1/offset", Json(0.25),
         "error:shape->stroke->gradient->stops->offsetThe baseline value is 0.250000 while the "
         "entity value is 0.500000"},
        {"/shape/1/id", Json(std::string(63, 'b')),
         "error:shape->idThe baseline value is " + std::string(63, 'b') +
             " while the entity value is " + std::string(64, 'b')},
        // The line join is not recorded: a baseline that has one is not read.
        {"/shape/0/strokeLineJoin", Json(2), ""},
    };
    for (const SvgMutation& row : rows) {
        // The messages carry no array index, so the pointer is added to a failure to tell which
        // row it came from.
        SCOPED_TRACE(row.pointer);
        const Json mutated = svg_mutated(original, row);
        const auto [equal, lines] = compared_svg_image(mutated);
        if (row.line.empty()) {
            EXPECT_TRUE(equal);
            EXPECT_EQ(lines, std::vector<std::string>{});
        } else {
            EXPECT_FALSE(equal);
            // The whole list is compared, so one changed field must give exactly one line. Raising
            // nstops to 3, for example, must not also raise a complaint about the two recorded
            // stops.
            EXPECT_EQ(lines, std::vector<std::string>{row.line});
        }
    }
}

TEST(BaselineSvgRecords, HostileRecordsFailWithoutThrowing) {
    const Json original = encoded_svg_test_image();
    // These rows replace objects, arrays and numbers by other kinds or remove them. 1e300 stands
    // where npts is expected and is far beyond any int, and removing paths/1 leaves one recorded
    // path against the image's two.
    const std::vector<SvgMutation> rows = {
        {"", Json::array({1, 2}),
         "error:widthThe baseline does NOT have object named width while the object does"},
        {"/shape", Json("shapes"),
         "error:shapeThe baseline is not an array while the entity group is."},
        {"/shape", Json::array(), "error:shapeThe baseline is empty while the entity is NOT"},
        {"/shape/0", Json(7), ""},
        {"/shape/0/fill", Json(nullptr),
         "error:shape->fill->typeThe baseline does NOT have object named type while the object "
         "does"},
        {"/shape/0/fill/color", Json("red"),
         "error:shape->fill->colorThe baseline type is 'string' while the entity type is "
         "'integral'"},
        {"/shape/0/stroke/gradient", Json::object(),
         "error:shape->stroke->gradientThe baseline is empty while the entity is NOT"},
        {"/shape/0/stroke/gradient/stops", Json::object({{"a", 1}}),
         "error:shape->stroke->gradient->stopsThe baseline is not an array while the entity group "
         "is."},
        {"/shape/0/stroke/gradient/stops/0", Json::array({1}),
         "error:shape->stroke->gradient->stops->colorThe baseline does NOT have object named color "
         "while the object does"},
        {"/shape/0/paths/0/pts", Json(1e300),
         "error:shape->paths->ptsThe baseline is not an array while the entity group is."},
        {"/shape/0/paths/0/npts", Json(1e300), ""},
        {"/shape/0/paths/1", std::nullopt,
         "error:shape->pathsThe baseline group size is1while "
         "the entity group size is2"},
        {"/shape/0/id", std::nullopt,
         "error:shape->idThe baseline does NOT have object named id while the object does"},
        {"/shape/0/strokeDashArray", Json(true),
         "error:shape->strokeDashArrayThe baseline is not an array while the entity group is."},
    };
    for (const SvgMutation& row : rows) {
        SCOPED_TRACE(row.pointer);
        const Json mutated = svg_mutated(original, row);
        // Starts as true so that a throw, which skips the assignment, also fails the check that
        // the records differ.
        bool equal = true;
        std::vector<std::string> lines;
        // std::tie assigns to variables declared outside. Structured bindings made inside the
        // macro's statement would not be visible to the checks after it.
        EXPECT_NO_THROW(std::tie(equal, lines) = compared_svg_image(mutated));
        EXPECT_FALSE(equal);
        if (!row.line.empty()) {
            // front() on an empty vector is undefined, so a missing line has to stop the test
            // here. This ends the whole test, not just the row.
            ASSERT_FALSE(lines.empty());
            // Only the first line is fixed, because one wrong kind can cause several: a null fill
            // lacks its type and its colour.
            EXPECT_EQ(lines.front(), row.line);
        }
    }
}

} // namespace
