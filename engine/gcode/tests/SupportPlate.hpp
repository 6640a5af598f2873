#pragma once

// Models that need support, sliced whole with the engine's stock settings (but
// for the ones given) into G-code: a T-shape, ramps, a bridge and a sphere
// side by side on one plate, each a model object of its own, and the refined
// elephant of CGAL's data.

#include "engine/config/DynamicPrintConfig.hpp"
#include "engine/config/static/PrintConfig.hpp"
#include "engine/config/static/PrintObjectConfig.hpp"
#include "engine/config/static/PrintRegionConfig.hpp"
#include "engine/gcode/EngineStages.hpp"
#include "engine/model/IndexedMesh.hpp"
#include "engine/model/Model.hpp"
#include "engine/model/ModelInstance.hpp"
#include "engine/model/ModelObject.hpp"
#include "engine/model/TriangleMesh.hpp"
#include "engine/model/tests/MeshFixtures.hpp"
#include "engine/print/Print.hpp"
#include "testing/FileBytes.hpp"
#include "testing/ScratchDir.hpp"

#include <tbb/task_arena.h>

#include <cmath>
#include <numbers>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace Plyvex::support_plate {

using Settings = std::vector<std::pair<std::string, std::string>>;

inline void append_mesh(IndexedMesh& to, const IndexedMesh& part) {
    const auto base = int32_t(to.vertices.size());
    to.vertices.insert(to.vertices.end(), part.vertices.begin(), part.vertices.end());
    for (const Vec3i32& f : part.indices)
        to.indices.emplace_back(f[0] + base, f[1] + base, f[2] + base);
}

// A prism over the triangle (x, z) corners `a`, `b`, `c` (counter-clockwise
// seen from -y) from y0 to y1, wound outward.
inline IndexedMesh xz_prism(const Vec2f& a, const Vec2f& b, const Vec2f& c, float y0, float y1) {
    IndexedMesh mesh;
    for (const float y : {y0, y1})
        for (const Vec2f& p : {a, b, c})
            mesh.vertices.emplace_back(p.x(), y, p.y());
    mesh.indices = {{0, 1, 2}, {3, 5, 4}, {0, 3, 1}, {1, 3, 4},
                    {1, 4, 2}, {2, 4, 5}, {2, 5, 0}, {0, 5, 3}};
    return mesh;
}

// A 10 mm post under a 40 mm bar 4 mm thick: 15 mm wings on both sides, their
// flat undersides 10 mm up; x from 0.
inline IndexedMesh t_shape() {
    IndexedMesh mesh = test::box({15, 0, 0}, {25, 10, 10});
    append_mesh(mesh, test::box({0, 0, 10}, {40, 10, 14}));
    return mesh;
}

// A 6 mm post with a wedge on its low-x side whose underside rises at
// `degrees` from the horizontal, from 2 mm up at the post over 6 mm out to
// its flat top; x from 0.
inline IndexedMesh ramp(float degrees) {
    constexpr float run = 6, foot = 2, depth = 8;
    const float top = foot + run * std::tan(degrees * std::numbers::pi_v<float> / 180);
    IndexedMesh mesh = test::box({run, 0, 0}, {run + 6, depth, top});
    append_mesh(mesh, xz_prism({run, foot}, {run, top}, {0, top}, 0, depth));
    return mesh;
}

// A 15 mm deck 2 mm thick over two 5 mm posts, its underside 8 mm up; x from 0.
inline IndexedMesh bridge() {
    IndexedMesh mesh = test::box({0, 0, 0}, {5, 10, 8});
    append_mesh(mesh, test::box({20, 0, 0}, {25, 10, 8}));
    append_mesh(mesh, test::box({0, 0, 8}, {25, 10, 10}));
    return mesh;
}

// A 25 mm wing 10 mm up over a 3 mm shelf: support stands on the model; x from 0.
inline IndexedMesh shelf() {
    IndexedMesh mesh = test::box({0, 0, 0}, {30, 10, 3});
    append_mesh(mesh, test::box({25, 0, 3}, {30, 10, 12}));
    append_mesh(mesh, test::box({0, 0, 10}, {25, 10, 12}));
    return mesh;
}

// A sphere of radius `r` with its lowest point `lift` over the bed, in 48
// slices of 24 rings; x from 0.
inline IndexedMesh sphere(float r, float lift = 0) {
    constexpr int slices = 48, rings = 24;
    IndexedMesh mesh;
    mesh.vertices.emplace_back(r, r, lift);
    for (int i = 1; i < rings; ++i) {
        const float polar = std::numbers::pi_v<float> * float(i) / rings;
        for (int j = 0; j < slices; ++j) {
            const float azimuth = 2 * std::numbers::pi_v<float> * float(j) / slices;
            mesh.vertices.emplace_back(r + r * std::sin(polar) * std::cos(azimuth),
                                       r + r * std::sin(polar) * std::sin(azimuth),
                                       lift + r - r * std::cos(polar));
        }
    }
    mesh.vertices.emplace_back(r, r, lift + 2 * r);
    const auto at = [](int ring, int j) { return 1 + (ring - 1) * slices + (j % slices); };
    for (int j = 0; j < slices; ++j)
        mesh.indices.emplace_back(0, at(1, j + 1), at(1, j));
    for (int i = 1; i + 1 < rings; ++i)
        for (int j = 0; j < slices; ++j) {
            mesh.indices.emplace_back(at(i, j), at(i, j + 1), at(i + 1, j + 1));
            mesh.indices.emplace_back(at(i, j), at(i + 1, j + 1), at(i + 1, j));
        }
    const int top = int(mesh.vertices.size()) - 1;
    for (int j = 0; j < slices; ++j)
        mesh.indices.emplace_back(top, at(rings - 1, j), at(rings - 1, j + 1));
    return mesh;
}

// A sphere of radius 8 mm on a 4 mm stalk, its underside from 4 mm up; x from 0.
inline IndexedMesh sphere_on_stalk() {
    IndexedMesh mesh = sphere(8, 4);
    append_mesh(mesh, test::box({6, 6, 0}, {10, 10, 5}));
    return mesh;
}

// One model object of a plate, its lowest x and y on the bed.
struct PlacedMesh {
    std::string name;
    IndexedMesh mesh;
    double x = 0, y = 0;
};

// Where each fixture of the stock plate stands on the bed: the shelf behind the T.
struct StockPlate {
    static constexpr double y = 90;
    static constexpr double shelf_y = 110;
    static constexpr double t_x = 20;
    static constexpr double bridge_x = 70;
    static constexpr double sphere_x = 105;
    static constexpr double ramps_x = 130;
    // The ramps, 15 mm apart from `ramps_x` on.
    static constexpr float ramp_degrees[] = {15, 30, 45, 60};

    static std::vector<PlacedMesh> meshes() {
        std::vector<PlacedMesh> out;
        out.push_back({"t_shape", t_shape(), t_x, y});
        out.push_back({"bridge", bridge(), bridge_x, y});
        out.push_back({"sphere", sphere_on_stalk(), sphere_x, y});
        out.push_back({"shelf", shelf(), t_x, shelf_y});
        for (size_t i = 0; i < std::size(ramp_degrees); ++i)
            out.push_back({"ramp", ramp(ramp_degrees[i]), ramps_x + 15. * double(i), y});
        return out;
    }
};

// The engine's stock print, object and region settings with `settings` over them.
inline DynamicPrintConfig stock_config(const Settings& settings) {
    DynamicPrintConfig config;
    config.apply_all(PrintConfig(), true);
    config.apply_all(PrintObjectConfig(), true);
    config.apply_all(PrintRegionConfig(), true);
    for (const auto& [key, value] : settings)
        config.set_from_text(key, value);
    return config;
}

// Slices the meshes on `threads` threads into `path` and returns the G-code.
inline std::string slice_to_gcode(const std::vector<PlacedMesh>& meshes, const Settings& settings,
                                  const std::string& path, int threads = 8) {
    install_engine_stages();
    Model model;
    for (const PlacedMesh& placed : meshes) {
        ModelObject* object = model.add_object();
        object->name = placed.name;
        object->add_volume(TriangleMesh(placed.mesh));
        Vec3f low = placed.mesh.vertices.front();
        for (const Vec3f& v : placed.mesh.vertices)
            low = low.cwiseMin(v);
        object->add_instance()->transformation.set_offset(
            {placed.x - double(low.x()), placed.y - double(low.y()), -double(low.z())});
    }
    const DynamicPrintConfig config = stock_config(settings);
    tbb::task_arena arena(threads);
    arena.execute([&] {
        Print print;
        print.apply(model, config);
        print.process();
        print.generate_gcode_file(path, nullptr, nullptr, {});
    });
    return testing_support::file_bytes(path);
}

// The refined elephant scaled to `scale` (x100 is full size, 60 mm high);
// nothing when libcgal-demo is not installed.
inline std::optional<PlacedMesh> elephant(float scale) {
    std::optional<IndexedMesh> mesh = test::refined_elephant_on_bed();
    if (!mesh)
        return std::nullopt;
    for (Vec3f& v : mesh->vertices)
        v *= scale;
    return PlacedMesh{"elephant", std::move(*mesh), 60, 50};
}

} // namespace Plyvex::support_plate
