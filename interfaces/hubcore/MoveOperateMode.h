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
};

} // namespace halverin_kernel
