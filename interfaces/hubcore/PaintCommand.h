#pragma once
// The host's painting tool command: a tool-bar command that runs a painting
// operate mode when chosen.

#include "orbibase/ToolCommand.h"

#include <QPointer>

class PaintOperateMode;

class PaintCommand : public ToolCommand {
    Q_OBJECT
public:
    explicit PaintCommand(QObject* parent = nullptr);
    ~PaintCommand() override;

    void setOperateMode(PaintOperateMode* mode);
    PaintOperateMode* operateMode() const;
    // The host chose the tool: its mode becomes the scene's mode, or leaves it.
    Q_INVOKABLE void execute();

private:
    QPointer<PaintOperateMode> m_mode;
};
