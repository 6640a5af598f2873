// The relief plug-in's root.
#include "embossa/ReliefPlugin.h"

#include "common/ToolFrame.h"
#include "embossa/ReliefCommand.h"
#include "hubcore/KernelUI.h"

ReliefPlugin::ReliefPlugin(QObject* parent) : QObject(parent) {}

ReliefPlugin::~ReliefPlugin() {
    if (PluginFrame::hostRunning())
        uninitialize();
    // A command still waiting for its deferred deletion would outlive the
    // plug-in's code, which the host unloads right after this.
    for (const QPointer<ReliefCommand>& command : m_retired)
        delete command.data();
    delete m_command.data();
}

QString ReliefPlugin::name() {
    return QStringLiteral("ReliefPlugin");
}

QString ReliefPlugin::info() {
    return name();
}

void ReliefPlugin::initialize() {
    if (m_registered)
        return;
    if (!m_command)
        m_command = new ReliefCommand();
    halverin_kernel::addUIVisualTracer(m_command.data(), this);
    getKernelUI()->addToolCommand(m_command.data(), orbiquick::LEFT_TOOLBAR_PAINT,
                                  orbiquick::RELIEF);
    m_registered = true;
}

// The command leaves the tool bar and the tracers and is deleted later; a
// following initialize makes a new one rather than reuse the one on its way out.
void ReliefPlugin::uninitialize() {
    if (!m_registered)
        return;
    ReliefCommand* command = m_command.data();
    m_command.clear();
    getKernelUI()->removeToolCommand(command, orbiquick::LEFT_TOOLBAR_PAINT);
    halverin_kernel::removeUIVisualTracer(command);
    m_registered = false;
    if (command == nullptr)
        return;
    command->deleteLater();
    m_retired.removeAll(nullptr);
    m_retired.append(command);
}
