#pragma once

// A small processed print for the export tests: objects with layers and placed copies,
// options set in both the full and the print configuration, and a stand-in executable
// block that selects tool 0 and extrudes one line.

#include "engine/gcode/GCodeComposer.hpp"
#include "engine/gcode/GCodeOutputStream.hpp"
#include "engine/model/Model.hpp"
#include "engine/model/ModelInstance.hpp"
#include "engine/model/ModelObject.hpp"
#include "engine/model/tests/MeshFixtures.hpp"
#include "engine/multimaterial/ToolPlanConstruction.hpp"
#include "engine/print/Layer.hpp"
#include "engine/print/Print.hpp"
#include "engine/print/RegionLayer.hpp"
#include "engine/print/SupportLayer.hpp"
#include "engine/slicing/ExtrusionPath.hpp"
#include "testing/ScratchDir.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace Plyvex::export_test {

class TestPrint : public Print {
public:
    // Sets the option in the full configuration and, when it is one, in the print's.
    void set(const std::string& key, const std::string& text) {
        m_full_print_config.set_from_text(key, text);
        if (config().has(key))
            config().set_from_text(key, text);
    }
    DynamicPrintConfig& full() { return m_full_print_config; }

    // An object with one layer per height (and optional support layers) and `copies`
    // placements 30 mm apart, over a 10 mm cube of the model.
    PrintObject* add_object(const std::string& name, const std::vector<double>& heights,
                            size_t copies, const std::vector<double>& support_heights = {}) {
        ModelObject* model_object = model().add_object();
        model_object->name = name;
        model_object->add_volume(TriangleMesh(test::cube(10, Vec3f(5, 5, 5))));
        auto* object = new PrintObject(this);
        objects().push_back(object);
        for (size_t i = 0; i < copies; ++i) {
            ModelInstance* instance = model_object->add_instance();
            instance->transformation.set_offset(Vec3d(20 + 30. * double(i), 20, 0));
            // Label ids that do not depend on how many objects the process made before.
            instance->use_loaded_id_for_label = true;
            instance->loaded_id = 100 + objects().size() * 10 + i;
            object->instances().push_back(
                {object, instance, Point(int32_t(20e6 + 30e6 * double(i)), int32_t(20e6))});
        }
        add_test_layers(*object, heights, support_heights);
        return object;
    }

    // The same, with something to print on every layer and support layer.
    PrintObject* add_printing_object(const std::string& name, const std::vector<double>& heights,
                                     size_t copies,
                                     const std::vector<double>& support_heights = {}) {
        PrintObject* object = add_object(name, heights, copies, support_heights);
        for (Layer* layer : object->layers())
            extrude_in(layer);
        for (SupportLayer* layer : object->support_layers())
            extrude_in(layer);
        return object;
    }

    // Gives the layer (or support layer) an extrusion, so that it prints.
    static void extrude_in(Layer* layer) {
        ExtrusionPath path(ExtrusionRole::SparseInfill);
        if (auto* support = dynamic_cast<SupportLayer*>(layer))
            support->support_fills.append_moved(path);
        else
            layer->add_region(nullptr)->fills.append_moved(path);
    }

    // One layer per height (each as thick as the step from the one below) and
    // one 0.2 mm support layer per support height.
    static void add_test_layers(PrintObject& object, const std::vector<double>& heights,
                                const std::vector<double>& support_heights) {
        double below = 0;
        for (size_t i = 0; i < heights.size(); ++i) {
            object.layers().push_back(
                new Layer(i, &object, heights[i] - below, heights[i], heights[i]));
            below = heights[i];
        }
        for (size_t i = 0; i < support_heights.size(); ++i)
            object.add_support_layer(int32_t(i), 0, 0.2, support_heights[i]);
    }
};

// The executable block while its own stage is not in place.
inline void install_stand_in_block() {
    GCodeComposer::install_executable_block_writer(
        [](GCodeComposer& composer, const Print&, GCodeOutputStream& stream) {
            composer.writer.rebuild_extruders({0});
            stream.write(composer.writer.emit_tool_change(0));
            stream.write(composer.writer.extrude_line_to(Vec2d(10, 10), 1.5));
        });
}

inline std::string read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

inline std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

class ExportTest : public testing::Test {
protected:
    void SetUp() override {
        install_stand_in_block();
        install_tool_plan_construction();
    }
    void TearDown() override { GCodeComposer::install_executable_block_writer(nullptr); }

    // Exports `print` to `name` in the scratch folder and returns the file's text.
    std::string export_to(TestPrint& print, const std::string& name,
                          const ThumbnailsCallback& thumbnails = nullptr) {
        GCodeComposer composer;
        composer.export_gcode(print, scratch.path(name), nullptr, thumbnails);
        return read_file(scratch.path(name));
    }

    testing_support::ScratchDir scratch;
};

} // namespace Plyvex::export_test
