#pragma once

#include "engine/macro/SourceRange.hpp"

#include <cstdint>

namespace Plyvex {
class ConfigOption;
}

namespace Plyvex::client {

// A variable reference resolved to the option it names.
struct OptWithPos {
    // Owned by one of the evaluation's configurations.
    const ConfigOption* option = nullptr;
    // Only options of the caller's output variables may be assigned to.
    bool writable = false;
    // The element index written in brackets; -1 when there is none.
    int32_t index = -1;
    // The name as written, without the index.
    SourceRange source_range;
};

} // namespace Plyvex::client
