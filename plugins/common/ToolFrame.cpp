// Tool registration and icons shared by the modelling plug-in roots.
#include "common/ToolFrame.h"

#include "hubcore/KernelUI.h"

#include <QCoreApplication>

namespace PluginFrame {

void registerTool(ToolCommand* command, const QString& text, const ToolEntry& entry,
                  halverin_kernel::UIVisualTracer* tracer, QObject* root) {
    command->setName(text + QStringLiteral(": N"));
    command->setSource(QString::fromLatin1(entry.source));
    command->orderindex = entry.index;
    // Added only once name, panel and index are set, so the host gets a command that is already
    // filled in.
    getKernelUI()->addToolCommand(command, entry.group, entry.type);
    halverin_kernel::addUIVisualTracer(tracer, root);
}

void unregisterTool(ToolCommand* command, const ToolEntry& entry,
                    halverin_kernel::UIVisualTracer* tracer) {
    getKernelUI()->removeToolCommand(command, entry.group);
    halverin_kernel::removeUIVisualTracer(tracer);
}

// Qt's instance() is null once the application object is destroyed, so HollowPlugin's destructor,
// run after that, gets false and skips uninitialize().
bool hostRunning() {
    return QCoreApplication::instance() != nullptr;
}

void applyThemeIcons(ToolCommand* command, const ToolIcons& icons,
                     halverin_kernel::ThemeCategory theme) {
    if (command == nullptr)
        return;
    const char* shown = theme == halverin_kernel::dark ? icons.darkDefault : icons.lightDefault;
    // fromLatin1 copies the characters, so the strings handed over do not depend on the icon
    // table.
    command->setDisabledIcon(QString::fromLatin1(icons.disabled));
    command->setEnabledIcon(QString::fromLatin1(shown));
    command->setHoveredIcon(QString::fromLatin1(shown));
    command->setPressedIcon(QString::fromLatin1(icons.pressed));
}

void applyThemeIconSet(ToolCommand* command, const IconSet& dark, const IconSet& light,
                       halverin_kernel::ThemeCategory theme) {
    // The theme is checked first because the choice below takes the light set for everything but
    // dark; without the check an unknown theme would get light icons. HollowPlugin passes its
    // command unchecked, so null has to be stopped here too.
    if (command == nullptr || (theme != halverin_kernel::dark && theme != halverin_kernel::light))
        return;
    const IconSet& set = theme == halverin_kernel::dark ? dark : light;
    command->setDisabledIcon(QString::fromLatin1(set.disabled));
    command->setEnabledIcon(QString::fromLatin1(set.enabled));
    command->setHoveredIcon(QString::fromLatin1(set.hovered));
    command->setPressedIcon(QString::fromLatin1(set.pressed));
}

} // namespace PluginFrame
