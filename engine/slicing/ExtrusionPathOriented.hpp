#pragma once

// A path that may never be travelled backwards.

#include "engine/slicing/ExtrusionPath.hpp"

namespace Plyvex {

class ExtrusionPathOriented : public ExtrusionPath {
public:
    using ExtrusionPath::ExtrusionPath;

    bool can_reverse() const override { return false; }
    ExtrusionEntity* clone() const override { return new ExtrusionPathOriented(*this); }
    ExtrusionEntity* clone_move() override { return new ExtrusionPathOriented(std::move(*this)); }
};

} // namespace Plyvex
