#pragma once
// One painting stroke on the model-space undo stack: the paint of a group's
// models before and after the stroke, handed back to the mode's restore.

#include <QList>
#include <QPointer>
#include <QUndoCommand>

#include <string>
#include <vector>

class PaintOperateMode;

class PaintUndoCommand : public QUndoCommand {
public:
    PaintUndoCommand(PaintOperateMode* mode, int objectId, QList<std::vector<std::string>> before,
                     QList<std::vector<std::string>> after);
    void undo() override;
    void redo() override;

private:
    QPointer<PaintOperateMode> m_mode;
    int m_objectId;
    QList<std::vector<std::string>> m_before;
    QList<std::vector<std::string>> m_after;
    bool m_pushed = false;
};
