// The hollowing tool's command.
#include "carvell/HollowCommand.h"

#include "carvell/HollowOperateMode.h"
#include "common/ToolFrame.h"
#include "hubcore/ModelN.h"
#include "hubcore/Scene.h"

#include <algorithm>

HollowCommand::HollowCommand(QObject* parent) : ToolCommand(parent) {
    orderindex = 4;
    // Subscribes to selection changes, which arrive in onSelectionsChanged; the destructor takes
    // the subscription back.
    halverin_kernel::addModelNSelectorTracer(this);
}

HollowCommand::~HollowCommand() {
    // At process exit the host may already be gone.
    if (!PluginFrame::hostRunning())
        return;
    halverin_kernel::removeModelNSelectorTracer(this);
    // The mode is a child and goes with the command; it leaves the scene first
    // so that its clip plane is reset.
    if (m_mode && halverin_kernel::visOperationMode() == m_mode)
        halverin_kernel::setVisOperationMode(nullptr);
}

bool HollowCommand::checkSelect() {
    return !halverin_kernel::selectionms().isEmpty();
}

// The negative start value means "none yet", so the first model's edge is taken whatever its size.
// Boxes of 30 × 20 × 50 and 12 × 40 × 40 give 12.
float HollowCommand::getMinLengthInSelectionms() {
    float shortest = -1.0f;
    for (halverin_kernel::ModelN* model : halverin_kernel::selectionms()) {
        const QVector3D size = model->globalSpaceBox().size();
        const float edge = std::min({size.x(), size.y(), size.z()});
        if (shortest < 0.0f || shortest > edge)
            shortest = edge;
    }
    return shortest;
}

void HollowCommand::execute() {
    halverin_kernel::setVisOperationMode(mode());
}

void HollowCommand::hollow(float thinkness, float fill_ratio, bool enable_fill) {
    // Kept here so that getThickness() returns the last requested value. The fill settings go to
    // the mode before hollow(), so that the request already finds them in place.
    m_thickness = thinkness;
    mode()->setFillRatio(fill_ratio);
    mode()->setFillEnabled(enable_fill);
    mode()->hollow(m_thickness);
}

bool HollowCommand::isFillEnabled() {
    return mode()->isFillEnabled();
}

void HollowCommand::setFillEnabled(bool enabled) {
    mode()->setFillEnabled(enabled);
}

float HollowCommand::getFillRatio() {
    return mode()->getFillRatio();
}

void HollowCommand::setFillRatio(float ratio) {
    mode()->setFillRatio(ratio);
}

// Nothing is cached: the property's getter walks the selection again when it is read.
void HollowCommand::onSelectionsChanged() {
    emit minLengthInSelectionmsChanged();
}

// Callers need no null check. The QPointer turns null if the mode is destroyed elsewhere, and the
// next call then makes a new one.
HollowOperateMode* HollowCommand::mode() {
    if (!m_mode)
        m_mode = new HollowOperateMode(this);
    return m_mode.data();
}
