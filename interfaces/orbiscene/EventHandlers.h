/*
 * Declares the input callbacks of a scene mode as small classes, one for each kind of input, with
 * defaults that do nothing. A mode derives from the ones it needs and overrides single callbacks.
 * The right-button, left-button and key classes also carry pass flags that start out true; the
 * hover, wheel and middle-button classes have none.
 */
#pragma once
// Stand-ins for the scene's event-handler interfaces that operate modes
// implement. The boolean members tell the scene's dispatcher to pass the
// event on to the next handler; a handler clears one to keep the event.

#include <QHoverEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWheelEvent>

namespace orbiscene {

class EventCheckHandler {
public:
    virtual ~EventCheckHandler() = default;
    // The one callback here that answers through its return value; the default is true.
    virtual bool processHoverEvent(QHoverEvent*) { return true; }
};

class HoverEventHandler {
public:
    virtual ~HoverEventHandler() = default;
    virtual void onHoverEnter(QHoverEvent*) {}
    virtual void onHoverLeave(QHoverEvent*) {}
    virtual void onHoverMove(QHoverEvent*) {}
};

class WheelEventHandler {
public:
    virtual ~WheelEventHandler() = default;
    virtual void onWheelEvent(QWheelEvent*) {}
};

class RightMouseEventHandler {
public:
    virtual ~RightMouseEventHandler() = default;
    virtual void onRightMouseButtonPress(QMouseEvent*) {}
    virtual void onRightMouseButtonRelease(QMouseEvent*) {}
    virtual void onRightMouseButtonMove(QMouseEvent*) {}
    virtual void onRightMouseButtonClick(QMouseEvent*) {}

    // One flag for each kind of event, so a handler can keep the press and still pass on the move.
    // Nothing in this class sets a cleared flag back to true.
    bool m_rightPressPass = true;
    bool m_rightReleasePass = true;
    bool m_rightMovePass = true;
    bool m_rightClickPass = true;
};

class MidMouseEventHandler {
public:
    virtual ~MidMouseEventHandler() = default;
    virtual void onMidMouseButtonPress(QMouseEvent*) {}
    virtual void onMidMouseButtonRelease(QMouseEvent*) {}
    virtual void onMidMouseButtonMove(QMouseEvent*) {}
    virtual void onMidMouseButtonClick(QMouseEvent*) {}
};

class LeftMouseEventHandler {
public:
    virtual ~LeftMouseEventHandler() = default;
    virtual void onLeftMouseButtonPress(QMouseEvent*) {}
    virtual void onLeftMouseButtonRelease(QMouseEvent*) {}
    virtual void onLeftMouseButtonMove(QMouseEvent*) {}
    virtual void onLeftMouseButtonClick(QMouseEvent*) {}

    bool m_leftPressPass = true;
    bool m_leftReleasePass = true;
    bool m_leftMovePass = true;
    bool m_leftClickPass = true;
};

class KeyEventHandler {
public:
    virtual ~KeyEventHandler() = default;
    virtual void onKeyPress(QKeyEvent*) {}
    virtual void onKeyRelease(QKeyEvent*) {}

    // Shared by key press and key release, unlike the separate flags of the mouse buttons.
    bool m_keyPass = true;
};

} // namespace orbiscene
