#pragma once
// The host's model group: the models of one object, its layer-height
// profile and the texture that shows it.

#include <QImage>
#include <QList>
#include <QObject>

#include <vector>

namespace halverin_kernel {

class ModelN;

class ModelGroup : public QObject {
    Q_OBJECT
public:
    explicit ModelGroup(qint64 objectId, QObject* parent = nullptr);
    ~ModelGroup() override;

    qint64 getObjectId() const { return m_objectId; }
    // Every model, in the group's order.
    QList<ModelN*> models() const;
    // The models of type 0, in the group's order.
    QList<ModelN*> normalModels() const;

    std::vector<double> layerHeightProfile() const { return m_profile; }
    void setLayerHeightProfile(const std::vector<double>& profile);
    QImage layersTexture() const { return m_texture; }
    void setLayersTexture(const QImage& texture);
    int textureUpdates() const { return m_textureUpdates; }

private:
    qint64 m_objectId;
    std::vector<double> m_profile;
    QImage m_texture;
    int m_textureUpdates = 0;
};

} // namespace halverin_kernel
