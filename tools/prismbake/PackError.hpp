#pragma once

#include <stdexcept>

namespace Prismbake {

// A failure that stops the packer: its text is shown to the user as is.
struct PackError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

} // namespace Prismbake
