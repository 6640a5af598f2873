#pragma once
// A warning a slice leaves for the host, by kind.

#include <cstdint>
#include <string>

namespace stratum {

struct SliceWarning {
    std::string message;
    int64_t object_id = -1; // engine object id, -1 for none
};

} // namespace stratum
