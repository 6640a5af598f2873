#pragma once
// A honeycomb helper bound to one of the host's meshes: shows the mesh's
// largest flat region and returns the mesh with that region flattened and
// facing away from the model. The host's mesh is only read.

#include <memory>
#include <vector>

#include "facetweave/HoneyComb.h"
#include "trimesh/TriMesh.h"
#include "wqglobal/Tracer.h"

namespace facetweave {

// Debug hook of the host; stored and never called.
class InteractiveCombDebugger {
public:
    virtual ~InteractiveCombDebugger() = default;
};

struct InteractiveCombImpl;

class InteractiveComb {
public:
    explicit InteractiveComb(std::shared_ptr<trimesh::TriMesh> mesh);
    ~InteractiveComb();
    InteractiveComb(const InteractiveComb& other) = default;
    // Shares the other object's state; the state held before is released
    // when its last holder lets go.
    InteractiveComb& operator=(const InteractiveComb& other) = default;

    // Faces of the mesh's largest planar region (normals within 0.95 of
    // their neighbour's and the seed's), in the order the region grew.
    // Computed from the mesh as it is now.
    std::vector<int> checkLagestPlaner();

    // The mesh with its largest planar region flattened onto the region's
    // plane and facing outwards, in the mesh's position. Empty for a mode
    // other than 0, a mesh without faces, a flattening that would drive a
    // face through another nearby, or a result that would not be closed and
    // consistently wound (an open mesh). The tracer is not used.
    std::shared_ptr<trimesh::TriMesh> generate(const CombParam& param, wqglobal::Tracer* tracer);

    void setDebugger(InteractiveCombDebugger* debugger);

private:
    std::shared_ptr<InteractiveCombImpl> impl_;
};

} // namespace facetweave
