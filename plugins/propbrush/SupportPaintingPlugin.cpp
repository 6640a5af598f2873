// The support painting plug-in's root.
#include "propbrush/SupportPaintingPlugin.h"

#include "common/ToolFrame.h"
#include "hubcore/PaintCommand.h"
#include "propbrush/SupportPaintingOperateMode.h"

namespace {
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

SupportPaintingPlugin::~SupportPaintingPlugin() = default;

QString SupportPaintingPlugin::name() {
    return QStringLiteral("SupportPaintingPlugin");
}

QString SupportPaintingPlugin::info() {
    return QStringLiteral("Painting the support of the model.");
}

void SupportPaintingPlugin::initialize() {
    m_command = new PaintCommand(this);
    m_command->setOperateMode(new SupportPaintingOperateMode(m_command));
    PluginFrame::registerTool(m_command, tr("Support Painting"), supportTool, this, this);
}

void SupportPaintingPlugin::uninitialize() {
    PluginFrame::unregisterTool(m_command, supportTool);
}

void SupportPaintingPlugin::onThemeChanged(halverin_kernel::ThemeCategory category) {
    PluginFrame::applyThemeIcons(m_command, supportTool.icons, category);
}

void SupportPaintingPlugin::onLanguageChanged(halverin_kernel::MultiLanguage) {
    m_command->setName(tr("Support Painting"));
}
