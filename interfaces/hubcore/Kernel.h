#pragma once
// The host's kernel object: global settings, the model-space undo stack and
// the printer's filament colours.

#include "hubcore/Palette.h"

#include <QObject>
#include <QString>
#include <QUndoStack>
#include <QVariantList>
#include <Qt3DCore/QEntity>

#include <vector>

namespace halverin_kernel {

// The slicing engine the host drives; the tools tell 0 and 1 apart.
enum EngineType : int { firstEngine = 0, secondEngine = 1 };

class GlobalConst {
public:
    EngineType getEngineType() const { return m_engine; }
    void setEngineType(EngineType type) { m_engine = type; }
    bool isHollowEnabled() const { return m_hollow; }
    void setHollowEnabled(bool enabled) { m_hollow = enabled; }

private:
    EngineType m_engine = firstEngine;
    bool m_hollow = true;
};

// Undo of model changes: the stack owns every command it is given.
class ModelSpaceUndo : public QObject {
    Q_OBJECT
public:
    // Takes ownership, pushes the command and runs its redo at once.
    void executeCommand(QUndoCommand* command);
    QUndoStack* undoStack() { return &m_stack; }
    void undo() { m_stack.undo(); }
    void redo() { m_stack.redo(); }

private:
    QUndoStack m_stack;
};

class Kernel {
public:
    GlobalConst* globalConst() { return &m_const; }
    ModelSpaceUndo* modelSpaceUndo() { return &m_undo; }
    // The scene node that keeps the tools' shared effects alive.
    Qt3DCore::QNode* reuseableCache() { return &m_cache; }
    void reset();

private:
    Qt3DCore::QEntity m_cache;
    GlobalConst m_const;
    ModelSpaceUndo m_undo;
};

Kernel* getKernel();

// The printer's filament colours as a palette.
std::vector<trimesh::vec> currentColors();
void setCurrentColors(const std::vector<trimesh::vec>& colors);
// The host recomputes its wipe towers.
void updateWipeTowers();

// The host's QML engine: objects published to it by name, and components
// made from the host's resources. The stand-in keeps what is published and
// makes a plain object named after the path for each component (the host
// owns it).
void registerContextObject(const QString& name, QObject* object);
QObject* contextObject(const QString& name);
QObject* createQmlObjectFromQrc(const QString& path);
// A list setting from the host's render configuration file `file`, by key
// and group. The stand-in answers its built-in defaults (the model state
// colours for "modeleffect_statecolors") and an empty list for other keys.
QVariantList getSettingVariantList(const QString& file, const QString& key, const QString& group);
// The printer profile selected in the host.
QString currentMachineName();
void setCurrentMachineName(const QString& name);

} // namespace halverin_kernel
