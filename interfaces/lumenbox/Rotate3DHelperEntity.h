#pragma once
// Stand-in for the shader-entity library's rotation handle: a Qt3D entity
// with one ring per axis that reports rotations to a callback.

#include "orbiscene/Box3D.h"
#include "orbiscene/EventHandlers.h"
#include "orbiscene/Pickable.h"

#include <QQuaternion>
#include <QVector3D>
#include <Qt3DCore/QEntity>

namespace orbiscene {

enum class RotateHelperType { RH_ALL, RH_CUSTOM };

// Told when the user starts, turns and ends a rotation with the handle.
class RotateCallback {
public:
    virtual ~RotateCallback() = default;
    virtual void onStartRotate() = 0;
    virtual void onRotate(QQuaternion rotation) = 0;
    virtual void onEndRotate(QQuaternion rotation) = 0;
};

class Rotate3DHelperEntity : public Qt3DCore::QEntity {
    Q_OBJECT
public:
    explicit Rotate3DHelperEntity(Qt3DCore::QNode* parent = nullptr,
                                  RotateHelperType type = RotateHelperType::RH_ALL);
    ~Rotate3DHelperEntity() override;

    RotateHelperType type() const { return m_type; }
    void setRotateCallback(RotateCallback* callback) { m_callback = callback; }
    void setCenter(const QVector3D& center) { m_center = center; }
    QVector3D center() const { return m_center; }
    // The ring of a RH_CUSTOM handle turns about this world direction.
    void setCustomAxis(const QVector3D& axis) { m_customAxis = axis; }
    QVector3D customAxis() const { return m_customAxis; }
    // The handle sits at the centre of the box of what it turns.
    void onBoxChanged(const Box3D& box);
    void setXVisibility(bool visible) { m_axisVisible[0] = visible; }
    void setYVisibility(bool visible) { m_axisVisible[1] = visible; }
    void setZVisibility(bool visible) { m_axisVisible[2] = visible; }
    bool axisVisible(int axis) const { return m_axisVisible[axis]; }
    // What the scene must pick and which left-button handlers must see the
    // mouse first for the rings to be dragged; the stand-in has one ring.
    QList<Pickable*> pickables() const { return {m_ring}; }
    QList<LeftMouseEventHandler*> leftMouseEventHandlers() { return {&m_ringDrag}; }
    // A drag of the ring of `axis` by `degrees`: start, turn and end.
    void rotateBy(const QVector3D& axis, float degrees);

private:
    RotateHelperType m_type;
    RotateCallback* m_callback = nullptr;
    QVector3D m_center;
    QVector3D m_customAxis{0.0f, 0.0f, 1.0f};
    bool m_axisVisible[3] = {true, true, true};
    IndicatorPickable* m_ring = new IndicatorPickable(this);
    LeftMouseEventHandler m_ringDrag;
};

} // namespace orbiscene
