#include "engine/geometry/ops/PolylineChainingBody.hpp"

#include "engine/geometry/order/OrderingOperations.hpp"

namespace Plyvex {

void PolylineChainingBody::operator()(const tbb::blocked_range<size_t>& range) const {
    for (size_t i = range.begin(); i != range.end(); ++i) {
        // Moving copies the points and takes the spans over.
        const Polyline taken(std::move(input[i]));
        output[i] = order_polylines_by_chaining(Polylines{taken});
    }
}

} // namespace Plyvex
