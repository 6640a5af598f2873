#include "engine/print/InstanceOrdering.hpp"

#include <gtest/gtest.h>

namespace Plyvex {
namespace {

TEST(InstanceOrdering, EmptyPrint) {
    EXPECT_TRUE(order_print_instances(Print()).empty());
}

TEST(InstanceOrdering, InstancesOfASmallPrint) {
    Print print;
    auto add_object = [&](std::initializer_list<Point> shifts) {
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

    EXPECT_EQ(order_print_instances(print),
              (std::vector<const PrintInstance*>{&si[1], &fi[1], &si[0], &fi[0]}));
    EXPECT_EQ(order_object_instances(print.objects(), Point{-10, 0}),
              (std::vector<const PrintInstance*>{&fi[0], &si[0], &fi[1], &si[1]}));

    Print single;
    auto* only = new PrintObject(&single);
    only->instances().push_back({only, nullptr, {7, 7}});
    single.objects().push_back(only);
    EXPECT_EQ(order_print_instances(single),
              (std::vector<const PrintInstance*>{&only->instances()[0]}));
}

} // namespace
} // namespace Plyvex
