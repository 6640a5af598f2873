#pragma once
// Colour painting: facets take the printer's filament colours; facets without
// paint show each model's default colour. Painted colours reach the models
// whenever the host checks materials and when the mode stops.

#include "hubcore/PaintOperateMode.h"

class ColorOperateMode : public PaintOperateMode {
    Q_OBJECT
public:
    explicit ColorOperateMode(QObject* parent = nullptr);

    void onAttach() override;
    void onDettach() override;
    void restore(int objectId, const QList<PaintData>& data) override;
    void onKeyPress(QKeyEvent* event) override;

private slots:
    // The palette is always the printer's filament colours: the argument is not used.
    void handleColorsListChanged(const std::vector<trimesh::vec>& newColors) override;
    void onApplyColor();
    void onDefaultColorIndexChanged();

private:
    QList<int> defaultColorFlags() const;
};
