#pragma once
// Stand-in for the scene's pickable objects: what a pick under the cursor
// may hit besides a model.

#include <QObject>

namespace orbiscene {

class Pickable : public QObject {
    Q_OBJECT
public:
    explicit Pickable(QObject* parent = nullptr) : QObject(parent) {}
};

// A handle of the scene's manipulators (move arrows, rotate rings).
class IndicatorPickable : public Pickable {
    Q_OBJECT
public:
    explicit IndicatorPickable(QObject* parent = nullptr) : Pickable(parent) {}
};

} // namespace orbiscene
