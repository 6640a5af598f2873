/*
 * Reports a canceled print with a string literal, which needs no allocation.
 */
#include "engine/slicing/SlicingExceptions.hpp"

namespace Plyvex {

const char* CanceledException::what() const noexcept {
    return "Background processing has been canceled";
}

} // namespace Plyvex
