#pragma once
// The hollowing job: turns each model handed to it into a hollow shell on a
// worker thread of the host's job executor, then replaces the models' meshes
// in one batch on the user-interface thread.

#include "orbibase/Job.h"
#include "voxkit/HollowingParameter.h"

#include <trimesh/XForm.h>

#include <QPointer>

#include <memory>
#include <vector>

namespace trimesh {
class TriMesh;
}
namespace valekit {
class MeshData;
}
namespace halverin_kernel {
class ModelN;
}

class HollowJob : public orbibase::Job {
    Q_OBJECT
public:
    explicit HollowJob(QObject* parent = nullptr);
    ~HollowJob() override;

    void setThickness(float thickness) { m_thickness = thickness; }
    void setFillEnabled(bool enabled) { m_fillEnabled = enabled; }
    // Only 0.05 to 1.0 (inclusive) is taken; any other value keeps the old one.
    void setFillRatio(float ratio);
    float fillRatio() const { return m_fillRatio; }
    // Takes the model's world mesh and matrices now, on the user-interface
    // thread: the worker never asks the host for them while the scene may
    // change. A null model is ignored.
    void addModel(halverin_kernel::ModelN* model);
    int entryCount() const { return int(m_entries.size()); }

    // The record handed to the voxel library for every model of this job.
    voxkit::HollowingParameter parameter() const;

    QString name() override;
    QString description() override;
    // One model after another; a model that fails is reported to the
    // progressor as "HollowJob failed!" and keeps its mesh.
    void work(orbibase::Progressor* progressor) override;
    void failed() override;
    // Replaces the meshes of the models that were hollowed; when every model
    // failed, nothing is replaced and the job finishes with false.
    void successed(orbibase::Progressor* progressor) override;

signals:
    void finished(bool successed);

private:
    struct Entry {
        QPointer<halverin_kernel::ModelN> model;
        std::shared_ptr<trimesh::TriMesh> worldMesh;
        trimesh::XForm<float> worldMatrix;
        trimesh::XForm<float> normalMatrix;
        std::shared_ptr<valekit::MeshData> result;
    };
    std::shared_ptr<valekit::MeshData> hollowEntry(Entry& entry,
                                                   const voxkit::HollowingParameter& parameter,
                                                   orbibase::Progressor* progressor) const;

    float m_thickness = 0.0f;
    bool m_fillEnabled = false;
    float m_fillRatio = 0.5f;
    std::vector<Entry> m_entries;
};
