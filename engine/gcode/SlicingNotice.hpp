#pragma once

// A notice of an analysis for the host: a level, a text and a fixed error code.

#include <cstdint>
#include <string>
#include <vector>

namespace Plyvex {

struct SlicingNotice {
    int32_t level = 0;
    std::string message;
    // Such as "1001C001".
    std::string error_code;
    std::vector<std::string> params;
};

} // namespace Plyvex
