#pragma once
// Stand-in for the scene's operate mode: the object that receives the
// scene's input while it is the scene's current mode.

#include "orbiscene/EventHandlers.h"

#include <QObject>
#include <QStringList>

namespace orbiscene {

class SceneOperateMode : public QObject,
                         public EventCheckHandler,
                         public HoverEventHandler,
                         public WheelEventHandler,
                         public RightMouseEventHandler,
                         public MidMouseEventHandler,
                         public LeftMouseEventHandler,
                         public KeyEventHandler {
    Q_OBJECT
public:
    explicit SceneOperateMode(QObject* parent = nullptr);
    ~SceneOperateMode() override;

    virtual void onAttach() {}
    virtual void onDettach() {}
    virtual bool shouldMultipleSelect() { return false; }
    virtual void installEventHandlers() {}
    virtual void uninstallEventHandlers() {}

    // The scene's ordinary right-button handling (turns the camera): recorded
    // in sceneEvents().
    void onRightMouseButtonPress(QMouseEvent* event) override;

    const QStringList& sceneEvents() const { return m_sceneEvents; }

private:
    QStringList m_sceneEvents;
};

} // namespace orbiscene
