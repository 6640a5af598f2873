// The adaptive layer height plug-in's root.
#include "strataflex/AdaptiveLayerPlugin.h"

#include "common/ToolFrame.h"
#include "strataflex/AdaptiveLayerCommand.h"

#include <QCoreApplication>

namespace {
// Registers the adaptive layer tool with the host and removes it again, using one constant entry
// for the panel, the position and the icons. The first initialize creates the command, which then
// lives as long as the root; m_registered alone says whether it is on the tool bar. Registration
// and language changes take the tool's name from the same helper.
const PluginFrame::ToolEntry adaptiveTool{"qrc:/adaptive_layer/adaptive_layer/AdaptivePanel.qml",
                                          2,
                                          orbiquick::ToolCommandGroupType(2),
                                          orbiquick::ToolCommandType(18),
                                          {"qrc:/UI/photo/cToolBar/adaptive_dark_disable.svg",
                                           "qrc:/UI/photo/cToolBar/adaptive_dark_default.svg",
                                           "qrc:/UI/photo/cToolBar/adaptive_light_default.svg",
                                           "qrc:/UI/photo/cToolBar/adaptive_dark_press.svg"}};

// Names its translation context explicitly, whereas tr in the plug-in class would look under that
// class's name. A changed context or source text no longer matches existing translations.
QString adaptiveText() {
    return QCoreApplication::translate("CusAdaptiveLayerTs", "Adaptive");
}
} // namespace

AdaptiveLayerPlugin::AdaptiveLayerPlugin(QObject* parent) : QObject(parent) {}

// The command goes with the root, as its child; the tool leaves the tool bar
// first unless the host has already gone.
AdaptiveLayerPlugin::~AdaptiveLayerPlugin() {
    if (PluginFrame::hostRunning())
        uninitialize();
}

QString AdaptiveLayerPlugin::name() {
    return QStringLiteral("AdaptiveLayerPlugin");
}

QString AdaptiveLayerPlugin::info() {
    return QStringLiteral("Adaptive layer height: thinner layers where the surface needs them.");
}

void AdaptiveLayerPlugin::initialize() {
    // Calling this twice in a row registers the tool once.
    if (m_registered)
        return;
    // Still set after an uninitialize, in which case the old command, with its panel values, is
    // registered again.
    if (m_command == nullptr) {
        m_command = new AdaptiveLayerCommand(this);
    }
    PluginFrame::registerTool(m_command, adaptiveText(), adaptiveTool, this, this);
    m_registered = true;
}

void AdaptiveLayerPlugin::uninitialize() {
    // Lets the destructor follow an earlier uninitialize without removing the tool twice.
    if (!m_registered)
        return;
    PluginFrame::unregisterTool(m_command, adaptiveTool, this);
    m_registered = false;
}

void AdaptiveLayerPlugin::onThemeChanged(halverin_kernel::ThemeCategory category) {
    PluginFrame::applyThemeIcons(m_command, adaptiveTool.icons, category);
}

void AdaptiveLayerPlugin::onLanguageChanged(halverin_kernel::MultiLanguage) {
    m_command->setName(adaptiveText());
}
