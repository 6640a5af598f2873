// The octrees of an object's adaptive and support cubic infill, built from
// its mesh and the internal bridges found by infill preparation.

#include "engine/fill/AdaptiveOctree.hpp"
#include "engine/geometry/ops/Triangulation.hpp"
#include "engine/model/ModelObject.hpp"
#include "engine/print/LayerPassLoop.hpp"
#include "engine/print/PrintObject.hpp"
#include "engine/slicing/Surface.hpp"

#include <algorithm>

namespace Plyvex {

// Returns the adaptive octree first and the support one second; either pointer is null when its
// spacing is 0, so callers must test each.
std::pair<std::shared_ptr<FillAdaptive::AdaptiveOctree>,
          std::shared_ptr<FillAdaptive::AdaptiveOctree>>
PrintObject::prepare_adaptive_infill_data(
    const std::vector<std::pair<const Surface*, double>>& surfaces) const {
    using namespace FillAdaptive;
    const auto [adaptive_spacing, support_spacing] = octree_line_spacings(*this);
    if ((adaptive_spacing == 0. && support_spacing == 0.) || m_layers.empty() ||
        m_model_object == nullptr)
        return {};

    const Eigen::Matrix3d rotation = octree_rotation().toRotationMatrix();
    IndexedMesh mesh = m_model_object->raw_indexed_mesh();
    // The mesh is a local copy, turned into the octree frame because build_adaptive_octree works
    // on axis-aligned boxes there.
    indexed_mesh_transform(mesh, Transform3d(rotation) * centred_transformation(), true);

    // The bridges, flat at their bottoms, turned like the mesh.
    std::vector<Vec3ds> lists(std::max<size_t>(1, surfaces.size()));
    // Iteration i writes only to lists[i], so the parallel calls need no lock.
    parallel_for_layers_checked(
        surfaces.size(), [this] { raise_if_canceled(); },
        [&](size_t i) {
            Vec3ds points = triangulate_expolygon_3d(surfaces[i].first->expolygon,
                                                     double(float(surfaces[i].second)), false);
            Vec3ds& list = lists[i];
            if (list.empty())
                list = std::move(points);
            else
                list.insert(list.end(), points.begin(), points.end());
            for (Vec3d& p : list)
                p = rotation * p;
        });
    // There is at least one list even without surfaces, so front() is valid. Joining by index
    // keeps the triangle order independent of how the threads ran.
    Vec3ds& triangles = lists.front();
    for (size_t i = 1; i < lists.size(); ++i)
        triangles.insert(triangles.end(), lists[i].begin(), lists[i].end());

    // Assigning the unique pointers below hands their deleter to the shared ones, so the last
    // owner still frees a tree through adaptive_octree_delete.
    std::pair<std::shared_ptr<AdaptiveOctree>, std::shared_ptr<AdaptiveOctree>> octrees;
    if (support_spacing != 0.)
        octrees.second = build_adaptive_octree(mesh, triangles, support_spacing, true);
    if (adaptive_spacing != 0.)
        octrees.first = build_adaptive_octree(mesh, triangles, adaptive_spacing, false);
    return octrees;
}

} // namespace Plyvex
