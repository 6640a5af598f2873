/*
 * Selection and scene changes reach listeners through these two interfaces: a selection listener
 * must implement onSelectionsChanged, while the other callbacks do nothing unless overridden.
 */
#pragma once
// The host's selection and scene callback interfaces.

#include <QList>

namespace halverin_kernel {

class ModelN;

class ModelNSelectorTracer {
public:
    virtual ~ModelNSelectorTracer() = default;
    virtual void onSelectionsChanged() = 0;
    virtual void onSelectionsBoxChanged() {}
    virtual void onSelectionsObjectsChanged() {}
};

class SpaceTracer {
public:
    virtual ~SpaceTracer() = default;
    virtual void onBoxChanged() {}
    virtual void onSceneChanged() {}
    virtual void onModelTypeChanged(ModelN*) {}
};

} // namespace halverin_kernel
