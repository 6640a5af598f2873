#pragma once
// Stand-ins for the scene's shader effect and render pass: Qt3D classes that
// carry the passes and parameters a tool sets; nothing here renders.

#include <Qt3DRender/QEffect>
#include <Qt3DRender/QParameter>
#include <Qt3DRender/QRenderPass>

namespace orbiscene {

class XRenderPass : public Qt3DRender::QRenderPass {
    Q_OBJECT
public:
    explicit XRenderPass(const QString& shaderName = QString(), Qt3DCore::QNode* parent = nullptr);
    QString shaderName() const { return m_shaderName; }
    void setParameter(const QString& name, const QVariant& value);

private:
    QString m_shaderName;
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
