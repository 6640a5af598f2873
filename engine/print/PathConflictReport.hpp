#pragma once

// The first place where the toolpaths of two parties of a print (objects,
// their support, the wipe tower) cross within one layer.

#include <cstdint>
#include <string>

namespace Plyvex {

class PrintObject;

struct PathConflictReport {
    // Model object names; the first is "WipeTower" when the tower conflicts.
    std::string first_name;
    std::string second_name;
    // Bottom of the layer group of the conflict, mm.
    double height = 0;
    // Not owned; the first is null for the wipe tower.
    const PrintObject* first_object = nullptr;
    const PrintObject* second_object = nullptr;
    // The second object's layer at that height; -1 when it has none there.
    int32_t layer = -1;
    uint64_t second_model_object_id = 0;
};

} // namespace Plyvex
