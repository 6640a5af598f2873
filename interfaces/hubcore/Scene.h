#pragma once
// The host's scene held in memory: model groups, the selection, picking from
// a table of hits, the scene's operate mode and its handler lists.

#include <QList>
#include <QPoint>
#include <QString>
#include <QVector3D>

#include <memory>

namespace trimesh {
class TriMesh;
}
namespace orbiscene {
class SceneOperateMode;
class LeftMouseEventHandler;
class HoverEventHandler;
class Pickable;
} // namespace orbiscene

namespace halverin_kernel {

class ModelGroup;
class ModelN;
class ModelNSelectorTracer;
class SpaceTracer;

// Scene editing of the host (project loading).
ModelGroup* addModelGroup(qint64 objectId);
ModelN* addModelN(ModelGroup* group, qint64 objectId, const QString& serialName,
                  std::shared_ptr<trimesh::TriMesh> mesh);
void removeModelGroup(ModelGroup* group);
QList<ModelGroup*> modelGroups();
// Every model of the scene, group by group.
QList<ModelN*> modelns();

ModelGroup* getModelGroupByObjectId(qint64 objectId);
ModelN* getModelNByObjectId(qint64 objectId);
ModelN* findModelBySerialName(const QString& serialName);
// Null when no model has that fixed id (it was deleted).
ModelN* getModelNByFixedId(quint64 fixedId);

// Selection: whole groups, or single models (parts).
void selectGroup(ModelGroup* group, bool append = false);
void selectModelN(ModelN* model, bool append = false, bool sendSignal = false);
void clearSelection();
QList<ModelGroup*> selectedGroups();
QList<ModelN*> selectedParts();
// Every selected model: the models of the selected groups, then the parts.
QList<ModelN*> selectionms();
// The groups holding `models`, each once, in first-seen order.
QList<ModelGroup*> findRelativeGroups(const QList<ModelN*>& models);
void addModelNSelectorTracer(ModelNSelectorTracer* tracer);
void removeModelNSelectorTracer(ModelNSelectorTracer* tracer);
// Scene callbacks: told when a model's type changes.
void traceSpace(SpaceTracer* tracer);
void unTraceSpace(SpaceTracer* tracer);
void notifyModelTypeChanged(ModelN* model);

// Picking: what lies under a screen point, as the table set by tests says.
void setPickHit(const QPoint& point, ModelN* model, int faceId,
                const QVector3D& position = QVector3D());
void setPickableHit(const QPoint& point, orbiscene::Pickable* pickable);
void clearPickHits();
ModelN* checkPickModel(const QPoint& point, int* faceId = nullptr);
// Helper objects (handle rings) the scene's picking also looks at.
void tracePickable(orbiscene::Pickable* pickable);
void unTracePickable(orbiscene::Pickable* pickable);
QList<orbiscene::Pickable*> tracedPickables();
// Also gives the hit position (world space); the table has no normals, so
// `normal` is left as it is.
ModelN* checkPickModel(const QPoint& point, QVector3D& position, QVector3D& normal, int* faceId);
orbiscene::Pickable* checkPickable(const QPoint& point, int* faceId);

// The scene's operate mode: the old one is detached, the new one attached;
// null leaves every mode.
void setVisOperationMode(orbiscene::SceneOperateMode* mode);
orbiscene::SceneOperateMode* visOperationMode();
void prependLeftMouseEventHandler(orbiscene::LeftMouseEventHandler* handler);
void removeLeftMouseEventHandler(orbiscene::LeftMouseEventHandler* handler);
QList<orbiscene::LeftMouseEventHandler*> leftMouseEventHandlers();
void addHoverEventHandler(orbiscene::HoverEventHandler* handler);
void removeHoverEventHandler(orbiscene::HoverEventHandler* handler);
QList<orbiscene::HoverEventHandler*> hoverEventHandlers();

// Layer view: the host checks which models cut the visible layers.
void _checkModelInsideVisibleLayers(bool sendChanged);

// Empties the scene, the selection, the tool bar, the undo stack and the log,
// and brings the settings back to the host's defaults.
void resetHost();

} // namespace halverin_kernel
