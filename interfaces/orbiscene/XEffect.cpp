// The scene's shader effect and render pass: parameters set by name.
#include "orbiscene/XEffect.h"

#include <Qt3DRender/QFilterKey>
#include <Qt3DRender/QTechnique>

namespace orbiscene {

namespace {

// The parameter of `node` called `name`, created on first use.
template <class Node>
void setNamedParameter(Node* node, const QString& name, const QVariant& value) {
    // An existing parameter is updated in place, so setting the same name again and again never
    // piles up duplicates on the node.
    for (Qt3DRender::QParameter* parameter : node->parameters())
        if (parameter->name() == name) {
            parameter->setValue(value);
            return;
        }
    // Parented to the node, which therefore deletes the parameter along with itself.
    node->addParameter(new Qt3DRender::QParameter(name, value, node));
}

} // namespace

XRenderPass::XRenderPass(const QString& shaderName, Qt3DCore::QNode* parent)
    : Qt3DRender::QRenderPass(parent), m_shaderName(shaderName) {}

void XRenderPass::setParameter(const QString& name, const QVariant& value) {
    setNamedParameter(this, name, value);
}

void XRenderPass::addFilterKeyMask(const QString& key, const QVariant& value) {
    // Each call adds a new filter key, even for a name already present, unlike setParameter(),
    // which replaces the value.
    auto* filter = new Qt3DRender::QFilterKey(this);
    filter->setName(key);
    filter->setValue(value);
    addFilterKey(filter);
}

QStringList XRenderPass::filterKeys() const {
    QStringList keys;
    // The qualified call reaches the Qt method of the same name that this one hides; unqualified,
    // it would call itself.
    for (const Qt3DRender::QFilterKey* key : Qt3DRender::QRenderPass::filterKeys())
        keys.append(key->name() + QLatin1Char('=') + key->value().toString());
    return keys;
}

void XRenderPass::setPassCullFace(int mode) {
    m_cullFace = mode;
}

void XRenderPass::setPassBlend(int source, int destination) {
    m_blendSource = source;
    m_blendDestination = destination;
}

void XRenderPass::setPassDepthTest(int function) {
    m_depthTest = function;
}

void XRenderPass::setPassNoDepthMask() {
    // No method of this class turns depth writes back on.
    m_depthWrites = false;
}

XEffect::XEffect(Qt3DCore::QNode* parent) : Qt3DRender::QEffect(parent) {
    // The single technique is created here because addRenderPass() takes the front of the list and
    // relies on it not being empty.
    addTechnique(new Qt3DRender::QTechnique(this));
}

void XEffect::addRenderPass(XRenderPass* pass) {
    techniques().front()->addRenderPass(pass);
    m_passes.append(pass);
}

XRenderPass* XEffect::findRenderPass(int index) const {
    // With two passes, 0 and 1 give a pass, while -1 and 2 give null.
    return index >= 0 && index < m_passes.size() ? m_passes[index] : nullptr;
}

void XEffect::setParameter(const QString& name, const QVariant& value) {
    setNamedParameter(this, name, value);
}

} // namespace orbiscene
