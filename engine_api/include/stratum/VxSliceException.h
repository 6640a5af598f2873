#pragma once
// A slicing failure as the engine API reports it: the text and the engine id
// of the model object that failed (0 when none).

#include <cstdint>
#include <stdexcept>
#include <string>

namespace stratum {

class VxSliceException : public std::runtime_error {
public:
    VxSliceException(const std::string& message, uint64_t objectId)
        : std::runtime_error(message), objectId_(objectId) {}

    uint64_t objectId() const { return objectId_; }

private:
    uint64_t objectId_;
};

} // namespace stratum
