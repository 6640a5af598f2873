#pragma once
// A warning a slice leaves for the host, by kind.

#include <cstdint>
#include <string>

namespace stratum {

// The kind under which a print run records that its export failed.
inline constexpr const char* export_failed_warning_key = "failed";

struct SliceWarning {
    std::string message;
    int64_t object_id = -1; // engine object id, -1 for none
};

} // namespace stratum
