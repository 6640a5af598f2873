// The support painting plug-in's root.
#include "propbrush/SupportPaintingPlugin.h"

#include "common/ToolFrame.h"
#include "hubcore/PaintCommand.h"
#include "propbrush/SupportPaintingOperateMode.h"

namespace {
// Offers support painting as a tool of the host, from registration to removal. The command and its
// mode are made once, by the first initialize, while m_registered follows whether the tool is on
// the bar. Theme and language changes update that same command in place, without registering it
// again.
const PluginFrame::ToolEntry supportTool{"qrc:/paint/paint/SupportPaintingPanel.qml",
                                         0,
                                         orbiquick::ToolCommandGroupType(2),
                                         orbiquick::ToolCommandType(16),
                                         {"qrc:/UI/photo/cToolBar/support_dark_disable.svg",
                                          "qrc:/UI/photo/cToolBar/support_dark_default.svg",
                                          "qrc:/UI/photo/cToolBar/support_light_default.svg",
                                          "qrc:/UI/photo/cToolBar/support_dark_press.svg"}};
} // namespace

SupportPaintingPlugin::SupportPaintingPlugin(QObject* parent) : QObject(parent) {}

// The command goes with the root, as its child; the tool leaves the tool bar
// first unless the host has already gone.
SupportPaintingPlugin::~SupportPaintingPlugin() {
    if (PluginFrame::hostRunning())
        uninitialize();
}

QString SupportPaintingPlugin::name() {
    return QStringLiteral("SupportPaintingPlugin");
}

QString SupportPaintingPlugin::info() {
    return QStringLiteral("Painting the support of the model.");
}

void SupportPaintingPlugin::initialize() {
    // A repeated call must not put the tool on the bar twice.
    if (m_registered)
        return;
    // Tested apart from m_registered because uninitialize keeps the command: after a removal the
    // pointer is still set and is used again.
    if (m_command == nullptr) {
        m_command = new PaintCommand(this);
        m_command->setOperateMode(new SupportPaintingOperateMode(m_command));
    }
    PluginFrame::registerTool(m_command, tr("Support Painting"), supportTool, this, this);
    m_registered = true;
}

void SupportPaintingPlugin::uninitialize() {
    // The destructor also comes here, so a tool that was removed earlier, or never registered,
    // must be left alone.
    if (!m_registered)
        return;
    PluginFrame::unregisterTool(m_command, supportTool, this);
    m_registered = false;
}

void SupportPaintingPlugin::onThemeChanged(halverin_kernel::ThemeCategory category) {
    PluginFrame::applyThemeIcons(m_command, supportTool.icons, category);
}

void SupportPaintingPlugin::onLanguageChanged(halverin_kernel::MultiLanguage) {
    // tr gives the text for the language in force when it runs, so the stored name has to be
    // replaced.
    m_command->setName(tr("Support Painting"));
}
