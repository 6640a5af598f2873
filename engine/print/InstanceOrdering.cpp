/*
 * Lists print instances either by a short chain through their plate positions or by the order
 * number stored on their model instances. The chained lists leave the model untouched, while
 * number_print_instances can first rewrite the stored numbers and then sorts by them. The results
 * are pointers to instances held by the print objects, not copies.
 */
#include "engine/print/InstanceOrdering.hpp"

#include "engine/geometry/order/OrderingOperations.hpp"
#include "engine/model/ModelInstance.hpp"
#include "engine/model/ModelObject.hpp"

#include <algorithm>
#include <utility>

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
    // The chaining returns indices into `points`, so both lists must be filled in step.
    for (size_t i : order_points_by_chaining(points, start))
        out.push_back(instances[i]);
    return out;
}

std::vector<const PrintInstance*> order_print_instances(const Print& print) {
    return order_object_instances(print.objects());
}

std::vector<const PrintInstance*> number_print_instances(Print& print, bool initialise) {
    using Pair = std::pair<ModelInstance*, const PrintInstance*>;
    const ModelObjectPtrs& model_objects = print.model().objects;
    std::vector<Pair> pairs;
    for (const PrintObject* object : print.objects())
        for (const PrintInstance& instance : object->instances()) {
            ModelInstance* model_instance = instance.model_instance;
            if (!model_instance)
                continue;
            if (initialise) {
                // The position of the object in the model is a provisional order shared by all its
                // instances; -1 puts instances of an object that is not in the model first.
                const auto it = std::find(model_objects.begin(), model_objects.end(),
                                          model_instance->get_object());
                model_instance->arrange_order =
                    it == model_objects.end() ? -1 : int32_t(it - model_objects.begin());
            }
            pairs.emplace_back(model_instance, &instance);
        }
    const auto by_order = [](const Pair& a, const Pair& b) {
        return a.first->arrange_order < b.first->arrange_order;
    };
    std::stable_sort(pairs.begin(), pairs.end(), by_order);
    // Ties are resolved by the stable sort: two instances of the first object and one of the
    // second go from 0, 0, 1 to 1, 2, 3. Numbering in sorted order also keeps `pairs` sorted for
    // the search below, given that each model instance is paired once.
    if (initialise)
        for (size_t k = 0; k < pairs.size(); ++k)
            pairs[k].first->arrange_order = int32_t(k + 1);

    // Walked in model order; repeated orders are searched through, so no instance that
    // shares its order with another is lost.
    std::vector<Pair> found;
    for (const ModelObject* model_object : model_objects)
        for (ModelInstance* model_instance : model_object->instances) {
            // by_order reads only the model instance, so the key needs no print instance. A model
            // instance without a pair is left out.
            const Pair key{model_instance, nullptr};
            const auto [from, to] = std::equal_range(pairs.begin(), pairs.end(), key, by_order);
            const auto it = std::find_if(
                from, to, [&](const Pair& pair) { return pair.first == model_instance; });
            if (it != to)
                found.push_back(*it);
        }
    // `found` is in model order here, and only a stable sort keeps equal orders that way.
    std::stable_sort(found.begin(), found.end(), by_order);
    std::vector<const PrintInstance*> result;
    result.reserve(found.size());
    for (const Pair& pair : found)
        result.push_back(pair.second);
    return result;
}

} // namespace Plyvex
