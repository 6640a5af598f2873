#include "engine/print/InstanceOrdering.hpp"

#include "engine/geometry/order/OrderingOperations.hpp"

namespace Plyvex {

std::vector<const PrintInstance*> order_object_instances(const PrintObjectPtrs& objects,
                                                         const std::optional<Point>& start) {
    Points points;
    std::vector<const PrintInstance*> instances;
    for (const PrintObject* object : objects)
        for (const PrintInstance& instance : object->instances()) {
            points.push_back(instance.shift);
            instances.push_back(&instance);
        }
    std::vector<const PrintInstance*> out;
    out.reserve(instances.size());
    for (size_t i : order_points_by_chaining(points, start))
        out.push_back(instances[i]);
    return out;
}

std::vector<const PrintInstance*> order_print_instances(const Print& print) {
    return order_object_instances(print.objects());
}

} // namespace Plyvex
