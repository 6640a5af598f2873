#pragma once
// Stand-in for the scene library's conversion of a Qt matrix into the
// exchange mesh type's transform (both keep their entries column by column).

#include <trimesh/XForm.h>

#include <QMatrix4x4>

namespace orbiscene {

inline trimesh::XForm<float> qMatrix2Xform(const QMatrix4x4& matrix) {
    trimesh::XForm<float> xf;
    const float* values = matrix.constData();
    for (int i = 0; i < 16; ++i)
        xf[i] = values[i];
    return xf;
}

} // namespace orbiscene
