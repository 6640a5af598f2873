// The layer-height texture of a model group.
#include "strataflex/LayersTexture.h"

#include <cmath>

namespace {

// Paints a column of pixels from a list of layers, walking up the rows and the layers together.
// Each row finds the layer at its height, takes a colour from that layer's thickness and darkens
// it by its distance from the layer's middle.
constexpr int textureRows = 4096;
constexpr float greyLevel = 0.427451f;
constexpr double heightTolerance = 0.0001;

struct Rgba {
    float r, g, b, a;
};

// A blend weight in [0, 1]; an undefined ratio counts as 0.
float blendWeight(double t) {
    const float f = float(t);
    return f > 1.0f ? 1.0f : (f >= 0.0f ? f : 0.0f);
}

// Blends away from grey on either side of the process height. With process 0.2 and maximum 0.3, a
// layer of 0.25 gives u = 0.5, halfway from grey to red-orange; at the minimum u is 0 and the
// colour is pure green.
Rgba layerColour(double h, float minimum, float maximum, float process) {
    if (std::fabs(double(process) - h) < heightTolerance)
        return {greyLevel, greyLevel, greyLevel, 1.0f};
    if (h > double(process)) {
        const float u = blendWeight((h - double(process)) / double(maximum - process));
        const float v = float(1.0 - double(u));
        return {u + v * greyLevel, v * greyLevel + u * greyLevel, v * greyLevel, v + u};
    }
    const float u = blendWeight((h - double(minimum)) / double(process - minimum));
    const float v = float(1.0 - double(u));
    return {v * 0.090196f + u * greyLevel, v * 0.8f + u * greyLevel, v * 0.372549f + u * greyLevel,
            v + u};
}

// A channel in 0..255, truncated toward zero as the shaders expect.
uchar channel(float value) {
    const float scaled = value * 255.0f;
    // Written as a negation so that NaN also ends up as 0.
    if (!(scaled > 0.0f))
        return 0;
    return scaled >= 255.0f ? uchar(255) : uchar(int(scaled));
}

} // namespace

QImage makeLayersTexture(const std::vector<double>& layers, float minimum, float maximum,
                         float process) {
    // The negated comparisons turn away NaN as well as zero and negative heights.
    if (layers.size() < 2 || !(minimum > 0.0f) || !(maximum > 0.0f) || !(process > 0.0f) ||
        minimum > maximum || minimum > process || process > maximum)
        return QImage();
    QImage image(1, textureRows, QImage::Format_RGB888);
    const double top = layers.back();
    const size_t pairs = layers.size() / 2;
    size_t current = 0;
    uchar* const bits = image.bits();
    // QImage aligns rows to four bytes, so a row of one three-byte pixel is not three bytes long.
    const qsizetype stride = image.bytesPerLine();
    for (int row = 0; row < textureRows; ++row) {
        // Dividing by 4095 puts row 0 at height 0 and the last row exactly at the top.
        const double z = double(row) * top / double(textureRows - 1);
        // z never decreases, so the search goes on from the previous row's layer. A height on a
        // boundary stays with the lower layer, and the last pair is never passed.
        while (z > layers[2 * current + 1] && current + 1 < pairs)
            ++current;
        const double lo = layers[2 * current];
        const double hi = layers[2 * current + 1];
        const double h = hi - lo;
        const double d = std::fabs(z - (lo + hi) * 0.5) / h;
        // Brightness follows a parabola: 1 in the middle (d = 0), 0.875 halfway out (d = 0.25) and
        // 0.5 at the layer's edges (d = 0.5).
        const float s = float((1.0 - (2.0 * d) * (2.0 * d)) * 0.5 + 0.5);
        const Rgba c = layerColour(h, minimum, maximum, process);
        uchar* pixel = bits + stride * row;
        pixel[0] = channel(c.r * s);
        pixel[1] = channel(c.g * s);
        pixel[2] = channel(c.b * s);
    }
    return image;
}
