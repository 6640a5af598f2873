#pragma once
// The host's user-interface kernel: the tool bar, the host's modes and the
// chosen tool.

#include "orbibase/ToolCommand.h"

#include <QList>
#include <QObject>
#include <QPointer>

class KernelUI : public QObject {
    Q_OBJECT
public:
    // Host modes the tools switch to.
    static constexpr int supportPaintingMode = 30;
    static constexpr int seamPaintingMode = 31;
    static constexpr int adaptiveLayerMode = 32;
    static constexpr int reliefMode = 34;

    int addToolCommand(ToolCommand* command, orbiquick::ToolCommandGroupType group,
                       orbiquick::ToolCommandType type);
    // A null command is harmless.
    int removeToolCommand(ToolCommand* command, orbiquick::ToolCommandGroupType group);
    // Enters the host mode `mode`: the painting modes run their tool's operate
    // mode, the relief mode executes the relief tool.
    void switchMode(int mode);
    void setCommandIndex(int index);
    // Whether the host may leave the current operate mode on its own (off
    // while a tool's job runs).
    void setAutoResetOperateMode(bool enabled);
    bool autoResetOperateMode() const { return m_autoReset; }

    int currentMode() const { return m_mode; }
    int commandIndex() const { return m_commandIndex; }
    // The commands of `group` in the order they were added (destroyed ones left out).
    QList<ToolCommand*> toolCommands(orbiquick::ToolCommandGroupType group) const;
    // The type a command was registered with, -1 when it is not on the tool bar.
    int toolType(const ToolCommand* command) const;
    void reset();

private:
    struct Entry {
        QPointer<ToolCommand> command;
        int group;
        int type;
    };
    QList<Entry> m_entries;
    int m_mode = 0;
    int m_commandIndex = -1;
    bool m_autoReset = true;
};

// Always present.
KernelUI* getKernelUI();
