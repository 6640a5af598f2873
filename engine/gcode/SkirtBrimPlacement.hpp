#pragma once

// Which extruder writes which skirt loops on a layer.

#include <cstddef>
#include <map>
#include <utility>

namespace Plyvex {

// Per extruder, the range [first, last) of the print's skirt loops it writes in a layer.
using SkirtLoops = std::map<unsigned, std::pair<size_t, size_t>>;

// What the skirt placement reads of a layer's tool set.
struct SkirtLayerTools {
    double print_z = 0;
    bool has_skirt = false;
    // The first extruder of the layer; it writes every skirt loop.
    unsigned first_extruder = 0;
};

} // namespace Plyvex
