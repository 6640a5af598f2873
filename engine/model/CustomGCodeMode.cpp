/*
 * Derives a missing mode from the items of a custom G-code record.
 */
#include "engine/model/CustomGCodeMode.hpp"

#include <algorithm>

namespace Plyvex {

void settle_custom_gcode_mode(CustomGCodeInfo& info) {
    if (info.mode != 0)
        return;
    // An empty list gets mode 1, as none_of holds for it; a type 0 item on extruder 2 without a
    // tool change gives 3.
    const auto& items = info.gcodes;
    if (std::any_of(items.begin(), items.end(),
                    [](const CustomGCodeItem& i) { return i.type == 2; }))
        info.mode = 2;
    else if (std::none_of(items.begin(), items.end(),
                          [](const CustomGCodeItem& i) { return i.type == 0 && i.extruder >= 2; }))
        info.mode = 1;
    else
        info.mode = 3;
}

} // namespace Plyvex
