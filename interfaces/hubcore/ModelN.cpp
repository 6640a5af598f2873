// The host's model and its stored paint, profile and effect.
#include "hubcore/ModelN.h"

#include "hubcore/CallLog.h"
#include "hubcore/ModelGroup.h"
#include "hubcore/Scene.h"

#include <trimesh/TriMesh.h>

namespace halverin_kernel {

ModelN::ModelN(qint64 objectId, const QString& serialName, std::shared_ptr<trimesh::TriMesh> mesh,
               ModelGroup* group)
    : QObject(group), m_objectId(objectId), m_serialName(serialName), m_mesh(std::move(mesh)) {}

ModelN::~ModelN() = default;

ModelGroup* ModelN::getModelGroup() const {
    return qobject_cast<ModelGroup*>(parent());
}

std::shared_ptr<trimesh::TriMesh> ModelN::globalMesh(bool) {
    return m_mesh;
}

int ModelN::facetCount() const {
    return m_mesh ? int(m_mesh->faces.size()) : 0;
}

void ModelN::setMesh(std::shared_ptr<trimesh::TriMesh> mesh) {
    record("setMesh");
    m_mesh = std::move(mesh);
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
    m_customEffect = effect;
}

void ModelN::setModelNType(int type) {
    if (m_type == type)
        return;
    m_type = type;
    notifyModelTypeChanged(this);
}

} // namespace halverin_kernel
