#pragma once

// Lightning infill: branching trees that hold up the solid surfaces above
// with as little material as possible. The trees of a whole object are grown
// once by its generator; the filler hands out those of one layer.

#include "engine/fill/Fill.hpp"

#include <cstddef>
#include <functional>
#include <memory>

namespace Plyvex {

class PrintObject;

namespace FillLightning {

// The trees of one layer.
class LayerTrees {
public:
    virtual ~LayerTrees() = default;
    // The branches as lines clipped to the limit, reaching overlap (scaled
    // units) into it.
    virtual Polylines layer_polylines(const Polygons& limit, int32_t overlap) const = 0;
};

// The trees of every layer of one object.
class TreeBuilder {
public:
    virtual ~TreeBuilder() = default;
    virtual size_t layer_count() const = 0;
    // An empty layer past the last one.
    virtual const LayerTrees& trees_for_layer(size_t layer) const = 0;
};

// Builds the generator of an object; throws what the cancel check throws.
using GeneratorFactory = std::unique_ptr<TreeBuilder> (*)(const PrintObject& object,
                                                          const std::function<void()>& cancel);
// Installed by the generator's own code; null removes it.
void set_generator_factory(GeneratorFactory factory);

class Filler : public Fill {
public:
    // The object's generator; not owned, shared by clones.
    const TreeBuilder* generator = nullptr;

    std::unique_ptr<Fill> clone() const override { return std::make_unique<Filler>(*this); }
    // Lines of the layer's trees inside the region, joined along its boundary
    // unless joins are disabled. Without a generator, or past its layers, none.
    void fill_region(const InfillParams& params, unsigned int thickness_layers,
                     const FillDirection& direction, ExPolygon region, Polylines& out) override;
};

} // namespace FillLightning

// The object's lightning generator, from the installed factory; throws
// RuntimeError when none is installed.
std::unique_ptr<FillLightning::TreeBuilder>
build_lightning_generator(const PrintObject& object, const std::function<void()>& cancel);

} // namespace Plyvex
