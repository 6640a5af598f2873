// A painting stroke's undo record.
#include "hubcore/PaintUndoCommand.h"

#include "hubcore/PaintOperateMode.h"

PaintUndoCommand::PaintUndoCommand(PaintOperateMode* mode, int objectId,
                                   QList<std::vector<std::string>> before,
                                   QList<std::vector<std::string>> after)
    : m_mode(mode), m_objectId(objectId), m_before(std::move(before)), m_after(std::move(after)) {}

void PaintUndoCommand::undo() {
    if (m_mode)
        m_mode->restore(m_objectId, m_before);
}

void PaintUndoCommand::redo() {
    // The stroke is already on the models when it is pushed.
    if (!m_pushed) {
        m_pushed = true;
        return;
    }
    if (m_mode)
        m_mode->restore(m_objectId, m_after);
}
