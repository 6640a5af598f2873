#pragma once
// The host's model: one mesh of a group with its per-facet paint, its
// layer-height profile and the effect it is drawn with.

#include "hubcore/ModelProperty.h"
#include "orbiscene/Box3D.h"

#include <QMatrix4x4>
#include <QObject>
#include <QString>

#include <memory>
#include <string>
#include <vector>

namespace trimesh {
class TriMesh;
}
namespace orbiscene {
class XEffect;
}

namespace halverin_kernel {

class FontMeshWrapper;
class ModelGroup;

class ModelN : public QObject {
    Q_OBJECT
public:
    enum class Effect { defaultModel, variableLayerHeight };

    ModelN(qint64 objectId, const QString& serialName, std::shared_ptr<trimesh::TriMesh> mesh,
           ModelGroup* group);
    ~ModelN() override;

    qint64 getObjectId() const { return m_objectId; }
    // The id that survives undo and project reloads; the object id here.
    quint64 getFixedId() const { return quint64(m_objectId); }
    QString getSerialName() const { return m_serialName; }
    void setSerialName(const QString& serialName) { m_serialName = serialName; }
    QString name() const { return m_serialName; }
    ModelGroup* getModelGroup() const;
    // The world-space mesh; the flag asks the host to refresh it first. The
    // stand-in hands out the model's own mesh, which is the world-space one
    // while the world matrix is the identity (createGlobalMeshWithNormal maps it).
    std::shared_ptr<trimesh::TriMesh> globalMesh(bool refresh = true);
    int facetCount() const;
    // The host puts a new mesh in place (in the model's own coordinates).
    void setMesh(std::shared_ptr<trimesh::TriMesh> mesh);

    // Model to world; the identity until the host places the model.
    QMatrix4x4 globalMatrix() const { return m_matrix; }
    void setGlobalMatrix(const QMatrix4x4& matrix) { m_matrix = matrix; }
    // Maps the model's normals into the world: the inverse transpose of the
    // world matrix's linear part.
    QMatrix4x4 modelNormalMatrix() const;
    // A new world-space copy of the mesh: vertices through the world matrix,
    // normals (when the mesh has them) through the normal matrix, box computed.
    std::shared_ptr<trimesh::TriMesh> createGlobalMeshWithNormal() const;
    // The box of the world-space vertices; empty for a model without mesh.
    orbiscene::Box3D globalSpaceBox() const;

    bool isVisible() const { return m_visible; }
    void setVisibility(bool visible);

    // 0 normal model; other values are modifiers and supports.
    int modelNType() const { return m_type; }
    // Tells the scene's space tracers when the type changes.
    void setModelNType(int type);
    // The identifier of the data this model shares; entry 5 is its type.
    SharedDataID sharedDataID() const;
    void setSharedDataID(const SharedDataID& id);

    std::vector<std::string> getSupport2Facets() const { return m_support; }
    void setSupport2Facets(const std::vector<std::string>& data);
    std::vector<std::string> getSeam2Facets() const { return m_seam; }
    void setSeam2Facets(const std::vector<std::string>& data);
    std::vector<std::string> getColors2Facets() const { return m_colors; }
    void setColors2Facets(const std::vector<std::string>& data);
    // Stores colour paint and draws it.
    void updateRenderByMeshSpreadData(const std::vector<std::string>& data, bool update);
    // Marks the model changed for the project.
    void dirty();
    int dirtyCount() const { return m_dirty; }

    int defaultColorIndex() const { return m_defaultColor; }
    void setDefaultColorIndex(int index);

    std::vector<double> layerHeightProfile() const { return m_profile; }
    void setLayerHeightProfile(const std::vector<double>& profile);
    void useVariableLayerHeightEffect();
    void useDefaultModelEffect();
    Effect effect() const { return m_effect; }

    // A relief is a model made by a font wrapper; the wrapper is not owned.
    bool isRelief() const { return m_fontMesh != nullptr; }
    FontMeshWrapper* fontMesh() const { return m_fontMesh; }
    void setFontMesh(FontMeshWrapper* wrapper) { m_fontMesh = wrapper; }
    // A tool's own look for the model; null gives the normal look.
    void useCustomEffect(orbiscene::XEffect* effect);
    orbiscene::XEffect* customEffect() const { return m_customEffect; }

signals:
    void defaultColorIndexChanged();
    void prepareCheckMaterial();

private:
    void record(const char* call) const;

    qint64 m_objectId;
    QString m_serialName;
    std::shared_ptr<trimesh::TriMesh> m_mesh;
    QMatrix4x4 m_matrix;
    bool m_visible = true;
    int m_type = 0;
    SharedDataID m_sharedData{};
    std::vector<std::string> m_support;
    std::vector<std::string> m_seam;
    std::vector<std::string> m_colors;
    int m_dirty = 0;
    int m_defaultColor = 0;
    std::vector<double> m_profile;
    Effect m_effect = Effect::defaultModel;
    FontMeshWrapper* m_fontMesh = nullptr;
    orbiscene::XEffect* m_customEffect = nullptr;
};

} // namespace halverin_kernel
