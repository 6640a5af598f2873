// The rotation handle.
#include "lumenbox/Rotate3DHelperEntity.h"

namespace orbiscene {

Rotate3DHelperEntity::Rotate3DHelperEntity(Qt3DCore::QNode* parent, RotateHelperType type)
    : Qt3DCore::QEntity(parent), m_type(type) {}

Rotate3DHelperEntity::~Rotate3DHelperEntity() = default;

void Rotate3DHelperEntity::onBoxChanged(const Box3D& box) {
    // An invalid box leaves the handle where it was. A box from (0,0,0) to (10,20,30) centres it
    // at (5,10,15).
    if (box.valid)
        m_center = (box.min + box.max) * 0.5f;
}

void Rotate3DHelperEntity::rotateBy(const QVector3D& axis, float degrees) {
    if (m_callback == nullptr)
        return;
    const QQuaternion rotation = QQuaternion::fromAxisAndAngle(axis, degrees);
    // The whole turn arrives in one step, so onRotate and onEndRotate receive the same rotation.
    m_callback->onStartRotate();
    m_callback->onRotate(rotation);
    m_callback->onEndRotate(rotation);
}

} // namespace orbiscene
