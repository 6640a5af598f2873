// The host's tool bar and mode switch.
#include "hubcore/KernelUI.h"

#include "hubcore/CallLog.h"
#include "hubcore/PaintCommand.h"
#include "hubcore/PaintOperateMode.h"
#include "hubcore/Scene.h"

// Keeps the registered tools in one list, in the order they were added, and lets a mode number
// drive them. The lookups and switchMode scan that list from the front, so registration order
// decides the order of results and calls. switchMode turns a mode into either a call of a tool's
// execute or a new operate mode for the scene. Entries hold their command through a QPointer: a
// destroyed command leaves its entry behind with a null pointer, which is tested before it is
// dereferenced.
int KernelUI::addToolCommand(ToolCommand* command, orbiquick::ToolCommandGroupType group,
                             orbiquick::ToolCommandType type) {
    halverin_kernel::logCall(QStringLiteral("addToolCommand %1 %2 %3")
                                 .arg(command == nullptr ? QStringLiteral("null") : command->name())
                                 .arg(int(group))
                                 .arg(int(type)));
    // A null command is logged but gets no entry. Otherwise the result is the new entry's index, 0
    // for the first; removing an earlier entry shifts it.
    if (command == nullptr)
        return -1;
    m_entries.append(Entry{command, int(group), int(type)});
    return int(m_entries.size()) - 1;
}

int KernelUI::removeToolCommand(ToolCommand* command, orbiquick::ToolCommandGroupType group) {
    halverin_kernel::logCall(QStringLiteral("removeToolCommand %1 %2")
                                 .arg(command == nullptr ? QStringLiteral("null") : command->name())
                                 .arg(int(group)));
    int removed = 0;
    // erase returns the iterator to the next entry, so the loop steps forward only when nothing
    // was erased. Duplicates in the group all go, and the null test keeps a null argument from
    // matching entries whose command was destroyed.
    for (auto it = m_entries.begin(); it != m_entries.end();)
        if (command != nullptr && it->command == command && it->group == int(group)) {
            it = m_entries.erase(it);
            ++removed;
        } else {
            ++it;
        }
    return removed;
}

void KernelUI::switchMode(int mode) {
    halverin_kernel::logCall(QStringLiteral("switchMode %1").arg(mode));
    m_mode = mode;
    // Only the two painting modes map to a tool type here; relief is tested by its mode in the
    // loop, since it executes a command instead of setting an operate mode.
    const int type = mode == supportPaintingMode ? orbiquick::SUPPORT_PAINTING
                     : mode == seamPaintingMode  ? orbiquick::SEAM_PAINTING
                                                 : -1;
    for (const Entry& entry : m_entries) {
        // The call goes by method name through Qt's meta-object, so execute must be invokable or a
        // slot in the command's class.
        if (mode == reliefMode && entry.type == orbiquick::RELIEF && entry.command)
            QMetaObject::invokeMethod(entry.command.data(), "execute");
        if (entry.type == type && entry.command)
            if (auto* paint = qobject_cast<PaintCommand*>(entry.command.data()))
                halverin_kernel::setVisOperationMode(paint->operateMode());
    }
}

void KernelUI::setCommandIndex(int index) {
    halverin_kernel::logCall(QStringLiteral("setCommandIndex %1").arg(index));
    m_commandIndex = index;
}

void KernelUI::setAutoResetOperateMode(bool enabled) {
    halverin_kernel::logCall(QStringLiteral("setAutoResetOperateMode %1").arg(enabled));
    m_autoReset = enabled;
}

QList<ToolCommand*> KernelUI::toolCommands(orbiquick::ToolCommandGroupType group) const {
    QList<ToolCommand*> found;
    for (const Entry& entry : m_entries)
        if (entry.group == int(group) && entry.command)
            found.append(entry.command.data());
    return found;
}

int KernelUI::toolType(const ToolCommand* command) const {
    // The first match wins when a command was added more than once.
    for (const Entry& entry : m_entries)
        if (entry.command == command)
            return entry.type;
    return -1;
}

void KernelUI::reset() {
    // These values repeat the member initializers in the class, so both places have to change
    // together.
    m_entries.clear();
    m_mode = 0;
    m_commandIndex = -1;
    m_autoReset = true;
}

KernelUI* getKernelUI() {
    // Built on the first call and kept until the program ends; callers share it and must not
    // delete it.
    static KernelUI ui;
    return &ui;
}
