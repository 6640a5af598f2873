#pragma once
// The host's move mode: picks and drags the selected models.

#include "orbiscene/SceneOperateMode.h"

namespace halverin_kernel {

class MoveOperateMode : public orbiscene::SceneOperateMode {
    Q_OBJECT
public:
    explicit MoveOperateMode(QObject* parent = nullptr);
    ~MoveOperateMode() override;

    void onAttach() override;
    void onDettach() override;
    void onLeftMouseButtonPress(QMouseEvent* event) override;
    void onLeftMouseButtonMove(QMouseEvent* event) override;
    void onLeftMouseButtonRelease(QMouseEvent* event) override;
    void onLeftMouseButtonClick(QMouseEvent* event) override;

    // The integer mode value the move mode keeps; each tool's mode sets its own.
    int moveModeValue() const { return m_moveModeValue; }

protected:
    void setMoveModeValue(int value) { m_moveModeValue = value; }

private:
    int m_moveModeValue = 0;
};

} // namespace halverin_kernel
