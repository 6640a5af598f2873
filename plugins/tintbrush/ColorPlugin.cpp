// The colour painting plug-in's root.
#include "tintbrush/ColorPlugin.h"

#include "common/ToolFrame.h"
#include "hubcore/PaintCommand.h"
#include "tintbrush/ColorOperateMode.h"

namespace {
// Registering, unregistering and theme changes all read this one entry, so the tool is removed
// with the same data it was added with.
const PluginFrame::ToolEntry tintbrushTool{"qrc:/paint/paint/ColorPanel.qml",
                                           3,
                                           orbiquick::ToolCommandGroupType(2),
                                           orbiquick::ToolCommandType(14),
                                           {"qrc:/UI/photo/cToolBar/color_dark_disable.svg",
                                            "qrc:/UI/photo/cToolBar/color_dark_default.svg",
                                            "qrc:/UI/photo/cToolBar/color_light_default.svg",
                                            "qrc:/UI/photo/cToolBar/color_dark_press.svg"}};
} // namespace

ColorPlugin::ColorPlugin(QObject* parent) : QObject(parent) {}

// The command goes with the root, as its child; the tool leaves the tool bar
// first unless the host has already gone.
ColorPlugin::~ColorPlugin() {
    // This runs before the QObject base deletes its children, so m_command still exists while the
    // tool is unregistered.
    if (PluginFrame::hostRunning())
        uninitialize();
}

QString ColorPlugin::name() {
    return QStringLiteral("ColorPlugin");
}

QString ColorPlugin::info() {
    return QStringLiteral("Color the surface of the model.");
}

void ColorPlugin::initialize() {
    if (m_registered)
        return;
    // The command and its mode are made on the first call only. After uninitialize the pointer is
    // still set, so a later initialize registers the same command again.
    if (m_command == nullptr) {
        m_command = new PaintCommand(this);
        m_command->setOperateMode(new ColorOperateMode(m_command));
    }
    PluginFrame::registerTool(m_command, tr("Color"), tintbrushTool, this, this);
    m_registered = true;
}

void ColorPlugin::uninitialize() {
    // A second call, such as the destructor's after the host has already uninitialized the
    // plug-in, does nothing.
    if (!m_registered)
        return;
    PluginFrame::unregisterTool(m_command, tintbrushTool, this);
    m_registered = false;
}

void ColorPlugin::onThemeChanged(halverin_kernel::ThemeCategory category) {
    PluginFrame::applyThemeIcons(m_command, tintbrushTool.icons, category);
}

void ColorPlugin::onLanguageChanged(halverin_kernel::MultiLanguage) {
    // The name given at registration is an already translated string, so tr has to run again for
    // the new language.
    m_command->setName(tr("Color"));
}
