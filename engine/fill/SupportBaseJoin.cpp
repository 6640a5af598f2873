#include "engine/fill/Fill.hpp"
#include "engine/utils/Exception.hpp"

namespace Plyvex {

// The support base joins are not part of the engine yet; unjoined lines
// would print as a weaker base without saying so.
void Fill::join_support_base_lines(Polylines&&, const Polygons&, const BoundingBox&, Polylines&,
                                   double, const InfillParams&) {
    throw RuntimeError("Joining support base lines is not implemented");
}

} // namespace Plyvex
