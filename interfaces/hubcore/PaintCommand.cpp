// The host's painting tool command.
#include "hubcore/PaintCommand.h"

#include "hubcore/PaintOperateMode.h"
#include "hubcore/Scene.h"

// Ties a tool-bar command to a painting mode it does not own; execute works as a toggle, passing
// null to the scene when the mode is already running.
PaintCommand::PaintCommand(QObject* parent) : ToolCommand(parent) {}

PaintCommand::~PaintCommand() = default;

void PaintCommand::setOperateMode(PaintOperateMode* mode) {
    m_mode = mode;
}

PaintOperateMode* PaintCommand::operateMode() const {
    return m_mode.data();
}

void PaintCommand::execute() {
    // Null when no mode was set or it has been destroyed; the scene's current mode is then left
    // alone.
    if (!m_mode)
        return;
    halverin_kernel::setVisOperationMode(m_mode->isRunning() ? nullptr : m_mode.data());
}
