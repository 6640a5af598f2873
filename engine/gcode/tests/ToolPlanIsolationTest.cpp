// Tool plans of different prints share nothing: the object plans of a
// two-object print come out the same whether or not another print's plan is
// alive, and building them leaves the other plan's layers and custom G-code
// untouched, also after that print is gone.

#include "engine/gcode/tests/ExportFixture.hpp"
#include "engine/print/PrintRegion.hpp"
#include "engine/print/RegionLayer.hpp"
#include "engine/slicing/ExtrusionPath.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>

namespace Plyvex::export_test {
namespace {

PrintRegionConfig isolation_region_config(int walls, int infill) {
    PrintRegionConfig config;
    config.wall_filament.value = walls;
    config.solid_infill_filament.value = infill;
    config.sparse_infill_filament.value = infill;
    return config;
}

// Every layer of the object gets walls and sparse infill of `region`.
void add_isolation_extrusions(PrintObject& object, const PrintRegion& region) {
    for (Layer* layer : object.layers()) {
        RegionLayer* region_layer = layer->add_region(&region);
        ExtrusionPath wall(ExtrusionRole::OuterWall);
        region_layer->perimeters.append_moved(wall);
        ExtrusionPath infill(ExtrusionRole::SparseInfill);
        region_layer->fills.append_moved(infill);
    }
}

// Everything a plan decides, with the custom G-code its layers carry and
// whether each purge plan names its own layer.
std::string describe_plan(const ToolChangePlan& plan) {
    std::ostringstream text;
    text << plan.first_extruder << ' ' << plan.last_extruder << " [";
    for (uint32_t extruder : plan.all_extruders)
        text << extruder << ' ';
    text << "]\n";
    for (const LayerToolSet& layer : plan.layers) {
        text << layer.print_z << ':';
        for (uint32_t extruder : layer.extruders)
            text << ' ' << extruder;
        text << " object " << layer.prints_object << " tower " << layer.prints_tower << " skirt "
             << layer.prints_skirt << " override " << layer.override_extruder;
        if (layer.custom_gcode)
            text << " gcode " << layer.custom_gcode->type << '@' << layer.custom_gcode->print_z
                 << ' ' << layer.custom_gcode->extra;
        text << (layer.purge_plan.layer == &layer ? " own" : " foreign") << '\n';
    }
    return text.str();
}

void set_two_filaments(TestPrint& print) {
    print.set("filament_diameter", "1.75,1.75");
    print.set("print_sequence", "by object");
}

void add_pause(TestPrint& print, double print_z, const std::string& extra) {
    CustomGCodeItem item;
    item.print_z = print_z;
    item.type = 1;
    item.extra = extra;
    CustomGCodeInfo& info = print.model().custom_gcodes_per_plate[print.model().current_plate];
    info.mode = 3;
    info.gcodes.push_back(item);
}

std::vector<double> isolation_heights(size_t count, double first) {
    std::vector<double> heights;
    for (size_t i = 0; i < count; ++i)
        heights.push_back(first + 0.2 * double(i));
    return heights;
}

class ToolPlanIsolation : public ExportTest {
protected:
    // The two-object print: a short object on filament 1 with infill on 2,
    // a taller one on filament 2, and two pauses on the plate.
    void fill_two_objects(TestPrint& print) {
        set_two_filaments(print);
        add_isolation_extrusions(*print.add_object("short", isolation_heights(6, 0.2), 1), mixed);
        add_isolation_extrusions(*print.add_object("tall", isolation_heights(12, 0.2), 1), second);
        add_pause(print, 0.6, "pause short");
        add_pause(print, 1.8, "pause tall");
    }
    // Object plans as the by-object export builds them, with custom G-code bound.
    static std::string object_plans(TestPrint& print) {
        std::string text;
        for (PrintObject* object : print.objects()) {
            ToolChangePlan plan = ToolChangePlan::for_object(*object, NO_EXTRUDER, false);
            plan.attach_custom_gcodes(print);
            text += describe_plan(plan) + "--\n";
        }
        return text;
    }

    PrintRegion mixed{isolation_region_config(1, 2), 1};
    PrintRegion second{isolation_region_config(2, 2), 2};
    PrintRegion third{isolation_region_config(1, 1), 3};
};

TEST_F(ToolPlanIsolation, ObjectPlansIgnoreAnotherLivePlan) {
    std::string alone;
    {
        TestPrint print;
        fill_two_objects(print);
        alone = object_plans(print);
    }
    // The short object takes turns on two filaments, and the plate's pauses are bound.
    EXPECT_NE(alone.find("0.4: 1 0 object"), std::string::npos);
    EXPECT_NE(alone.find("pause short"), std::string::npos);
    EXPECT_NE(alone.find("pause tall"), std::string::npos);
    EXPECT_EQ(alone.find("foreign"), std::string::npos);

    auto other = std::make_unique<TestPrint>();
    set_two_filaments(*other);
    add_isolation_extrusions(*other->add_object("other", isolation_heights(8, 0.25), 1), third);
    add_pause(*other, 1.05, "pause other");
    auto other_plan = std::make_unique<ToolChangePlan>(*other, NO_EXTRUDER, false);
    other_plan->attach_custom_gcodes(*other);
    const std::string other_before = describe_plan(*other_plan);
    ASSERT_NE(other_before.find("pause other"), std::string::npos);

    TestPrint print;
    fill_two_objects(print);
    std::vector<ToolChangePlan> plans;
    for (PrintObject* object : print.objects()) {
        plans.push_back(ToolChangePlan::for_object(*object, NO_EXTRUDER, false));
        plans.back().attach_custom_gcodes(print);
    }
    std::string together;
    for (const ToolChangePlan& plan : plans)
        together += describe_plan(plan) + "--\n";
    EXPECT_EQ(together, alone);
    EXPECT_EQ(describe_plan(*other_plan), other_before);

    // The plans own their items: they outlive the other print and its plan
    // and still read the same (ASan sees any dangling item).
    other_plan.reset();
    other.reset();
    print.model().custom_gcodes_per_plate.clear();
    std::string after;
    for (const ToolChangePlan& plan : plans)
        after += describe_plan(plan) + "--\n";
    EXPECT_EQ(after, alone);
}

} // namespace
} // namespace Plyvex::export_test
