// The adaptive layer tool's command.
#include "strataflex/AdaptiveLayerCommand.h"

#include "hubcore/Scene.h"
#include "strataflex/AdaptiveLayerMode.h"

// Creates the adaptive mode on the first execute and forwards the panel's values to it; before
// that, the requests do nothing.
AdaptiveLayerCommand::AdaptiveLayerCommand(QObject* parent) : ToolCommand(parent) {
    orderindex = 4;
}

AdaptiveLayerCommand::~AdaptiveLayerCommand() {
    if (m_mode)
        m_mode->deleteLater();
}

bool AdaptiveLayerCommand::checkSelect() {
    return !halverin_kernel::selectionms().isEmpty();
}

void AdaptiveLayerCommand::execute() {
    if (!m_mode)
        m_mode = new AdaptiveLayerMode(this);
    // Works as a toggle: an attached mode is replaced by none, a detached one becomes the host's
    // current mode.
    halverin_kernel::setVisOperationMode(m_mode->attached() ? nullptr : m_mode.data());
}

void AdaptiveLayerCommand::adapted() {
    if (m_mode)
        m_mode->adapted(m_speedVal);
}

void AdaptiveLayerCommand::smooth() {
    // The cast wraps a negative radius.
    if (m_mode)
        m_mode->smooth(static_cast<unsigned int>(m_radiusVal), m_keepMin);
}

void AdaptiveLayerCommand::reset() {
    if (m_mode)
        m_mode->reset();
}
