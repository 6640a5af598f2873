#pragma once
// Stand-in for the scene library's axis-aligned box: empty until the first
// point or box is added, then the smallest box holding everything added.

#include <QVector3D>

#include <algorithm>

namespace orbiscene {

class Box3D {
public:
    Box3D() = default;
    Box3D(const QVector3D& min, const QVector3D& max) : min(min), max(max), valid(true) {}

    void operator+=(const QVector3D& point) {
        if (!valid) {
            min = max = point;
            valid = true;
            return;
        }
        for (int i = 0; i < 3; ++i) {
            min[i] = std::min(min[i], point[i]);
            max[i] = std::max(max[i], point[i]);
        }
    }
    void operator+=(const Box3D& other) {
        if (!other.valid)
            return;
        *this += other.min;
        *this += other.max;
    }
    // Edge lengths; zero for an empty box.
    QVector3D size() const { return valid ? max - min : QVector3D(); }

    QVector3D min;
    QVector3D max;
    bool valid = false;
};

} // namespace orbiscene
