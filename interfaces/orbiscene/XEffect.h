#pragma once
// Stand-ins for the scene's shader effect and render pass: Qt3D classes that
// carry the passes and parameters a tool sets; nothing here renders.

#include <Qt3DRender/QEffect>
#include <Qt3DRender/QParameter>
#include <Qt3DRender/QRenderPass>

#include <QStringList>

namespace orbiscene {

class XRenderPass : public Qt3DRender::QRenderPass {
    Q_OBJECT
public:
    explicit XRenderPass(const QString& shaderName = QString(), Qt3DCore::QNode* parent = nullptr);
    QString shaderName() const { return m_shaderName; }
    void setParameter(const QString& name, const QVariant& value);
    // Render states, with the OpenGL enum values the host's passes take.
    void addFilterKeyMask(const QString& key, const QVariant& value);
    void setPassCullFace(int mode);
    void setPassBlend(int source, int destination);
    void setPassDepthTest(int function);
    void setPassNoDepthMask();
    // The filter keys as "name=value", in the order added.
    QStringList filterKeys() const;
    int cullFace() const { return m_cullFace; }
    int blendSource() const { return m_blendSource; }
    int blendDestination() const { return m_blendDestination; }
    int depthTest() const { return m_depthTest; }
    bool depthWrites() const { return m_depthWrites; }

private:
    QString m_shaderName;
    // -1: the state is not set on this pass and the host's default holds.
    int m_cullFace = -1;
    int m_blendSource = -1;
    int m_blendDestination = -1;
    int m_depthTest = -1;
    bool m_depthWrites = true;
};

class XEffect : public Qt3DRender::QEffect {
    Q_OBJECT
public:
    explicit XEffect(Qt3DCore::QNode* parent = nullptr);
    void addRenderPass(XRenderPass* pass);
    XRenderPass* findRenderPass(int index) const;
    int renderPassCount() const { return int(m_passes.size()); }
    void setParameter(const QString& name, const QVariant& value);

private:
    QList<XRenderPass*> m_passes;
};

} // namespace orbiscene
