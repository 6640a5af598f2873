#pragma once
// The two-button palette of the support and seam painting modes, chosen by
// the slicing engine the host drives.

#include "hubcore/PaintOperateMode.h"

namespace PluginFrame {

// Engine 0: grey, green, red (left 1, right 2, unpainted shows 1); engine 1:
// green, red, grey (left 0, right 1, unpainted shows 3). Both paint green with
// the left button and red with the right. Any other engine changes nothing.
void applyEnginePalette(PaintOperateMode& mode, int& leftIndex, int& rightIndex);

// Stores the painted data of every valid model whose data changed, and marks
// those models changed; untouched models are left alone.
using PaintGetter = std::vector<std::string> (halverin_kernel::ModelN::*)() const;
using PaintSetter = void (halverin_kernel::ModelN::*)(const std::vector<std::string>&);
void writeBackChangedPaint(PaintOperateMode& mode, PaintGetter stored, PaintSetter store);

} // namespace PluginFrame
