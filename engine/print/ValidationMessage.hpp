#pragma once

// The first problem a print check found; an empty message means it passed.

#include <cstdint>
#include <string>
#include <vector>

namespace Plyvex {

class ObjectBase;

struct ValidationMessage {
    std::string message;
    // The object concerned, if any; not owned.
    const ObjectBase* object = nullptr;
    std::string opt_key;
    int32_t kind = 0;
    std::vector<std::string> params;

    bool empty() const { return message.empty(); }
};

} // namespace Plyvex
