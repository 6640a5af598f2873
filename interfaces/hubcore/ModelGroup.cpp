// The host's model group.
#include "hubcore/ModelGroup.h"

#include "hubcore/CallLog.h"
#include "hubcore/ModelN.h"

namespace halverin_kernel {

// Finds its models through Qt's parent-child tree rather than a list of its own: a ModelN built
// with a group becomes its child and shows up in models() from then on. The layer-height profile
// and texture are stored as given, each logged with the object id.
ModelGroup::ModelGroup(qint64 objectId, QObject* parent) : QObject(parent), m_objectId(objectId) {}

ModelGroup::~ModelGroup() = default;

QList<ModelN*> ModelGroup::models() const {
    QList<ModelN*> found;
    // The cast passes over children of other classes.
    for (QObject* child : children())
        if (auto* model = qobject_cast<ModelN*>(child))
            found.append(model);
    return found;
}

QList<ModelN*> ModelGroup::normalModels() const {
    QList<ModelN*> found;
    for (ModelN* model : models())
        if (model->modelNType() == 0)
            found.append(model);
    return found;
}

void ModelGroup::setLayerHeightProfile(const std::vector<double>& profile) {
    logCall(QStringLiteral("ModelGroup::setLayerHeightProfile %1").arg(m_objectId));
    m_profile = profile;
}

void ModelGroup::setLayersTexture(const QImage& texture) {
    logCall(QStringLiteral("ModelGroup::setLayersTexture %1").arg(m_objectId));
    m_texture = texture;
    // Counts calls, not differences: setting the same image again adds one too.
    ++m_textureUpdates;
}

} // namespace halverin_kernel
