#pragma once
// The adaptive layer-height mode: tracks the current model group, shows its
// layer-height profile as a texture on its models and replaces the profile on
// request (adaptive, smoothed or uniform), one undo command per model.

#include "hubcore/LayerHeight.h"
#include "hubcore/ModelGroup.h"
#include "hubcore/MoveOperateMode.h"
#include "hubcore/SelectorTracer.h"

#include <QPointer>

class AdaptiveLayerMode : public halverin_kernel::MoveOperateMode,
                          public halverin_kernel::ModelNSelectorTracer {
    Q_OBJECT
public:
    explicit AdaptiveLayerMode(QObject* parent = nullptr);
    ~AdaptiveLayerMode() override;

    void adapted(float quality);
    void smooth(unsigned int radius, bool keepMin);
    void reset();
    bool attached() const { return m_attached; }
    halverin_kernel::ModelGroup* trackedGroup() const { return m_group.data(); }

    void onAttach() override;
    void onDettach() override;
    void onLeftMouseButtonPress(QMouseEvent* event) override;
    void onLeftMouseButtonMove(QMouseEvent* event) override;
    void onLeftMouseButtonRelease(QMouseEvent* event) override;
    void onLeftMouseButtonClick(QMouseEvent* event) override;
    void onSelectionsChanged() override;

private:
    static halverin_kernel::ModelGroup* currentGroup();
    void refresh();
    void show(halverin_kernel::ModelGroup* group, const std::vector<double>& profile);
    void apply(halverin_kernel::ModelGroup* group, const std::vector<double>& profile);
    void useDefaultEffect();

    bool m_attached = false;
    QPointer<halverin_kernel::ModelGroup> m_group;
    halverin_kernel::MeshList m_meshes;
};
