/*
 * Checks the speed and filament figures derived for single objects and volumes. Both depend on
 * values recorded beforehand from a whole print configuration and kept between calls, so each test
 * records its own before it asks. An object's or volume's own options are then weighed against
 * those records.
 */
#include "engine/model/ObjectPrintLimits.hpp"
#include "engine/config/static/PrintConfig.hpp"
#include "engine/model/FilamentTable.hpp"
#include "engine/model/Model.hpp"
#include "engine/model/ModelVolume.hpp"
#include "engine/model/RecordedPrintValues.hpp"
#include "engine/model/tests/MeshFixtures.hpp"

#include <gtest/gtest.h>

namespace Plyvex {
namespace {

// Replaces the recorded speeds that object_max_print_speed() falls back on. The four other speeds
// share one value.
void record_speeds(double inner, double outer, double others) {
    DynamicPrintConfig config;
    config.set_from_text("inner_wall_speed", std::to_string(inner));
    config.set_from_text("outer_wall_speed", std::to_string(outer));
    for (const char* key : {"sparse_infill_speed", "internal_solid_infill_speed",
                            "top_surface_speed", "support_speed"})
        config.set_from_text(key, std::to_string(others));
    record_max_print_speed(config, PrintConfig());
}

TEST(ObjectPrintLimits, MaxPrintSpeed) {
    Model model;
    ModelObject* object = model.add_object();
    record_speeds(100, 200, 80);
    EXPECT_EQ(object_max_print_speed(*object), 200.); // no own options: the recorded maximum

    object->config.config.set_from_text("inner_wall_speed", "50");
    EXPECT_EQ(object_max_print_speed(*object), 100.); // outer walls follow at 200 / 100 x 50

    object->config.config.set_from_text("outer_wall_speed", "30");
    object->config.config.set_from_text("support_speed", "90");
    // Among the object's own 50, 30 and 90 the largest counts. The outer wall is no longer derived
    // as 100.
    EXPECT_EQ(object_max_print_speed(*object), 90.); // its own outer wall speed wins

    record_speeds(0, 0, 0);
    Model still;
    ModelObject* fixed = still.add_object();
    fixed->config.config.set_from_text("inner_wall_speed", "0");
    // A maximum of 0 would be of no use as a speed, so 250 takes its place.
    EXPECT_EQ(object_max_print_speed(*fixed), 250.);
    fixed->config.config.set_from_text("inner_wall_speed", "40");
    EXPECT_EQ(object_max_print_speed(*fixed), 40.); // no recorded ratio: outer walls take 40
}

TEST(ObjectPrintLimits, FilamentTypeFactors) {
    DynamicPrintConfig config;
    config.set_from_text("filament_type", "PC;TPU;PETG;ABS");
    config.set_from_text("nozzle_temperature", "260");
    collect_filament_temperatures(config, 4);

    Model model;
    ModelObject* object = model.add_object();
    std::vector<const ModelVolume*> volumes;
    // Extruders count from 1, and the fifth has no filament in the table of four. It gets 200, the
    // same as PETG.
    for (int extruder = 1; extruder <= 5; ++extruder) {
        ModelVolume* volume = object->add_volume(TriangleMesh(test::tetrahedron()));
        volume->config.config.set_from_text("extruder", std::to_string(extruder));
        volumes.push_back(volume);
    }
    const double expected[] = {40., 1000., 200., 100., 200.};
    for (size_t i = 0; i < volumes.size(); ++i)
        EXPECT_EQ(filament_type_factor(*volumes[i]), expected[i]) << "extruder " << i + 1;
    // With no volumes the result is the starting value of 1250, and null entries are skipped.
    EXPECT_EQ(min_filament_type_factor({}), 1250.);
    EXPECT_EQ(min_filament_type_factor({nullptr, volumes[1]}), 1000.);
    EXPECT_EQ(min_filament_type_factor(volumes), 40.);
}

} // namespace
} // namespace Plyvex
