/*
 * Returns the PLYVEX_VERSION macro, without which this does not compile.
 */
#include "engine/utils/ProductVersion.hpp"

namespace Plyvex {

const char* product_version() {
    return PLYVEX_VERSION;
}

} // namespace Plyvex
