// The hollowing plug-in's root.
#include "carvell/HollowPlugin.h"

#include "carvell/HollowCommand.h"
#include "common/ToolFrame.h"
#include "hubcore/Kernel.h"
#include "hubcore/KernelUI.h"

#include <QCoreApplication>

namespace {
constexpr auto hollowGroup = orbiquick::ToolCommandGroupType(1);
constexpr auto hollowType = orbiquick::ToolCommandType(13);
} // namespace

HollowPlugin::HollowPlugin(QObject* parent) : QObject(parent) {}

HollowPlugin::~HollowPlugin() {
    if (PluginFrame::hostRunning())
        uninitialize();
    // Deleted now, not later: the command's code goes when the host unloads
    // the plug-in, which follows the root's destruction at once.
    delete m_command.data();
}

QString HollowPlugin::name() {
    return QStringLiteral("HollowPlugin");
}

QString HollowPlugin::info() {
    return QStringLiteral("HollowPlugin");
}

void HollowPlugin::initialize() {
    if (m_registered || !halverin_kernel::getKernel()->globalConst()->isHollowEnabled())
        return;
    // Initialized again after an uninitialize: the one command comes back.
    if (!m_command)
        m_command = new HollowCommand();
    m_command->setSource(QStringLiteral("qrc:/hollow/hollow/info.qml"));
    onThemeChanged(halverin_kernel::currentTheme());
    onLanguageChanged(halverin_kernel::currentLanguage());
    getKernelUI()->addToolCommand(m_command.data(), hollowGroup, hollowType);
    halverin_kernel::addUIVisualTracer(this, this);
    m_registered = true;
}

// Takes the tool off the tool bar; the command stays for a later initialize.
void HollowPlugin::uninitialize() {
    if (!m_registered)
        return;
    getKernelUI()->removeToolCommand(m_command.data(), hollowGroup);
    halverin_kernel::removeUIVisualTracer(this);
    m_registered = false;
}

void HollowPlugin::onThemeChanged(halverin_kernel::ThemeCategory category) {
    PluginFrame::applyThemeIconSet(m_command.data(), PluginFrame::hollowDarkIcons,
                                   PluginFrame::hollowLightIcons, category);
}

void HollowPlugin::onLanguageChanged(halverin_kernel::MultiLanguage) {
    if (m_command)
        m_command->setName(QCoreApplication::translate("info", "Hollow"));
}
