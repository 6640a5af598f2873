#pragma once

// The name and version of this build, as the files it writes name their producer.

namespace Plyvex {

inline constexpr const char* product_name = "Plyvex";

// The project's version ("0.1.0"), set by the build.
const char* product_version();

} // namespace Plyvex
