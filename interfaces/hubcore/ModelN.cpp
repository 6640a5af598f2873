// The host's model and its stored paint, profile and effect.
#include "hubcore/ModelN.h"

#include "hubcore/CallLog.h"
#include "hubcore/ModelGroup.h"
#include "hubcore/Scene.h"

#include <trimesh/TriMesh.h>

#include <cmath>

namespace halverin_kernel {

// Holds one model's mesh, matrix, paint, profile and effect and answers queries from them. The
// mesh stays in the model's own coordinates; world-space copies and boxes are computed from it and
// the matrix on each request, so nothing cached can go stale. Type changes, made directly or
// through the shared data id, all pass through setModelNType, which tells the scene.
ModelN::ModelN(qint64 objectId, const QString& serialName, std::shared_ptr<trimesh::TriMesh> mesh,
               ModelGroup* group)
    : QObject(group), m_objectId(objectId), m_serialName(serialName), m_mesh(std::move(mesh)) {}

ModelN::~ModelN() = default;

ModelGroup* ModelN::getModelGroup() const {
    // The group is simply the QObject parent; the result is null without a parent or when the
    // parent is of another class.
    return qobject_cast<ModelGroup*>(parent());
}

std::shared_ptr<trimesh::TriMesh> ModelN::globalMesh(bool) {
    // The caller shares the model's mesh instead of getting a copy, so edits through the pointer
    // change the model. It is null for a model without mesh.
    return m_mesh;
}

int ModelN::facetCount() const {
    return m_mesh ? int(m_mesh->faces.size()) : 0;
}

void ModelN::setMesh(std::shared_ptr<trimesh::TriMesh> mesh) {
    record("setMesh");
    m_mesh = std::move(mesh);
}

QMatrix4x4 ModelN::modelNormalMatrix() const {
    // The 3x3 matrix fills the upper left part; the rest is taken from the identity, so no
    // translation reaches the normals.
    return QMatrix4x4(m_matrix.normalMatrix());
}

std::shared_ptr<trimesh::TriMesh> ModelN::createGlobalMeshWithNormal() const {
    record("createGlobalMeshWithNormal");
    auto world = std::make_shared<trimesh::TriMesh>();
    // A model without mesh yields an empty mesh, never a null pointer.
    if (!m_mesh)
        return world;
    // Faces refer to vertices by index, and the loop below keeps the vertex order, so they can be
    // copied unchanged.
    world->faces = m_mesh->faces;
    world->vertices.reserve(m_mesh->vertices.size());
    for (const trimesh::vec3& v : m_mesh->vertices) {
        const QVector3D p = m_matrix.map(QVector3D(v[0], v[1], v[2]));
        world->vertices.emplace_back(p.x(), p.y(), p.z());
        world->bbox += world->vertices.back();
    }
    // Normals are mapped only when there is one per vertex; otherwise the copy has none.
    if (m_mesh->normals.size() == m_mesh->vertices.size()) {
        // Normals need the inverse transpose to stay perpendicular under uneven scaling. With x
        // scaled by 2, the normal (1, 1, 0) maps to (0.5, 1, 0), which normalizes to about (0.447,
        // 0.894, 0).
        const QMatrix3x3 normalMatrix = m_matrix.normalMatrix();
        world->normals.reserve(m_mesh->normals.size());
        for (const trimesh::vec3& n : m_mesh->normals) {
            trimesh::vec3 mapped(0.0f, 0.0f, 0.0f);
            for (int r = 0; r < 3; ++r)
                for (int c = 0; c < 3; ++c)
                    mapped[r] += normalMatrix(r, c) * n[c];
            const float length =
                std::sqrt(mapped[0] * mapped[0] + mapped[1] * mapped[1] + mapped[2] * mapped[2]);
            // A zero normal stays zero instead of being divided by its length.
            world->normals.push_back(length > 0.0f ? mapped / length : mapped);
        }
    }
    return world;
}

orbiscene::Box3D ModelN::globalSpaceBox() const {
    orbiscene::Box3D box;
    if (m_mesh)
        for (const trimesh::vec3& v : m_mesh->vertices)
            box += m_matrix.map(QVector3D(v[0], v[1], v[2]));
    return box;
}

void ModelN::setVisibility(bool visible) {
    record(visible ? "setVisibility 1" : "setVisibility 0");
    m_visible = visible;
}

void ModelN::record(const char* call) const {
    logCall(QStringLiteral("ModelN::%1 %2").arg(QLatin1String(call), m_serialName));
}

void ModelN::setSupport2Facets(const std::vector<std::string>& data) {
    record("setSupport2Facets");
    m_support = data;
}

void ModelN::setSeam2Facets(const std::vector<std::string>& data) {
    record("setSeam2Facets");
    m_seam = data;
}

void ModelN::setColors2Facets(const std::vector<std::string>& data) {
    record("setColors2Facets");
    m_colors = data;
}

void ModelN::updateRenderByMeshSpreadData(const std::vector<std::string>& data, bool) {
    record("updateRenderByMeshSpreadData");
    m_colors = data;
}

void ModelN::dirty() {
    record("dirty");
    ++m_dirty;
}

void ModelN::setDefaultColorIndex(int index) {
    // An unchanged index emits nothing. The new one is stored before the signal, so slots that
    // read it back see the new value.
    if (m_defaultColor == index)
        return;
    m_defaultColor = index;
    emit defaultColorIndexChanged();
}

void ModelN::setLayerHeightProfile(const std::vector<double>& profile) {
    record("setLayerHeightProfile");
    m_profile = profile;
}

void ModelN::useVariableLayerHeightEffect() {
    record("useVariableLayerHeightEffect");
    m_effect = Effect::variableLayerHeight;
}

void ModelN::useDefaultModelEffect() {
    record("useDefaultModelEffect");
    m_effect = Effect::defaultModel;
}

void ModelN::useCustomEffect(orbiscene::XEffect* effect) {
    record(effect ? "useCustomEffect" : "useCustomEffect null");
    // Only the pointer is kept and the destructor does not delete it, so the effect's lifetime is
    // up to its owner.
    m_customEffect = effect;
}

void ModelN::setModelNType(int type) {
    // Equal types return early, so the scene hears of real changes only; the type is stored before
    // the notification so that listeners read the new one.
    if (m_type == type)
        return;
    m_type = type;
    notifyModelTypeChanged(this);
}

SharedDataID ModelN::sharedDataID() const {
    SharedDataID id = m_sharedData;
    // m_type decides, because setModelNType does not touch the stored id. After an id with type 0
    // and then setModelNType(2), the stored entry is still 0 but the returned one is 2.
    id[sharedDataTypeEntry] = m_type;
    return id;
}

void ModelN::setSharedDataID(const SharedDataID& id) {
    // Stored first, so that whoever is notified of the type change already reads the new id's
    // other entries.
    m_sharedData = id;
    setModelNType(id[sharedDataTypeEntry]);
}

} // namespace halverin_kernel
