#pragma once
// A host scene of one mesh standing in the middle of the default bed, with
// default settings but for the ones given: what the API's whole-slice tests
// slice.

#include <stratum/VxScene.h>

#include "engine_api/MeshConversion.hpp"

#include "engine/config/static/PrintConfig.hpp"
#include "engine/model/IndexedMesh.hpp"

#include <Eigen/Geometry>

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace testing_support {

using SceneSettings = std::vector<std::pair<std::string, std::string>>;

// Where the default bed's middle is.
inline std::pair<double, double> bed_centre() {
    const Plyvex::PrintConfig defaults;
    Eigen::AlignedBox2d box;
    for (const Plyvex::Vec2d& corner : defaults.printable_area.values)
        box.extend(corner);
    return {box.center().x(), box.center().y()};
}

// The mesh's lowest and highest corner.
inline std::pair<Plyvex::Vec3f, Plyvex::Vec3f> mesh_bounds(const Plyvex::IndexedMesh& mesh) {
    Plyvex::Vec3f low = mesh.vertices.front(), high = low;
    for (const Plyvex::Vec3f& v : mesh.vertices) {
        low = low.cwiseMin(v);
        high = high.cwiseMax(v);
    }
    return {low, high};
}

// `paint` holds the facets' painted states, one string per facet, when not empty.
inline std::shared_ptr<stratum::VxScene> centred_scene(const Plyvex::IndexedMesh& mesh,
                                                       const SceneSettings& settings,
                                                       const std::vector<std::string>& paint = {}) {
    const auto [low, high] = mesh_bounds(mesh);
    auto scene = std::make_shared<stratum::VxScene>();
    for (const auto& [key, value] : settings)
        scene->addSceneParameter(key, value);
    const int group = scene->addOneGroup();
    scene->setGroupSceneObjectId(group, 11);
    const int object = scene->addObject2Group(group);
    std::shared_ptr<trimesh::TriMesh> trimesh(stratum::indexed_mesh_to_trimesh(mesh));
    if (paint.empty())
        scene->setOjbectMesh(group, object, trimesh);
    else
        scene->setOjbectMeshPaint(group, object, trimesh, trimesh::XForm<double>(), paint, {}, {},
                                  "painted", {}, 0);
    const auto [centre_x, centre_y] = bed_centre();
    trimesh::XForm<double> placement;
    placement.m[12] = centre_x - (double(low.x()) + high.x()) / 2;
    placement.m[13] = centre_y - (double(low.y()) + high.y()) / 2;
    placement.m[14] = -double(low.z());
    scene->setGroupTransform(group, placement);
    return scene;
}

} // namespace testing_support
