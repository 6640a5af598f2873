#pragma once
// What the modelling plug-in roots share: registering their one tool on the
// host's tool bar and setting its icons for a theme.

#include "hubcore/UIVisualTracer.h"
#include "orbibase/ToolCommand.h"

#include <QString>

namespace PluginFrame {

// Icons of a tool whose enabled and hovered pictures follow the theme.
struct ToolIcons {
    const char* disabled;
    const char* darkDefault;
    const char* lightDefault;
    const char* pressed;
};

// Where a tool goes on the tool bar and what it shows.
struct ToolEntry {
    const char* source;
    int index;
    orbiquick::ToolCommandGroupType group;
    orbiquick::ToolCommandType type;
    ToolIcons icons;
};

// Names the command (`text` followed by ": N" until the first language
// callback), sets its panel and index, adds it to the tool bar and registers
// the root's tracer with the root as owner.
void registerTool(ToolCommand* command, const QString& text, const ToolEntry& entry,
                  halverin_kernel::UIVisualTracer* tracer, QObject* root);
// Takes the command (null is harmless) out of its tool-bar group and ends
// the tracer's registration: the exact undoing of registerTool.
void unregisterTool(ToolCommand* command, const ToolEntry& entry,
                    halverin_kernel::UIVisualTracer* tracer);

// Whether the host still runs. A root the host never unloaded is destroyed
// at process exit, after the host's application and kernel are gone: it
// must not call the host then.
bool hostRunning();
// Theme 0 shows the dark default picture when enabled and hovered, every
// other theme the light one; disabled and pressed stay dark.
void applyThemeIcons(ToolCommand* command, const ToolIcons& icons,
                     halverin_kernel::ThemeCategory theme);

// One full icon set of a tool whose four pictures all change with the theme.
struct IconSet {
    const char* disabled;
    const char* enabled;
    const char* hovered;
    const char* pressed;
};

// The hollowing and relief tools' sets for the dark (0) and light (1) themes.
inline constexpr IconSet hollowDarkIcons{"qrc:/UI/photo/cToolBar/shell_dark_disable.svg",
                                         "qrc:/UI/photo/cToolBar/shell_dark_default.svg",
                                         "qrc:/UI/photo/cToolBar/shell_dark_default.svg",
                                         "qrc:/UI/photo/cToolBar/shell_dark_press.svg"};
inline constexpr IconSet hollowLightIcons{"qrc:/UI/photo/cToolBar/shell_dark_disable.svg",
                                          "qrc:/UI/photo/cToolBar/shell_light_default.svg",
                                          "qrc:/UI/photo/cToolBar/shell_light_default.svg",
                                          "qrc:/UI/photo/cToolBar/shell_dark_press.svg"};
inline constexpr IconSet reliefDarkIcons{
    "qrc:/relief/image/execute_disabled.svg", "qrc:/relief/image/execute_enabled.svg",
    "qrc:/relief/image/execute_hovered.svg", "qrc:/relief/image/execute_pressed.svg"};
inline constexpr IconSet reliefLightIcons{
    "qrc:/relief/image/execute_disabled_light.svg", "qrc:/relief/image/execute_enabled_light.svg",
    "qrc:/relief/image/execute_hovered_light.svg", "qrc:/relief/image/execute_pressed_light.svg"};

// Theme 0 sets the dark set, theme 1 the light set; any other theme leaves
// the icons as they are.
void applyThemeIconSet(ToolCommand* command, const IconSet& dark, const IconSet& light,
                       halverin_kernel::ThemeCategory theme);

} // namespace PluginFrame
