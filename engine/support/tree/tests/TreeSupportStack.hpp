#pragma once

// A small object stack with a tree support generator on it, for tests that
// place nodes by hand.

#include "engine/support/layered/tests/SupportFixtures.hpp"
#include "engine/support/tree/TreeSupportData.hpp"
#include "engine/support/tree/TreeSupportGenerator.hpp"
#include "engine/support/tree/TreeSupportNode.hpp"
#include "engine/support/tree/TreeSupportNodeArena.hpp"

#include <cmath>
#include <memory>
#include <numbers>
#include <vector>

namespace Plyvex::tree_test {

using support_test::rect;

inline Point mm_point(double x, double y) {
    return Point(int32_t(std::lround(x * 1e6)), int32_t(std::lround(y * 1e6)));
}

// Twelve layers of a 4 mm square post at the origin; the tests place the
// contact nodes themselves. A branch angle of atan(6) gives a plain step of
// 1.2 mm on 0.2 mm layers.
struct TreeDropStack : support_test::SupportStack {
    static constexpr size_t layer_total = 12;
    std::unique_ptr<TreeSupportGenerator> generator;
    TreeSupportNodeLists lists = TreeSupportNodeLists(layer_total);
    TreeSupportNodeArena arena;

    explicit TreeDropStack(bool plate_only = false, std::vector<ExPolygons> slices = {}) {
        object->config().support_type.value = stTreeAuto;
        object->config().support_style.value = smsTreeHybrid;
        object->config().tree_support_branch_diameter.value = 2;
        object->config().tree_support_branch_angle.value = std::atan(6.) * 180 / std::numbers::pi;
        object->config().tree_support_wall_count.value = 0;
        object->config().support_interface_top_layers.value = 0;
        object->config().support_interface_bottom_layers.value = 2;
        object->config().support_on_build_plate_only.value = plate_only;
        if (slices.empty())
            slices.assign(layer_total, ExPolygons{rect(0, 0, 4, 4)});
        build_layers(slices);
        generator = std::make_unique<TreeSupportGenerator>(*object, object->slicing_parameters());
        generator->detect_overhangs(false);
        generator->ts_data = std::make_shared<TreeSupportData>(*object, 0.35, 0.2, double(0.2f));
    }
    // A node on `layer` as the contact stage or an earlier layer leaves it.
    TreeSupportNode* put(size_t layer, const Point& p, int32_t layers_from_tip = 0,
                         bool reaches_plate = true, TreeSupportNode* parent = nullptr,
                         bool listed = true) {
        const Layer& l = *object->layers()[layer];
        TreeSupportNode* node = arena.make(p, layers_from_tip, int32_t(layer), 0, reaches_plate,
                                           parent, l.print_z, l.height, parent ? 0. : 0.2);
        if (listed)
            lists[layer].push_back(node);
        return node;
    }
    void drop() { generator->drop_nodes(lists, arena); }
};

} // namespace Plyvex::tree_test
