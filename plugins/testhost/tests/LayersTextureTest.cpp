// The layer-height texture: rejected inputs, and the colours of layers at the
// default, the maximum and the minimum height.
#include "strataflex/LayersTexture.h"

#include <gtest/gtest.h>

#include <QColor>

namespace {

constexpr float minimumHeight = 0.05f;
constexpr float maximumHeight = 0.3f;
constexpr float processHeight = 0.2f;

std::array<int, 3> rgbAt(const QImage& image, int row) {
    const QRgb p = image.pixel(0, row);
    return {qRed(p), qGreen(p), qBlue(p)};
}

TEST(LayersTexture, RejectsWhatCannotBeShown) {
    const std::vector<double> layers{0.0, 0.2, 0.2, 0.4};
    struct Rejected {
        std::vector<double> layers;
        float minimum, maximum, process;
    };
    for (const Rejected& r :
         {Rejected{{}, 0.05f, 0.3f, 0.2f}, Rejected{layers, 0.0f, 0.3f, 0.2f},
          Rejected{layers, 0.05f, -0.3f, 0.2f}, Rejected{layers, 0.05f, 0.3f, 0.0f},
          Rejected{layers, 0.3f, 0.2f, 0.2f}, Rejected{layers, 0.2f, 0.3f, 0.1f},
          Rejected{layers, 0.05f, 0.2f, 0.3f}})
        EXPECT_TRUE(makeLayersTexture(r.layers, r.minimum, r.maximum, r.process).isNull())
            << r.minimum << " " << r.maximum << " " << r.process;
    const QImage image = makeLayersTexture(layers, minimumHeight, maximumHeight, processHeight);
    ASSERT_FALSE(image.isNull());
    EXPECT_EQ(image.size(), QSize(1, 4096));
    EXPECT_EQ(image.format(), QImage::Format_RGB888);
}

// The group is 0.4095 high so that row i stands at height i / 10000: the
// middles and edges of the layers below fall on rows.
TEST(LayersTexture, ColoursByLayerHeight) {
    struct Expected {
        int row;
        std::array<int, 3> rgb;
    };
    struct TextureCase {
        const char* what;
        std::vector<double> layers;
        std::vector<Expected> rows;
    };
    const TextureCase cases[] = {
        {"default height: grey",
         {0.0, 0.2, 0.2, 0.4, 0.4, 0.4095},
         {{0, {54, 54, 54}},
          {1000, {109, 109, 109}},
          {2000, {54, 54, 54}},
          {3000, {109, 109, 109}}}},
        // The host's layers take the limits' own (single-precision) values.
        {"maximum height: red-orange",
         {0.0, double(maximumHeight), double(maximumHeight), 0.4095},
         {{1500, {255, 109, 0}}, {0, {127, 54, 0}}}},
        {"minimum height: green",
         {0.0, double(minimumHeight), double(minimumHeight), 0.4095},
         {{250, {22, 204, 94}}, {0, {11, 102, 47}}}},
    };
    for (const TextureCase& c : cases) {
        SCOPED_TRACE(c.what);
        const QImage image =
            makeLayersTexture(c.layers, minimumHeight, maximumHeight, processHeight);
        ASSERT_FALSE(image.isNull());
        for (const Expected& e : c.rows)
            EXPECT_EQ(rgbAt(image, e.row), e.rgb) << "row " << e.row;
    }
}

TEST(LayersTexture, LimitsEqualToTheDefaultSaturate) {
    // Maximum equal to the default: a thicker layer is full red-orange.
    const QImage thick = makeLayersTexture({0.0, 0.3, 0.3, 0.4095}, 0.05f, 0.2f, 0.2f);
    EXPECT_EQ(rgbAt(thick, 1500), (std::array<int, 3>{255, 109, 0}));
    // Minimum equal to the default: a thinner layer is full green.
    const QImage thin = makeLayersTexture({0.0, 0.05, 0.05, 0.4095}, 0.2f, 0.3f, 0.2f);
    EXPECT_EQ(rgbAt(thin, 250), (std::array<int, 3>{22, 204, 94}));
}

TEST(LayersTexture, EachRowTakesTheLayerHoldingItsHeight) {
    // 20,000 layers, thinner than a row: alternately at the default and the
    // maximum height. The top row lies on the top of the last layer.
    std::vector<double> layers;
    double z = 0.0;
    for (int i = 0; i < 20000; ++i) {
        const double h = i % 2 == 0 ? 0.2 : 0.3;
        layers.push_back(z);
        layers.push_back(z + h);
        z += h;
    }
    const QImage image = makeLayersTexture(layers, minimumHeight, maximumHeight, processHeight);
    ASSERT_FALSE(image.isNull());
    EXPECT_EQ(rgbAt(image, 4095), (std::array<int, 3>{127, 54, 0}));
    for (int row = 0; row < 4096; row += 97) {
        const double at = double(row) * z / 4095.0;
        size_t pair = 0;
        while (at > layers[2 * pair + 1] && pair + 1 < layers.size() / 2)
            ++pair;
        const bool thick = pair % 2 == 1;
        const std::array<int, 3> rgb = rgbAt(image, row);
        EXPECT_EQ(rgb[2] == 0, thick) << "row " << row;
    }
}

} // namespace
