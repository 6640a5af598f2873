#pragma once

// Which layers the G-code prints at which height: an object's layers paired with its
// support layers, and the layers of all objects merged into print heights.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace Plyvex {

class Layer;
class Print;
class PrintObject;
class SupportLayer;
struct ObjectToolpaths;
struct PrintInstance;

// One object's layer and support layer at one height; either may be absent, and in an
// empty slot of a merged height all three are.
struct ObjectLayerRef {
    const Layer* object_layer = nullptr;
    const SupportLayer* support_layer = nullptr;
    const PrintObject* object = nullptr;

    // The mean of the heights of the layers present.
    double print_z() const;
    // The object layer when present, else the support layer.
    const Layer* layer() const;
};

// One print height with one slot per print object, at the object's position in the print.
struct PrintZLayers {
    double print_z = 0;
    std::vector<ObjectLayerRef> layers;
};

// One instance to write in one layer.
struct InstanceInLayer {
    // The layer's record of the instance's object, and its position (that of the object's
    // slot in the layer).
    const ObjectToolpaths* object_entry = nullptr;
    size_t entry_index = 0;
    const PrintObject* print_object = nullptr;
    // Position of the instance in the object's instance list.
    size_t instance_index = 0;
    uint64_t label_id = 0;
};

// The object's layers and support layers paired by height (within 1e-4 mm), bottom up.
// Throws SlicingError naming the object when its lowest entry prints nothing; empty gaps in
// the stack become one critical warning on the print's running step.
std::vector<ObjectLayerRef> list_object_layers(const PrintObject& object);

// Every object's entries merged into heights: an entry joins a height that starts at most
// 1e-4 mm below it. Throws SlicingErrors with every object that cannot be printed, after
// listing all of them.
std::vector<PrintZLayers> merge_print_layers(const Print& print);

// The instances to write in one layer: with an ordering, its instances whose object has a
// record at this height, in the ordering's order; without one, `single_instance` of every
// object that has a slot.
std::vector<InstanceInLayer>
order_instances_in_layer(const std::vector<ObjectToolpaths>& entries,
                         const std::vector<ObjectLayerRef>& layers,
                         const std::vector<const PrintInstance*>* ordering, size_t single_instance);

} // namespace Plyvex
