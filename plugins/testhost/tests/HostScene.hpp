#pragma once
// Scenes for the plug-in tests: meshes put into the in-memory host, mouse
// events and the loaded tools' commands and modes.

#include "hubcore/KernelUI.h"
#include "hubcore/ModelGroup.h"
#include "hubcore/ModelN.h"
#include "hubcore/PaintCommand.h"
#include "hubcore/PaintOperateMode.h"
#include "hubcore/Scene.h"
#include "testing/CgalDataMesh.hpp"

#include <trimesh/TriMesh.h>

#include <QMouseEvent>

#include <memory>
#include <optional>

namespace host_scene {

// `facets` triangles side by side, rising from z = 0 to `height`.
inline std::shared_ptr<trimesh::TriMesh> stripMesh(int facets, float height = 10.0f) {
    auto mesh = std::make_shared<trimesh::TriMesh>();
    for (int i = 0; i <= facets; ++i) {
        mesh->vertices.emplace_back(float(i), 0.0f, 0.0f);
        mesh->vertices.emplace_back(float(i), 1.0f, height);
    }
    for (int i = 0; i < facets; ++i)
        mesh->faces.emplace_back(i, i + 1, i + 2);
    return mesh;
}

// Cube [0, 20]^3; faces 2 and 3 are the top (z = 20), 10 and 11 the side x = 20.
inline std::shared_ptr<trimesh::TriMesh> cube20() {
    auto m = std::make_shared<trimesh::TriMesh>();
    for (int i = 0; i < 8; ++i)
        m->vertices.emplace_back(20.0f * float(i & 1), 20.0f * float((i >> 1) & 1),
                                 20.0f * float((i >> 2) & 1));
    const int quads[6][4] = {{0, 2, 3, 1}, {4, 5, 7, 6}, {0, 1, 5, 4},
                             {2, 6, 7, 3}, {0, 4, 6, 2}, {1, 3, 7, 5}};
    for (const auto& q : quads) {
        m->faces.emplace_back(q[0], q[1], q[2]);
        m->faces.emplace_back(q[0], q[2], q[3]);
    }
    return m;
}

// The refined elephant of CGAL's data scaled by 100 and standing on the bed;
// nothing when the data set is not installed.
inline std::shared_ptr<trimesh::TriMesh> elephantMesh() {
    const std::optional<testing_support::OffTriangles> off =
        testing_support::cgal_data_triangles("refined_elephant");
    if (!off)
        return nullptr;
    auto mesh = std::make_shared<trimesh::TriMesh>();
    float lowest = off->vertices.empty() ? 0.0f : off->vertices.front()[2] * 100.0f;
    for (const auto& v : off->vertices)
        lowest = std::min(lowest, v[2] * 100.0f);
    for (const auto& v : off->vertices)
        mesh->vertices.emplace_back(v[0] * 100.0f, v[1] * 100.0f, v[2] * 100.0f - lowest);
    for (const auto& f : off->faces)
        mesh->faces.emplace_back(f[0], f[1], f[2]);
    return mesh;
}

inline QMouseEvent mouseAt(QEvent::Type type, int x, int y,
                           Qt::MouseButton button = Qt::LeftButton) {
    return QMouseEvent(type, QPointF(x, y), button, button, Qt::NoModifier);
}

// The operate mode of the painting tool registered with `type`.
inline PaintOperateMode* paintMode(int type) {
    for (ToolCommand* tool : getKernelUI()->toolCommands(orbiquick::ToolCommandGroupType(2)))
        if (getKernelUI()->toolType(tool) == type)
            if (auto* paint = qobject_cast<PaintCommand*>(tool))
                return paint->operateMode();
    return nullptr;
}

// The tool registered with `type`.
inline ToolCommand* toolOfType(int type) {
    for (ToolCommand* tool : getKernelUI()->toolCommands(orbiquick::ToolCommandGroupType(2)))
        if (getKernelUI()->toolType(tool) == type)
            return tool;
    return nullptr;
}

} // namespace host_scene
