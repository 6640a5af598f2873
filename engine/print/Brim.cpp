#include "engine/print/Brim.hpp"

#include "engine/utils/Exception.hpp"

namespace Plyvex {

// Stands in until brim areas and loops are built: a print that asks for a
// brim must not be exported without one.
void build_brims(Print&, Polygons&, std::map<uint64_t, ExtrusionEntityCollection>&,
                 std::map<uint64_t, ExtrusionEntityCollection>&,
                 const std::vector<std::pair<uint64_t, int>>&, const std::vector<int>&) {
    throw RuntimeError("Brim generation is not built yet");
}

} // namespace Plyvex
