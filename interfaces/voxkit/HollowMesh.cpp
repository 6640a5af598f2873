// The shell through a sparse volume: the model's signed distance field and
// its inner offset by the wall, less the fill lattice, meshed as the hollow.
#include "voxkit/HollowMesh.h"

#include "voxkit/GyroidFill.h"

#include <trimesh/TriMesh.h>

#include <openvdb/openvdb.h>
#include <openvdb/tools/ChangeBackground.h>
#include <openvdb/tools/LevelSetUtil.h>
#include <openvdb/tools/MeshToVolume.h>
#include <openvdb/tools/VolumeToMesh.h>
#include <openvdb/tree/LeafManager.h>
#include <tbb/parallel_for.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace voxkit {

namespace {

// Calls left until the injected failure; 0 none pending.
std::atomic<int>& failureCountdown() {
    static std::atomic<int> countdown{0};
    return countdown;
}

bool injectedFailure() {
    int left = failureCountdown().load();
    while (left > 0 && !failureCountdown().compare_exchange_weak(left, left - 1)) {
    }
    return left == 1;
}

bool hollowable(const trimesh::TriMesh* mesh) {
    if (mesh == nullptr || mesh->faces.empty())
        return false;
    const int count = int(mesh->vertices.size());
    for (const trimesh::TriMesh::Face& face : mesh->faces)
        for (int k = 0; k < 3; ++k)
            if (face[k] < 0 || face[k] >= count)
                return false;
    for (const trimesh::point& p : mesh->vertices)
        if (!std::isfinite(p[0]) || !std::isfinite(p[1]) || !std::isfinite(p[2]))
            return false;
    return true;
}

// The host's stop request as OpenVDB's interrupter. The library asks from
// its worker threads; only the calling thread asks the tracer, which need
// not be thread-safe, and the others read the answer.
class TracerInterrupter final : public openvdb::util::NullInterrupter {
public:
    explicit TracerInterrupter(wqglobal::Tracer* tracer)
        : m_tracer(tracer), m_caller(std::this_thread::get_id()) {}
    bool wasInterrupted(int = -1) override {
        if (!m_stop.load(std::memory_order_relaxed) && m_tracer != nullptr &&
            std::this_thread::get_id() == m_caller && m_tracer->interrupt())
            m_stop.store(true);
        return m_stop.load(std::memory_order_relaxed);
    }

private:
    wqglobal::Tracer* m_tracer;
    std::thread::id m_caller;
    std::atomic<bool> m_stop{false};
};

void ensure_openvdb() {
    static std::once_flag once;
    std::call_once(once, [] { openvdb::initialize(); });
}

// The open space of a filled hollow as a level set (negative in it): the
// hollow, which reaches `wall` into the model's distance field, less the
// lattice's members. The two fields meet in one grid so that one pass of the
// mesher draws the hollow's surface and the members' together, without faces
// of one crossing the other's. Every voxel is set on its own from pure
// functions: the same grid on any number of threads.
openvdb::FloatGrid::Ptr open_space(const openvdb::FloatGrid& distance, double wall, double voxel,
                                   const GyroidFill& fill, TracerInterrupter& interrupter) {
    using Tree = openvdb::FloatTree;
    // The hollow and two voxels around it; the space beyond reads as solid.
    const float beyond = float(2.0 * voxel);
    const openvdb::BoolGrid::Ptr hollow =
        openvdb::tools::sdfInteriorMask(distance, float(-wall) + beyond);
    openvdb::FloatGrid::Ptr open = openvdb::FloatGrid::create(float(3.0 * voxel));
    open->setGridClass(openvdb::GRID_LEVEL_SET);
    open->setTransform(distance.transform().copy());
    open->tree().topologyUnion(hollow->tree());
    open->tree().voxelizeActiveTiles();
    const openvdb::math::Transform& transform = distance.transform();
    // A value on the surface itself (a model face a wall away from a plane
    // of voxel centres, as round sizes give) puts the mesh points of
    // neighbouring voxels onto one plane, where the lattice's faces fold over
    // the hollow's: such values move a hundredth of a voxel into the solid.
    const float onSurface = float(0.01 * voxel);
    openvdb::tree::LeafManager<Tree> leaves(open->tree());
    tbb::parallel_for(
        leaves.leafRange(), [&](const openvdb::tree::LeafManager<Tree>::LeafRange& range) {
            if (interrupter.wasInterrupted())
                return;
            openvdb::tree::ValueAccessor<const Tree> depth(distance.tree());
            for (auto leaf = range.begin(); leaf; ++leaf)
                for (auto voxelIt = leaf->beginValueOn(); voxelIt; ++voxelIt) {
                    const openvdb::Coord ijk = voxelIt.getCoord();
                    const openvdb::Vec3d p = transform.indexToWorld(ijk);
                    const float inHollow = depth.getValue(ijk) + float(wall);
                    const float value = std::max(inHollow, fill.level(p.x(), p.y(), p.z()));
                    voxelIt.setValue(std::abs(value) < onSurface ? onSurface : value);
                }
        });
    return open;
}

} // namespace

double voxelSize(const trimesh::TriMesh& mesh, const HollowingParameter& parameter) {
    const double precision =
        parameter.precision > 0.0 && parameter.precision <= 1.0 ? parameter.precision : 0.5;
    double lo[3] = {1e300, 1e300, 1e300}, hi[3] = {-1e300, -1e300, -1e300};
    for (const trimesh::point& p : mesh.vertices)
        for (int a = 0; a < 3; ++a) {
            lo[a] = std::min(lo[a], double(p[a]));
            hi[a] = std::max(hi[a], double(p[a]));
        }
    const double extent = std::max({hi[0] - lo[0], hi[1] - lo[1], hi[2] - lo[2], 0.0});
    // A thin wall on a large model would ask for billions of voxels.
    return std::max(parameter.thickness * precision * 0.5, extent / 4096.0);
}

trimesh::TriMesh* hollowMeshAndFill(trimesh::TriMesh* mesh, const HollowingParameter& parameter,
                                    wqglobal::Tracer* tracer) {
    // Every call counts towards the injected failure, also one that fails anyway.
    const bool failNow = injectedFailure();
    if (failNow || !hollowable(mesh) || !std::isfinite(parameter.thickness) ||
        parameter.thickness <= 0.0 || (tracer != nullptr && tracer->interrupt()))
        return nullptr;
    const double wall = parameter.thickness;
    const double voxel = voxelSize(*mesh, parameter);
    std::optional<GyroidFill> fill;
    if (parameter.fillEnabled) {
        fill = GyroidFill::fromParameter(parameter, voxel);
        if (!fill)
            return nullptr;
        if (fill->solid()) {
            auto whole = std::make_unique<trimesh::TriMesh>();
            whole->vertices = mesh->vertices;
            whole->faces = mesh->faces;
            whole->computeBoundingBox();
            if (tracer != nullptr)
                tracer->progress(1.0f);
            return whole.release();
        }
    }
    ensure_openvdb();
    TracerInterrupter interrupter(tracer);

    const openvdb::math::Transform::Ptr transform =
        openvdb::math::Transform::createLinearTransform(voxel);
    std::vector<openvdb::Vec3s> points;
    points.reserve(mesh->vertices.size());
    for (const trimesh::point& p : mesh->vertices)
        points.emplace_back(transform->worldToIndex(openvdb::Vec3d(p[0], p[1], p[2])));
    std::vector<openvdb::Vec3I> triangles;
    triangles.reserve(mesh->faces.size());
    for (const trimesh::TriMesh::Face& f : mesh->faces)
        triangles.emplace_back(unsigned(f[0]), unsigned(f[1]), unsigned(f[2]));
    if (tracer != nullptr)
        tracer->progress(0.1f);

    // Distances reach a few voxels past the wall inside, a few outside.
    const float bandInside = float(wall / voxel) + 3.0f;
    const openvdb::tools::QuadAndTriangleDataAdapter<openvdb::Vec3s, openvdb::Vec3I> adapter(
        points, triangles);
    openvdb::FloatGrid::Ptr distance = openvdb::tools::meshToVolume<openvdb::FloatGrid>(
        interrupter, adapter, *transform, 3.0f, bandInside);
    if (interrupter.wasInterrupted() || !distance)
        return nullptr;
    // Deep inside the band reads as far inside, never as "outside the wall".
    const float reach = float(wall + 3.0 * voxel);
    openvdb::tools::changeLevelSetBackground(distance->tree(), reach);
    if (tracer != nullptr)
        tracer->progress(0.5f);

    std::vector<openvdb::Vec3s> innerPoints;
    std::vector<openvdb::Vec3I> innerTriangles;
    std::vector<openvdb::Vec4I> innerQuads;
    if (!fill) {
        if (tracer != nullptr)
            tracer->progress(0.7f);
        openvdb::tools::volumeToMesh(*distance, innerPoints, innerTriangles, innerQuads, -wall,
                                     0.0);
    } else {
        const openvdb::FloatGrid::Ptr open = open_space(*distance, wall, voxel, *fill, interrupter);
        if (interrupter.wasInterrupted())
            return nullptr;
        distance.reset();
        if (tracer != nullptr)
            tracer->progress(0.7f);
        openvdb::tools::volumeToMesh(*open, innerPoints, innerTriangles, innerQuads, 0.0, 0.0);
    }
    if (interrupter.wasInterrupted())
        return nullptr;

    // The model's own surface outside, the hollow's inside: the mesher turns
    // a level set's faces towards its negative side, into the hollow.
    auto shell = std::make_unique<trimesh::TriMesh>();
    shell->vertices = mesh->vertices;
    shell->faces = mesh->faces;
    const int shift = int(shell->vertices.size());
    shell->vertices.reserve(shell->vertices.size() + innerPoints.size());
    for (const openvdb::Vec3s& p : innerPoints)
        shell->vertices.emplace_back(p.x(), p.y(), p.z());
    shell->faces.reserve(shell->faces.size() + innerTriangles.size() + 2 * innerQuads.size());
    for (const openvdb::Vec3I& t : innerTriangles)
        shell->faces.emplace_back(shift + int(t[0]), shift + int(t[1]), shift + int(t[2]));
    for (const openvdb::Vec4I& q : innerQuads) {
        shell->faces.emplace_back(shift + int(q[0]), shift + int(q[1]), shift + int(q[2]));
        shell->faces.emplace_back(shift + int(q[0]), shift + int(q[2]), shift + int(q[3]));
    }
    shell->computeBoundingBox();
    if (tracer != nullptr)
        tracer->progress(1.0f);
    return shell.release();
}

void injectFailureAtCall(int call) {
    failureCountdown().store(call > 0 ? call : 0);
}

} // namespace voxkit
