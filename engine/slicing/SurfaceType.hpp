#pragma once

// What a region of a layer is. Its InternalBridge is an area printed as a
// bridge over sparse infill, not the extrusion role of the same name.

#include <cstdint>

namespace Plyvex {

enum class SurfaceType : int32_t {
    // Not covered by the layer above: top skin.
    Top = 0,
    // Not resting on the layer below, printed as a normal solid surface.
    Bottom = 1,
    // Not resting on the layer below, printed as a bridge.
    BottomBridge = 2,
    // Inside the object: sparse infill area; every slice surface starts so.
    Internal = 3,
    // Inside but printed solid (shells near top and bottom skins).
    InternalSolid = 4,
    InternalBridge = 5,
    // Receives no infill.
    InternalVoid = 6,
    // Value 7 belongs to the range without a name: nothing here creates it,
    // but regrouping of region surfaces gives it a group of its own.
};

} // namespace Plyvex
