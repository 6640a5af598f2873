#pragma once
// Stand-in for the shader-entity library's rotation handle: a Qt3D entity
// with one ring per axis that reports rotations to a callback.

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
    // A drag of the ring of `axis` by `degrees`: start, turn and end.
    void rotateBy(const QVector3D& axis, float degrees);

private:
    RotateHelperType m_type;
    RotateCallback* m_callback = nullptr;
    QVector3D m_center;
};

} // namespace orbiscene
