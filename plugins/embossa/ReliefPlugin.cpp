// The relief plug-in's root.
#include "embossa/ReliefPlugin.h"

#include "embossa/ReliefCommand.h"
#include "hubcore/KernelUI.h"

ReliefPlugin::ReliefPlugin(QObject* parent) : QObject(parent) {}

ReliefPlugin::~ReliefPlugin() {
    uninitialize();
}

QString ReliefPlugin::name() {
    return QStringLiteral("ReliefPlugin");
}

QString ReliefPlugin::info() {
    return name();
}

void ReliefPlugin::initialize() {
    if (!m_command)
        m_command = new ReliefCommand();
    halverin_kernel::addUIVisualTracer(m_command.data(), this);
    getKernelUI()->addToolCommand(m_command.data(), orbiquick::LEFT_TOOLBAR_PAINT,
                                  orbiquick::RELIEF);
}

void ReliefPlugin::uninitialize() {
    if (m_command)
        m_command->deleteLater();
    getKernelUI()->removeToolCommand(m_command.data(), orbiquick::LEFT_TOOLBAR_PAINT);
    halverin_kernel::removeUIVisualTracer(m_command.data());
}
