#pragma once
// The texture that shows a group's layer heights: one pixel wide, 4096 rows
// from the bottom of the group to its top, each row coloured by the thickness
// of the layer at its height (green thin, grey default, red-orange thick) and
// shaded darker towards the layer's bottom and top.

#include <QImage>

#include <vector>

// `layers` holds (bottom, top) pairs in increasing height. A null image when
// there are no layers or the heights are not 0 < minimum <= process <= maximum.
QImage makeLayersTexture(const std::vector<double>& layers, float minimum, float maximum,
                         float process);
