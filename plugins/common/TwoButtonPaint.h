#pragma once
// What the support and seam painting modes share: the two-button palette
// chosen by the slicing engine, the write-back of changed paint and entering
// the mode for undo and redo.

#include "hubcore/PaintOperateMode.h"

namespace PluginFrame {

// Engine 0: grey, green, red (left 1, right 2, unpainted shows 1); engine 1:
// green, red, grey (left 0, right 1, unpainted shows 3). Both paint green with
// the left button and red with the right. Any other engine changes nothing.
void applyTwoButtonPaint(PaintOperateMode& mode, int& leftIndex, int& rightIndex);

// Stores the painted data of every valid model whose data changed, and marks
// those models changed; untouched models are left alone.
using PaintGetter = std::vector<std::string> (halverin_kernel::ModelN::*)() const;
using PaintSetter = void (halverin_kernel::ModelN::*)(const std::vector<std::string>&);
void writeBackChangedPaint(PaintOperateMode& mode, PaintGetter stored, PaintSetter store);

// Undo or redo reached a two-button mode that is not running: selects the
// group (or else the model) `objectId` and enters the host mode `hostMode`
// while the mode waits for its models; `makeOperateMode` also makes the mode
// the scene's operate mode.
void enterForRestore(PaintOperateMode& mode, int objectId, int hostMode, bool makeOperateMode);

} // namespace PluginFrame
