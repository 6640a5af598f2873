#pragma once
// The host's painting operate mode: brushes facets of the valid models under
// the cursor with the chosen palette entry, keeps the painted data per model
// and records each stroke on the model-space undo stack.

#include "hubcore/SelectorTracer.h"
#include "orbiscene/SceneOperateMode.h"

#include "hubcore/Palette.h"

#include <QList>
#include <QPoint>

#include <string>
#include <vector>

namespace halverin_kernel {
class ModelN;
}

class PaintOperateMode : public orbiscene::SceneOperateMode,
                         public halverin_kernel::ModelNSelectorTracer,
                         public halverin_kernel::SpaceTracer {
    Q_OBJECT
public:
    using PaintData = std::vector<std::string>;

    explicit PaintOperateMode(QObject* parent = nullptr);
    ~PaintOperateMode() override;

    bool isRunning() const;
    void onAttach() override;
    void onDettach() override;
    // Undo or redo of a stroke of the group or model `objectId`: one entry
    // per model of the group, in the group's order (one for a model).
    virtual void restore(int objectId, const QList<PaintData>& data);
    virtual void handleColorsListChanged(const std::vector<trimesh::vec>& colors);

    void onLeftMouseButtonPress(QMouseEvent* event) override;
    void onLeftMouseButtonMove(QMouseEvent* event) override;
    void onLeftMouseButtonRelease(QMouseEvent* event) override;
    void onSelectionsChanged() override;

    void initValidModels();
    void resetValidModels();
    PaintData getPaintData(int index) const;
    bool paintDataEqual(PaintData a, PaintData b) const;
    void setColorsList(const std::vector<trimesh::vec>& colors);
    const std::vector<trimesh::vec>& colorsList() const { return m_colors; }
    void setColorIndex(int index);
    int colorIndex() const { return m_colorIndex; }
    void setDefaultFlag(const QList<int>& flags);
    const QList<int>& defaultFlags() const { return m_defaultFlags; }
    int groupSize() const;
    void onColorsListChanged();
    void refreshRender();
    int renderRefreshes() const { return m_refreshes; }
    bool isHoverModel(const QPoint& point) const;
    void setWaitForLoadModel(bool wait);
    const QList<halverin_kernel::ModelN*>& validModels() const { return m_validModels; }
    const QList<int>& stateList() const { return m_stateList; }
    int brushSetting() const { return m_brushSetting; }
    bool rightButtonStroke() const { return m_rightButtonStroke; }

    // The text a facet painted with palette index `index` stores.
    static std::string facetState(int index);

signals:
    void enter();

protected:
    QList<halverin_kernel::ModelN*> m_validModels;
    // Each valid model's stored paint, filled by the subclass before onAttach.
    QList<PaintData> m_initialPaintData;
    QList<int> m_stateList;
    int m_brushSetting = 0;
    bool m_rightButtonStroke = false;

private:
    void paintAt(const QPoint& point);
    QList<PaintData> groupData(qint64 groupId) const;

    std::vector<PaintData> m_paintData;
    std::vector<trimesh::vec> m_colors;
    QList<int> m_defaultFlags;
    int m_colorIndex = 0;
    int m_refreshes = 0;
    bool m_waitForLoad = false;
    bool m_stroking = false;
    qint64 m_strokeGroup = -1;
    QList<PaintData> m_strokeBefore;
};
