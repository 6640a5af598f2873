/*
 * Pins two figures against configs set from text: a length looked up from the filaments of some
 * volumes, and the highest speed of an object. The functions under test receive just the volumes
 * or the object, so the collecting or recording call has to run before them and leave its result
 * where they can find it.
 */
#include "engine/model/BrimSizingInputs.hpp"

#include "engine/config/static/PrintConfig.hpp"

#include "engine/model/FilamentTable.hpp"
#include "engine/model/Model.hpp"
#include "engine/model/ModelObject.hpp"
#include "engine/model/ModelVolume.hpp"
#include "engine/model/RecordedPrintValues.hpp"
#include "engine/model/tests/MeshFixtures.hpp"

#include <gtest/gtest.h>

namespace Plyvex {
namespace {

TEST(BrimSizingInputsTest, ThermalLengthIsTheShortestOfTheVolumesFilaments) {
    DynamicPrintConfig config;
    config.set_from_text("filament_type", "PLA;TPU;PC;PET-CF");
    collect_filament_temperatures(config, 4);
    Model model;
    ModelObject* object = model.add_object();
    std::vector<const ModelVolume*> volumes;
    for (int extruder : {1, 2, 3, 4, 9}) {
        ModelVolume* volume = object->add_volume(TriangleMesh(test::cube(1)));
        volume->config.config.set_from_text("extruder", std::to_string(extruder));
        volumes.push_back(volume);
    }
    struct Case {
        std::vector<size_t> volumes;
        double expected;
    };
    // Entries are positions in `volumes`, not extruder numbers: {1, 3} is TPU and PET-CF, whose
    // shorter length is 100. No volume at all gives 1250, and extruder 9, past the four filaments,
    // gives the same 200 as PLA.
    for (const Case& c : {Case{{}, 1250.}, Case{{0}, 200.}, Case{{1}, 1000.}, Case{{1, 3}, 100.},
                          Case{{0, 2}, 40.}, Case{{4}, 200.}}) {
        std::vector<const ModelVolume*> chosen;
        for (size_t i : c.volumes)
            chosen.push_back(volumes[i]);
        EXPECT_EQ(thermal_reference_length(chosen), c.expected) << c.volumes.size();
    }
}

TEST(BrimSizingInputsTest, MaxSpeedPrefersTheObjectsOwnSettings) {
    DynamicPrintConfig speeds;
    for (const char* key : recorded_speed_keys)
        speeds.set_from_text(key, "0");
    const PrintConfig print_config;
    record_max_print_speed(speeds, print_config);
    Model model;
    ModelObject* object = model.add_object();
    EXPECT_EQ(model_object_max_speed(*object), 250.); // nothing above 0

    speeds.set_from_text("sparse_infill_speed", "120");
    record_max_print_speed(speeds, print_config);
    EXPECT_EQ(model_object_max_speed(*object), 120.);
    object->config.config.set_from_text("sparse_infill_speed", "80");
    object->config.config.set_from_text("support_speed", "90");
    // The recorded 120 belonged to sparse_infill_speed, which the object now overrides with 80, so
    // its support speed of 90 is the highest left.
    EXPECT_EQ(model_object_max_speed(*object), 90.);
    // A small-perimeter speed in percent is taken of the outer wall speed.
    object->config.config.set_from_text("outer_wall_speed", "60");
    object->config.config.set_from_text("small_perimeter_speed", "200%");
    // 200% of 60 is 120, which beats the support speed of 90.
    EXPECT_EQ(model_object_max_speed(*object), 120.);
}

} // namespace
} // namespace Plyvex
