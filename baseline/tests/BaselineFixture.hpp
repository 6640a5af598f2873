/*
 * Builds a fixed slice input in memory, lends it to a baseline object by address, and gathers what
 * a comparison leaves behind: the lines on standard output and the files in a scratch folder. A
 * test creates the folders first, so that the registry points at them, then the input, then the
 * baseline that reads the input. The output capture is opened just before the comparison and taken
 * before the results are checked. Tests quote many of the values set here in their expected lines,
 * so changing a value means changing those lines too.
 */
#pragma once
// A rich slice input for the baseline tests (painted, cut, text and shape
// volumes, height ranges, a material, resin records), a capture of the
// comparison lines on standard output, and a compare run in a scratch folder.

#include "baseline/BaselineRegistry.hpp"
#include "baseline/BaselineTarnInput.hpp"

#include "engine/config/DynamicPrintConfig.hpp"
#include "engine/model/Model.hpp"
#include "engine/model/ModelMaterial.hpp"
#include "engine/model/ModelObject.hpp"
#include "engine/model/ModelVolume.hpp"
#include "engine/model/SvgImage.hpp"
#include "engine/model/tests/MeshFixtures.hpp"

#include "testing/ScratchDir.hpp"

#include <gtest/gtest.h>

#include <Eigen/Geometry>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace baseline_test {

// A path of `points` (x, y pairs), with bounds from its points.
inline std::unique_ptr<Plyvex::SvgPath> svg_test_path(std::vector<float> points, bool closed) {
    // Needs at least one pair, because the bounds start from the first point. Points (10, 10) and
    // (20, 30) give npts 2 and bounds {10, 10, 20, 30}.
    auto path = std::make_unique<Plyvex::SvgPath>();
    path->npts = int32_t(points.size() / 2);
    path->closed = closed ? 1 : 0;
    path->bounds = {points[0], points[1], points[0], points[1]};
    for (size_t i = 0; i + 1 < points.size(); i += 2) {
        path->bounds[0] = std::min(path->bounds[0], points[i]);
        path->bounds[1] = std::min(path->bounds[1], points[i + 1]);
        path->bounds[2] = std::max(path->bounds[2], points[i]);
        path->bounds[3] = std::max(path->bounds[3], points[i + 1]);
    }
    // Moved only after the count and the bounds have been read, since the move takes the contents
    // of `points`.
    path->pts = std::move(points);
    return path;
}

inline std::unique_ptr<Plyvex::SvgGradient> svg_test_gradient(int8_t spread,
                                                              std::vector<uint32_t> colours) {
    auto gradient = std::make_unique<Plyvex::SvgGradient>();
    gradient->xform = {0.5f, 0.f, 0.f, 0.5f, 10.f, 20.f};
    gradient->spread = spread;
    gradient->fx = 0.25f;
    gradient->fy = 0.75f;
    // Stop offsets are i / count, so they start at 0 and stay below 1: two colours sit at 0 and
    // 0.5, three at 0, 1/3 and 2/3.
    for (size_t i = 0; i < colours.size(); ++i)
        gradient->stops.push_back({colours[i], float(i) / float(colours.size())});
    gradient->nstops = int32_t(gradient->stops.size());
    return gradient;
}

// Two shapes: "logo", filled with a colour and stroked with a linear gradient
// over two paths; then one whose id fills all 64 bytes, unfilled and stroked
// with a radial gradient over one path.
inline std::shared_ptr<const Plyvex::SvgImage> svg_test_image() {
    auto image = std::make_shared<Plyvex::SvgImage>();
    image->width = 120.f;
    image->height = 80.5f;
    auto logo = std::make_unique<Plyvex::SvgShape>();
    // Five characters, so that the terminating null is copied along with the four letters.
    std::copy_n("logo", 5, logo->id.begin());
    logo->fill.type = 1;
    logo->fill.color = 0xFF3366CCu;
    logo->stroke.type = 2;
    logo->stroke.gradient = svg_test_gradient(1, {0xFF0000FFu, 0xFF00FF00u});
    logo->opacity = 0.8f;
    logo->stroke_width = 1.5f;
    logo->stroke_dash_array = {2.f, 1.f, 0.5f};
    logo->stroke_dash_count = 3;
    logo->stroke_line_join = 1;
    logo->stroke_line_cap = 2;
    logo->fill_rule = 1;
    logo->flags = 1;
    logo->bounds = {0.f, 0.f, 100.f, 60.f};
    logo->paths = svg_test_path({0.f, 0.f, 100.f, 0.f, 100.f, 60.f, 0.1f, 60.f}, true);
    // Paths form a singly linked list in which each node owns the next. The second path is open,
    // so both values of `closed` occur.
    logo->paths->next = svg_test_path({10.f, 10.f, 20.f, 30.f}, false);
    auto band = std::make_unique<Plyvex::SvgShape>();
    band->id.fill('b');
    band->stroke.type = 3;
    band->stroke.gradient = svg_test_gradient(2, {0xFFFFFFFFu, 0x80000000u, 0xFF123456u});
    band->flags = 1;
    band->bounds = {5.f, 5.f, 50.f, 15.f};
    band->paths = svg_test_path({5.f, 5.f, 50.f, 15.f, 5.f, 15.f}, true);
    // Ownership moves from the tail inwards: `band` into `logo`, then `logo` into the image. Both
    // local pointers are null afterwards, so every field has to be set before its move.
    logo->next = std::move(band);
    image->shapes = std::move(logo);
    return image;
}

// Owns everything that the baseline is shown. Comparisons see changes made to these members after
// give_to(), so the object has to outlive the baseline's last use of it; the tests declare it
// before the baseline.
struct SliceInput {
    Plyvex::Model model;
    Plyvex::DynamicPrintConfig config;
    stratum::TempParams temp;
    Plyvex::Calib_Params calib;
    std::vector<Plyvex::ThumbnailData> thumbnails;

    SliceInput() {
        config.set_from_text("layer_height", "0.2");
        config.set_from_text("wall_loops", "3");
        config.set_from_text("sparse_infill_density", "15%");
        temp.plate_index = 2;
        temp.plate_origin = Plyvex::Vec3d(10, 20, 0);
        temp.extruder_count = 2;
        calib.start = 0.01;
        calib.end = 0.05;
        calib.step = 0.005;
        calib.print_numbers = true;
        Plyvex::ThumbnailData thumbnail;
        thumbnail.width = 4;
        thumbnail.height = 2;
        // 4 x 2 pixels with four entries each make 32.
        thumbnail.pixels.assign(32, 7);
        thumbnails.push_back(thumbnail);
        build_model();
    }
    // Declaring the copy constructor deleted also suppresses the implicit move, so the addresses
    // handed out by give_to() cannot end up referring to a stale duplicate.
    SliceInput(const SliceInput&) = delete;

    // Passes addresses, not contents. All five inputs are set together, one for each block banner
    // that a comparison report carries.
    void give_to(kvbaseline::BaselineTarnInput& baseline) const {
        baseline.set_input_model(&model);
        baseline.set_input_config(&config);
        baseline.set_input_temp_param(&temp);
        baseline.set_input_calib_param(&calib);
        baseline.set_input_thumbnails(&thumbnails);
    }

private:
    void build_model() {
        Plyvex::ModelMaterial* material = model.add_material("pla");
        material->attributes["colour"] = "red";
        material->config.config.set_from_text("filament_type", "PLA");

        Plyvex::ModelObject& object = *model.add_object();
        object.name = "bracket";
        object.module_name = "cutter";
        object.input_file = "C:\\models\\bracket.stl";
        Plyvex::ModelInstance* first = object.add_instance();
        Plyvex::Transform3d placed = Plyvex::Transform3d::Identity();
        placed.translate(Plyvex::Vec3d(100, 90, 0));
        // Eigen applies translate() and rotate() on the right, so the object turns by 0.3 rad
        // about its own Z axis first and is then moved. The offset stays exactly (100, 90, 0);
        // with the two calls swapped it would be rotated as well.
        placed.rotate(Eigen::AngleAxisd(0.3, Plyvex::Vec3d::UnitZ()));
        first->transformation = Plyvex::Transformation(placed);
        first->arrange_order = 3;
        first->loaded_id = 77;
        Plyvex::ModelInstance* second = object.add_instance();
        second->printable = false;
        // This state has the value 1, which the mutation rows for the second instance rely on.
        second->print_volume_state = Plyvex::ModelInstancePrintVolumeState::PartlyOutside;

        Plyvex::ModelVolume& part = *object.add_volume(Plyvex::test::cube_mesh(10));
        part.name = "body";
        part.source.input_file = "/home/user/bracket.stl";
        part.source.object_idx = 0;
        part.source.volume_idx = 0;
        part.set_material_id("pla");
        // Overrides the global value of 3 for this volume only. The global configuration keeps 3,
        // and that is the value the comparison reports for `wall_loops`.
        part.config.config.set_from_text("wall_loops", "4");
        part.cut_info.is_connector = true;
        part.cut_info.radius_tolerance = 0.1f;
        // Facets 0 and 3 painted: an enforcer and a split facet.
        part.supported_facets.triangle_from_hex(0, "4");
        part.supported_facets.triangle_from_hex(3, "1C");
        part.seam_facets.triangle_from_hex(5, "8");

        Plyvex::ModelVolume& text = *object.add_volume(Plyvex::test::cube_mesh(2));
        text.name = "label";
        text.set_type(Plyvex::ModelVolumeType::PARAMETER_MODIFIER);
        Plyvex::VolumeTextConfiguration label;
        label.style_name = "Bold";
        label.style_path = "/usr/share/fonts/DejaVuSans.ttf";
        label.style_type = 4;
        label.font.boldness = 0.1f;
        label.font.family = "DejaVu Sans";
        label.font.collection_number = 2u;
        label.text = "Plyvex";
        text.text_configuration = label;
        Plyvex::VolumeEmbossShape emboss;
        Plyvex::ExPolygon square;
        // The contour runs counter-clockwise and the hole below it clockwise. The second point,
        // (1000, 0), is the one a mutation row replaces.
        square.contour.points = {{0, 0}, {1000, 0}, {1000, 1000}, {0, 1000}};
        square.holes.emplace_back();
        square.holes.back().points = {{200, 200}, {200, 400}, {400, 400}};
        emboss.shapes_with_ids.push_back({5, {square}, false});
        emboss.final_shape.expolygons = {square};
        emboss.scale = 0.05;
        emboss.depth = 2.5;
        emboss.fix_3mf_tr = Plyvex::Transform3d::Identity();
        emboss.svg_file = Plyvex::VolumeEmbossShape::SvgFile{
            "D:\\art\\logo.svg", "Metadata/logo.svg", svg_test_image(),
            std::make_shared<const std::string>("<svg/>")};
        text.emboss_shape = emboss;

        object.config.config.set_from_text("sparse_infill_density", "25%");
        // Indexing with a range creates its entry. The two ranges do not touch, and each overrides
        // a different option, so a mix-up between them would show.
        object.layer_config_ranges[{2.0, 4.0}].config.set_from_text("layer_height", "0.1");
        object.layer_config_ranges[{6.0, 8.5}].config.set_from_text("wall_loops", "5");
        object.layer_height_profile.set({0.0, 0.2, 5.0, 0.1});
        object.sla_support_points.push_back({Plyvex::Vec3f(1, 2, 3), 0.4f, true});
        object.sla_drain_holes.push_back(
            {Plyvex::Vec3f(1, 1, 0), Plyvex::Vec3f(0, 0, 1), 1.5f, 3.f, false});
        Plyvex::ObjectCutConnector connector;
        connector.pos = Plyvex::Vec3d(5, 5, 5);
        connector.radius = 2.5f;
        connector.attribs = {1, 0, 2};
        object.cut_connectors.push_back(connector);
        object.cut_id.check_sum = 9;
        // Agrees with the single connector added above.
        object.cut_id.connectors_cnt = 1;
        object.origin_translation = Plyvex::Vec3d(-5, -5, 0);
        object.volume_ids = {11, 12};
    }
};

// The lines the comparison printed while the object lived.
class StdoutLines {
public:
    // GoogleTest allows one capture of standard output at a time, so two of these objects must not
    // be capturing at once. Taking the lines ends the capture and lets the next object start.
    StdoutLines() { ::testing::internal::CaptureStdout(); }
    // Ends the capture if nobody took the lines, for example when an ASSERT left the test early;
    // otherwise later output would stay swallowed.
    ~StdoutLines() {
        if (!m_taken)
            ::testing::internal::GetCapturedStdout();
    }
    // Call at most once, since it closes the capture that it reads.
    std::vector<std::string> take() {
        m_taken = true;
        std::istringstream text(::testing::internal::GetCapturedStdout());
        std::vector<std::string> lines;
        // A final newline adds no empty entry, and no output at all gives an empty vector, which
        // is how the tests recognise a silent comparison. A blank line in the middle is kept as an
        // empty string.
        for (std::string line; std::getline(text, line);)
            lines.push_back(line);
        return lines;
    }

private:
    bool m_taken = false;
};

// Baseline and compare-error folders in a scratch folder, set on the registry.
class BaselineFolders {
public:
    // The scratch member is already built when this body runs, so both paths are valid. The
    // registry is a shared instance: the folders stay set until another object of this class
    // replaces them. Only the baseline folder is created here.
    BaselineFolders() {
        std::filesystem::create_directories(baselines());
        kvbaseline::BaselineRegistry::instance().set_directory(baselines());
        kvbaseline::BaselineRegistry::instance().set_compare_error_directory(errors());
    }
    std::string baselines() const { return m_scratch.path("baselines"); }
    std::string errors() const { return m_scratch.path("errors"); }
    std::string report() const { return read(errors() + "/result.errtxt"); }
    // A file that cannot be opened reads as an empty string, the same as an empty file. Binary
    // mode keeps line ends as they were written.
    static std::string read(const std::string& path) {
        std::ifstream file(path, std::ios::binary);
        std::ostringstream text;
        text << file.rdbuf();
        return text.str();
    }
    static void write(const std::string& path, const std::string& text) {
        // The temporary stream is closed at the end of the statement, so the text is on disk when
        // the function returns. An existing file is replaced.
        std::ofstream(path, std::ios::binary) << text;
    }

private:
    testing_support::ScratchDir m_scratch;
};

} // namespace baseline_test
