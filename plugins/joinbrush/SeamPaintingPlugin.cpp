// The seam painting plug-in's root.
#include "joinbrush/SeamPaintingPlugin.h"

#include "common/ToolFrame.h"
#include "hubcore/PaintCommand.h"
#include "joinbrush/SeamPaintingOperateMode.h"

namespace {
// Puts the seam painting tool on the host's tool bar and takes it off again. One constant entry
// serves registering, unregistering and theme icons, so the three agree on the same tool.
// initialize builds the command and its mode on first use, and m_registered pairs each
// registration with one removal.
const PluginFrame::ToolEntry joinbrushTool{"qrc:/paint/paint/SeamPaintingPanel.qml",
                                           1,
                                           orbiquick::ToolCommandGroupType(2),
                                           orbiquick::ToolCommandType(15),
                                           {"qrc:/UI/photo/cToolBar/zDraw_dark_disable.svg",
                                            "qrc:/UI/photo/cToolBar/zDraw_dark_default.svg",
                                            "qrc:/UI/photo/cToolBar/zDraw_light_default.svg",
                                            "qrc:/UI/photo/cToolBar/zDraw_dark_press.svg"}};
} // namespace

SeamPaintingPlugin::SeamPaintingPlugin(QObject* parent) : QObject(parent) {}

// The command goes with the root, as its child; the tool leaves the tool bar
// first unless the host has already gone.
SeamPaintingPlugin::~SeamPaintingPlugin() {
    if (PluginFrame::hostRunning())
        uninitialize();
}

QString SeamPaintingPlugin::name() {
    return QStringLiteral("SeamPaintingPlugin");
}

QString SeamPaintingPlugin::info() {
    return QStringLiteral("Painting the seam of the model.");
}

void SeamPaintingPlugin::initialize() {
    if (m_registered)
        return;
    // The command survives uninitialize, so a later initialize registers the same command and mode
    // again.
    if (m_command == nullptr) {
        m_command = new PaintCommand(this);
        // The command is passed as the mode's parent, tying the mode's lifetime to it.
        m_command->setOperateMode(new SeamPaintingOperateMode(m_command));
    }
    PluginFrame::registerTool(m_command, tr("Seam Painting"), joinbrushTool, this, this);
    m_registered = true;
}

void SeamPaintingPlugin::uninitialize() {
    // Makes a second call harmless, such as the destructor's after the host has already called
    // uninitialize.
    if (!m_registered)
        return;
    PluginFrame::unregisterTool(m_command, joinbrushTool, this);
    m_registered = false;
}

void SeamPaintingPlugin::onThemeChanged(halverin_kernel::ThemeCategory category) {
    PluginFrame::applyThemeIcons(m_command, joinbrushTool.icons, category);
}

void SeamPaintingPlugin::onLanguageChanged(halverin_kernel::MultiLanguage) {
    // The name given at registration was translated for the language of that moment, so it is
    // looked up again.
    m_command->setName(tr("Seam Painting"));
}
