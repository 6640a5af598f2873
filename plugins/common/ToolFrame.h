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
// Takes the command (null is harmless) out of its tool-bar group.
void unregisterTool(ToolCommand* command, const ToolEntry& entry);
// Theme 0 shows the dark default picture when enabled and hovered, every
// other theme the light one; disabled and pressed stay dark.
void applyThemeIcons(ToolCommand* command, const ToolIcons& icons,
                     halverin_kernel::ThemeCategory theme);

} // namespace PluginFrame
