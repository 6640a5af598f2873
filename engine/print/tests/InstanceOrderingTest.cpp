/*
 * Checks the two ways in which instances get their printing order. The first part orders them by
 * position, for a whole print or for a list of objects from a given start point. The second goes
 * by the arrange_order stored on the model instances, which number_print_instances either assigns
 * anew or reads. Results are compared as pointers into the objects' instance lists, so those lists
 * must be complete before an address is taken.
 */
#include "engine/print/InstanceOrdering.hpp"
#include "engine/model/ModelInstance.hpp"
#include "engine/model/ModelObject.hpp"

#include <gtest/gtest.h>

namespace Plyvex {
namespace {

TEST(InstanceOrdering, EmptyPrint) {
    EXPECT_TRUE(order_print_instances(Print()).empty());
}

TEST(InstanceOrdering, InstancesOfASmallPrint) {
    Print print;
    auto add_object = [&](std::initializer_list<Point> shifts) {
        // These instances carry a null model instance; the position orderings get by with the
        // shift alone.
        auto* object = new PrintObject(&print);
        for (const Point& s : shifts)
            object->instances().push_back({object, nullptr, s});
        print.objects().push_back(object);
        return object;
    };
    PrintObject* first = add_object({{0, 0}, {100, 0}});
    PrintObject* second = add_object({{50, 0}, {300, 0}});
    const auto& fi = first->instances();
    const auto& si = second->instances();

    // Without a start point the order runs from the far end: x = 300, 100, 50, 0. Instances of the
    // two objects alternate, so they are not kept together by object.
    EXPECT_EQ(order_print_instances(print),
              (std::vector<const PrintInstance*>{&si[1], &fi[1], &si[0], &fi[0]}));
    // From x = -10 the nearest comes first, giving 0, 50, 100, 300.
    EXPECT_EQ(order_object_instances(print.objects(), Point{-10, 0}),
              (std::vector<const PrintInstance*>{&fi[0], &si[0], &fi[1], &si[1]}));

    Print single;
    auto* only = new PrintObject(&single);
    only->instances().push_back({only, nullptr, {7, 7}});
    single.objects().push_back(only);
    EXPECT_EQ(order_print_instances(single),
              (std::vector<const PrintInstance*>{&only->instances()[0]}));
}

// Two model objects, the first placed twice and the second once, each placement a print
// instance; a fourth model instance belongs to no print object.
class PrintOrder : public testing::Test {
protected:
    void SetUp() override {
        for (size_t copies : {2, 2}) {
            ModelObject* model = print.model().add_object();
            auto* object = new PrintObject(&print);
            print.objects().push_back(object);
            for (size_t i = 0; i < copies; ++i)
                model->add_instance();
            // The comparison with front() works because the object was added above. The first
            // object takes both model instances and the second just one, which leaves model
            // instance (1, 1) unused.
            for (size_t i = 0; i < (object == print.objects().front() ? 2u : 1u); ++i)
                object->instances().push_back({object, model->instances[i], {}});
        }
    }
    const PrintInstance* instance(size_t object, size_t index) {
        return &print.objects()[object]->instances()[index];
    }
    ModelInstance& model_instance(size_t object, size_t index) {
        return *print.model().objects[object]->instances[index];
    }
    Print print;
};

TEST_F(PrintOrder, InitialisingNumbersOneToN) {
    const auto order = number_print_instances(print, true);
    EXPECT_EQ(order,
              (std::vector<const PrintInstance*>{instance(0, 0), instance(0, 1), instance(1, 0)}));
    // The first object's pair shares the numbers 1 and 2; the sum leaves open which of them has
    // which.
    EXPECT_EQ(model_instance(0, 0).arrange_order + model_instance(0, 1).arrange_order, 3);
    EXPECT_EQ(model_instance(1, 0).arrange_order, 3);
}

TEST_F(PrintOrder, StoredOrdersDecideAndRepeatsLoseNothing) {
    model_instance(0, 0).arrange_order = 9;
    model_instance(0, 1).arrange_order = 2;
    model_instance(1, 0).arrange_order = 5;
    // This is the lowest number of all, but it belongs to the instance that is not printed, so it
    // must not appear. The others follow as 2, 5, 9.
    model_instance(1, 1).arrange_order = 1;
    EXPECT_EQ(number_print_instances(print, false),
              (std::vector<const PrintInstance*>{instance(0, 1), instance(1, 0), instance(0, 0)}));
    // Reading the stored orders leaves them as they are, gaps included.
    EXPECT_EQ(model_instance(0, 0).arrange_order, 9);

    // Every instance at one order: all are printed, in model order.
    for (size_t o = 0; o < 2; ++o)
        for (ModelInstance* mi : print.model().objects[o]->instances)
            mi->arrange_order = 4;
    EXPECT_EQ(number_print_instances(print, false),
              (std::vector<const PrintInstance*>{instance(0, 0), instance(0, 1), instance(1, 0)}));
}

} // namespace
} // namespace Plyvex
