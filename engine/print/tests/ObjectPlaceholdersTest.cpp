/*
 * Checks what a print reports about itself: the counts, scale and file name offered as
 * placeholders, and the box, area, height and name of an object's first layer. The placeholder
 * test fills a new config after each change to the model, and the bounds test asks before and
 * after the object gets a layer.
 */
#include "engine/print/ObjectPlaceholders.hpp"
#include "engine/config/options/ConfigOptionScalars.hpp"
#include "engine/config/options/ConfigOptionVectors.hpp"
#include "engine/model/ModelInstance.hpp"
#include "engine/model/ModelObject.hpp"
#include "engine/print/FirstLayerBounds.hpp"
#include "engine/print/Layer.hpp"
#include "engine/print/Print.hpp"

#include <gtest/gtest.h>

namespace Plyvex {
namespace {

TEST(ObjectPlaceholders, CountPrintableInstancesAndNameTheInput) {
    Print print;
    ModelObject* first = print.model().add_object();
    first->input_file = "C:/models/gear.part.stl";
    first->add_instance();
    ModelInstance* scaled = first->add_instance();
    scaled->transformation.set_scaling_factor(Vec3d(2, 1, 0.5));
    // Not fully inside the print volume, so it does not count. Two instances remain, and the
    // scaled one is the last of them.
    first->add_instance()->print_volume_state = ModelInstancePrintVolumeState::PartlyOutside;
    ModelObject* second = print.model().add_object();
    second->name = "other";
    // An object without a printable instance is not counted either, so num_objects stays 1.
    second->add_instance()->printable = false;

    DynamicConfig v;
    set_object_placeholders(print, v, ".gcode");
    EXPECT_EQ(v.option<ConfigOptionInt>("num_objects")->value, 1);
    EXPECT_EQ(v.option<ConfigOptionInt>("num_instances")->value, 2);
    // The last printable instance gives the scale.
    EXPECT_EQ(v.option<ConfigOptionStrings>("scale")->values,
              (std::vector<std::string>{"x:200% y:100% z:50%"}));
    // No name: the input file's last component before its last dot.
    EXPECT_EQ(v.option<ConfigOptionString>("input_filename_base")->value, "gear.part");
    EXPECT_EQ(v.option<ConfigOptionString>("input_filename")->value, "gear.part.gcode");

    first->name = "bracket";
    DynamicConfig named;
    set_object_placeholders(print, named, ".gcode");
    // The object's name goes before its input file, which is still set.
    EXPECT_EQ(named.option<ConfigOptionString>("input_filename")->value, "bracket.gcode");

    // Nothing printable: counts of 0 and no file name.
    Print empty;
    empty.model().add_object()->add_instance()->printable = false;
    DynamicConfig none;
    set_object_placeholders(empty, none, ".gcode");
    EXPECT_EQ(none.option<ConfigOptionInt>("num_objects")->value, 0);
    EXPECT_FALSE(none.has("input_filename"));
}

TEST(FirstLayerBounds, IslandsAtTheFirstInstance) {
    Print print;
    print.set_plate_origin(Vec3d(1, 2, 0));
    ModelObject* model = print.model().add_object();
    model->name = "cube";
    auto* object = new PrintObject(&print);
    print.objects().push_back(object);
    // With a brim the box brim generation stored is reported instead.
    object->config().brim_type.value = btNoBrim;
    // Only this first position matters; the second, far away, would widen the box. The plate
    // origin is subtracted at a million units per millimetre: 5000000 - 1000000 and 6000000 -
    // 2000000 both give 4000000, the box's lower corner.
    object->instances().push_back({object, model->add_instance(), Point(5000000, 6000000)});
    object->instances().push_back({object, model->add_instance(), Point(90000000, 0)});

    float area = 0, height = 0;
    std::string name;
    // Without layers the box is undefined, but the name is filled in already.
    EXPECT_FALSE(first_layer_bounds(*object, area, height, name).defined);
    EXPECT_EQ(name, "cube");
    EXPECT_EQ(area, 0);

    auto* layer = new Layer(0, object, 0.25, 0.25, 0.25);
    object->layers().push_back(layer);
    layer->sliced_polygons.emplace_back(
        Polygon({{0, 0}, {1000000, 0}, {1000000, 1000000}, {0, 1000000}}));
    // The boxes go with the polygons, one for each, and are filled by hand here.
    layer->sliced_bboxes.emplace_back(Point(0, 0), Point(1000000, 1000000));
    const BoundingBox box = first_layer_bounds(*object, area, height, name);
    EXPECT_EQ(box.min, Point(4000000, 4000000));
    EXPECT_EQ(box.max, Point(5000000, 5000000));
    EXPECT_FLOAT_EQ(height, 0.25f);
    // The area is in squared units: a million by a million is 1e12.
    EXPECT_FLOAT_EQ(area, 1e12f);
}

} // namespace
} // namespace Plyvex
