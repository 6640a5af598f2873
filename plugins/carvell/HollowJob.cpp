// The hollowing job.
#include "carvell/HollowJob.h"

#include "carvell/HollowJobParameter.h"

#include "hubcore/MeshChange.h"
#include "hubcore/ModelN.h"
#include "hubcore/RenderRequests.h"
#include "orbibase/ProgressorTracer.h"
#include "orbiscene/MatrixConvert.h"
#include "valekit/MeshData.h"
#include "voxkit/HollowMesh.h"

#include <trimesh/Transform.h>
#include <trimesh/TriMesh.h>

#include <QDebug>

#include <stdexcept>

namespace {

// The matrices arrive in float; the inversion and the transforms of the shell are done in double.
trimesh::XForm<double> widened(const trimesh::XForm<float>& xf) {
    trimesh::XForm<double> wide;
    for (int i = 0; i < 16; ++i)
        wide[i] = xf[i];
    return wide;
}

// The inverse of the world matrix. A singular matrix has none: putting the
// shell back with the identity would leave it in world coordinates, so that
// model fails instead.
trimesh::XForm<double> inverseWorld(const trimesh::XForm<double>& world) {
    // The decomposition overwrites its input, so it gets a copy. Its factors are thrown away: it
    // serves as the test for singularity, and the exception ends up in work(), which fails this
    // model alone.
    double lu[4][4];
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            lu[r][c] = world(r, c);
    int pivots[4];
    if (!trimesh::luDecompose(lu, pivots))
        throw std::runtime_error("the model's world matrix is singular");
    return trimesh::inverseOf(world);
}

} // namespace

HollowJob::HollowJob(QObject* parent) : orbibase::Job(parent) {}

HollowJob::~HollowJob() = default;

// A ratio outside 0.05 to 1 is ignored and the previous one stays: 0.04 or 1.2 changes nothing,
// and neither does NaN, which fails both comparisons.
void HollowJob::setFillRatio(float ratio) {
    if (ratio >= 0.05f && ratio <= 1.0f)
        m_fillRatio = ratio;
}

void HollowJob::addModel(halverin_kernel::ModelN* model) {
    if (model == nullptr)
        return;
    // Mesh and matrices are taken together when the model is added, and the hollowing uses these
    // copies. The shell is thus put back with the same matrix its world mesh was made with, even
    // if the model moves meanwhile.
    m_entries.push_back(Entry{model, model->createGlobalMeshWithNormal(),
                              orbiscene::qMatrix2Xform(model->globalMatrix()),
                              orbiscene::qMatrix2Xform(model->modelNormalMatrix()), nullptr});
}

voxkit::HollowingParameter HollowJob::parameter() const {
    return hollowJobParameter(m_thickness, m_fillEnabled, m_fillRatio);
}

QString HollowJob::name() {
    return QStringLiteral("HollowJob");
}

QString HollowJob::description() {
    return QStringLiteral("HollowJob");
}

void HollowJob::work(orbibase::Progressor* progressor) {
    const voxkit::HollowingParameter record = parameter();
    // The try block sits inside the loop, so a model that fails keeps a null result and the next
    // ones are still hollowed. successed() tells the two apart by that null.
    for (Entry& entry : m_entries) {
        try {
            entry.result = hollowEntry(entry, record, progressor);
        } catch (const std::exception& error) {
            qDebug() << "HollowJob:" << error.what();
            progressor->failed(QStringLiteral("HollowJob failed!"));
        } catch (...) {
            progressor->failed(QStringLiteral("HollowJob failed!"));
        }
    }
}

std::shared_ptr<valekit::MeshData>
HollowJob::hollowEntry(Entry& entry, const voxkit::HollowingParameter& parameter,
                       orbibase::Progressor* progressor) const {
    trimesh::TriMesh* world = entry.worldMesh.get();
    if (world == nullptr)
        throw std::runtime_error("the model has no mesh");
    // A box that came with the mesh is marked invalid first, so that the bounds are taken from the
    // vertices as they are now.
    world->bbox.valid = false;
    world->computeBoundingBox();

    orbibase::ProgressorTracer tracer(progressor);
    // The shared_ptr takes ownership of the returned mesh; a null one becomes an exception, so
    // that the model counts as failed.
    std::shared_ptr<trimesh::TriMesh> result(voxkit::hollowMeshAndFill(world, parameter, &tracer));
    if (!result)
        throw std::runtime_error("omesh is nullptr!");
    // The world copy is not needed past the call.
    entry.worldMesh.reset();

    // Computed before the result is touched: for a singular matrix this throws and no
    // half-converted mesh is kept.
    const trimesh::XForm<double> inverse = inverseWorld(widened(entry.worldMatrix));
    // The copy carries vertices, faces and box only, as the host's shading wants.
    trimesh::TriMesh local(*result);
    trimesh::transformMesh(&local, inverse);
    // Runs between the two transforms: `local` is already in model coordinates while `result` is
    // still in world coordinates.
    halverin_kernel::changeMeshFaceNormal(&local, result.get(), entry.normalMatrix);

    // transformMesh also recomputes the box the voxel library left valid.
    trimesh::transformMesh(result.get(), inverse);
    return std::make_shared<valekit::MeshData>(std::move(result));
}

void HollowJob::failed() {
    qDebug() << "HollowJob::failed()";
    emit finished(false);
    halverin_kernel::requestVisUpdate(true);
}

void HollowJob::successed(orbibase::Progressor*) {
    QList<halverin_kernel::ModelNPropertyMeshChange> changes;
    bool anyHollowed = false;
    for (const Entry& entry : m_entries) {
        // Counts results even for models deleted in the meantime. Those get no mesh change below,
        // but the job still finishes as a success.
        anyHollowed = anyHollowed || entry.result != nullptr;
        if (entry.model && entry.result)
            changes.append({entry.model.data(), entry.result,
                            QStringLiteral("%1").arg(entry.model->getSerialName())});
    }
    // Every model failed: a success would hide that none of them is hollow.
    if (!m_entries.empty() && !anyHollowed) {
        // Leaves before the replacement, so the scene's meshes stay as they were.
        emit finished(false);
        halverin_kernel::requestVisUpdate(true);
        return;
    }
    // The meshes are handed over in one call, before finished(true), so listeners are told after
    // the replacement was requested. A job without entries also gets here, with an empty list, and
    // reports success.
    halverin_kernel::replaceModelNMeshes(changes, true);
    emit finished(true);
    halverin_kernel::requestVisUpdate(true);
}
