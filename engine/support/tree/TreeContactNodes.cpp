// The contact stage of the layer-based tree support: the first node of every
// branch, from a rotated grid over the object, the corners of each overhang
// outline and, in the hybrid style, one polygon node per large overhang.

#include "engine/print/Layer.hpp"
#include "engine/print/Print.hpp"
#include "engine/print/PrintObject.hpp"
#include "engine/print/SupportLayer.hpp"
#include "engine/slicing/SlicingExceptions.hpp"
#include "engine/support/tree/TreeContactGeometry.hpp"
#include "engine/support/tree/TreeSupportData.hpp"
#include "engine/support/tree/TreeSupportGenerator.hpp"
#include "engine/support/tree/TreeSupportNode.hpp"
#include "engine/support/tree/TreeSupportNodeArena.hpp"
#include "engine/utils/Exception.hpp"
#include "engine/utils/LogLine.hpp"
#include "engine/utils/TranslateText.hpp"

#include <array>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace Plyvex {
namespace {

// Enough for a 1 m object at 0.25 mm spacing.
constexpr size_t max_contact_grid_points = 16'000'000;
// Edges meeting at an angle below about 134 degrees make a corner node.
constexpr double corner_cosine = -0.7;

// Takes out of a layer's nodes (printing at `print_z`) those but corners within the grid's reach of
// an earlier layer's contact, to space the branches out. An overhang whose
// nodes would all go keeps its first: its area is drawn only under a node of
// its own, and a curved underside (a sphere's rings, no corners) would print
// over nothing.
void thin_out(std::vector<TreeSupportNode*>& nodes, double print_z,
              const ContactPointGrid& placed) {
    const auto near_earlier = [&](const TreeSupportNode* node) {
        return !node->on_corner &&
               placed.has_point_within_reach(
                   {float(node->position.x), float(node->position.y), float(print_z / 1e-6)});
    };
    // Each overhang's nodes lie in a row in the list.
    size_t kept = 0;
    // Compacts in place: kept never passes i, so no node is overwritten before it is read. With
    // rows A A B all near earlier contacts, the first A and B stay and the size becomes 2.
    for (size_t begin = 0; begin < nodes.size();) {
        size_t end = begin;
        while (end < nodes.size() && nodes[end]->overhang == nodes[begin]->overhang)
            ++end;
        const size_t first_kept = kept;
        for (size_t i = begin; i < end; ++i)
            if (!near_earlier(nodes[i]))
                nodes[kept++] = nodes[i];
        if (kept == first_kept)
            nodes[kept++] = nodes[begin];
        begin = end;
    }
    nodes.resize(kept);
}

} // namespace

// Fills contact_nodes upwards with nodes made in arena. An overhang gets either one polygon node,
// or the grid points drawn onto it (fallback points when none fits) plus the corners of its
// outline. The contacts placed then give the average per layer and the direction they spread in.
void TreeSupportGenerator::generate_contact_points(TreeSupportNodeLists& contact_nodes,
                                                   TreeSupportNodeArena& arena) {
    PrintObject& obj = *object;
    const PrintObjectConfig& config = *object_config;
    const LayerPtrs& layers = obj.layers();
    const double spacing = config.tree_support_branch_distance.value / 1e-6;
    Points grid;
    try {
        grid = rotated_contact_grid(int32_t(obj.size().x / 2), int32_t(obj.size().y / 2), spacing,
                                    max_contact_grid_points);
    } catch (const InvalidArgument& error) {
        throw SlicingError(translate_text("Tree support: the option "
                                          "\"tree_support_branch_distance\" is unusable: ") +
                               error.what(),
                           obj.id());
    }
    const double gap_mm = top_z_gap();
    const int32_t gap_layers = top_gap_layer_count();
    const int32_t top_layers = config.support_interface_top_layers.value;
    // A gap of 1 and 3 interface layers give 1 + 4 = 5; without interface layers it is the gap
    // alone.
    const int32_t roof_layers = gap_layers + (top_layers > 0 ? top_layers + 1 : 0);
    // Leaves highest_overhang_layer and the node statistics as they were. An unusable spacing has
    // already thrown by now, even for so low an object.
    if (layers.size() <= size_t(gap_layers) + 1)
        return;
    std::shared_ptr<TreeSupportData> data;
    const bool plate_only = config.support_on_build_plate_only.value;
    // Only the plate test of a hybrid polygon node reads data; in every other setup it stays null
    // and that test is not reached.
    if (plate_only && support_style == smsTreeHybrid)
        data = ts_data ? ts_data : obj.tree_support_data();

    // Contact nodes of the layers done, as (x, y, print_z) in scaled units.
    std::vector<std::array<float, 3>> placed;
    // Reaches half the grid spacing. A layer's points are filed only after all its overhangs are
    // done, so nodes are thinned against earlier layers, not against their own.
    ContactPointGrid placed_grid(float(spacing * 0.5));
    size_t layers_with_nodes = 0;
    highest_overhang_layer = 0;
    const Print& print = *obj.print();
    for (size_t n = 1; n < layers.size() && n < contact_nodes.size(); ++n) {
        // What was placed so far stays, and the statistics after the loop are still taken from it.
        if (print.canceled())
            break;
        SupportLayer& support = *obj.support_layers()[raft_layers + n];
        if (support.overhang_areas.empty())
            continue;
        highest_overhang_layer = std::max(highest_overhang_layer, n);
        const double print_z = layers[n]->print_z, height = layers[n]->height;
        std::vector<TreeSupportNode*>& nodes = contact_nodes[n];
        // One type per overhang, so that the lookups by index below stay in range; added entries
        // count as Detected.
        if (support.overhang_types.size() < support.overhang_areas.size())
            support.overhang_types.resize(support.overhang_areas.size(), SupportLayer::Detected);
        const auto add = [&](const Point& p, const ExPolygon& area, bool polygon_node) {
            TreeSupportNode* node = arena.make(p, -gap_layers, int32_t(n), roof_layers, true,
                                               nullptr, print_z, height, gap_mm);
            node->mm_from_tip = gap_mm;
            // Points into the support layer's own list, which must not be reallocated while the
            // nodes are in use. thin_out also tells overhangs apart by this address.
            node->overhang = &area;
            node->kind = polygon_node ? TreeSupportNode::PolygonNode : TreeSupportNode::Circle;
            nodes.push_back(node);
            return node;
        };
        for (size_t a = 0; a < support.overhang_areas.size(); ++a) {
            const ExPolygon& area = support.overhang_areas[a];
            const BoundingBox box(area.contour.points);
            if (support_style == smsTreeHybrid && area.net_area() > polygon_node_area_limit) {
                Point mid((box.min.x + box.max.x) / 2, (box.min.y + box.max.y) / 2);
                if (!area_contains(area, mid))
                    move_to_contour(area, mid, std::numeric_limits<double>::max());
                // With support from the plate only, a centre inside the outlines below gets no
                // polygon node, and the overhang falls through to circle nodes.
                if (!plate_only || !areas_contain(data->outlines_below(n), mid)) {
                    add(mid, area, true);
                    continue;
                }
            }
            bool gridded = false;
            // Taken by value: the move below must not shift the grid for later overhangs.
            for (Point p : grid) {
                if (p.x < box.min.x || p.x > box.max.x || p.y < box.min.y || p.y > box.max.y)
                    continue;
                if (!area_contains(area, p))
                    move_to_contour(area, p, std::numeric_limits<double>::max());
                // Tested again after the move, since the point is rounded to whole units and may
                // land just outside.
                if (area_contains(area, p)) {
                    add(p, area, false);
                    gridded = true;
                }
            }
            // An overhang between the grid points still needs a node, so these are added without a
            // further containment test.
            if (!gridded) {
                const Point centre((box.min.x + box.max.x) / 2, (box.min.y + box.max.y) / 2);
                const Points fallback = support.overhang_types[a] != SupportLayer::Detected
                                            ? Points{centre}
                                            : Points{box.min, centre, box.max};
                for (Point p : fallback) {
                    if (!area_contains(area, p))
                        move_to_contour(area, p, std::numeric_limits<double>::max());
                    add(p, area, false);
                }
            }
            const Points& contour = area.contour.points;
            for (size_t i = 0; i < contour.size(); ++i) {
                const Point& c = contour[i];
                const Point& p = contour[(i + contour.size() - 1) % contour.size()];
                const Point& q = contour[(i + 1) % contour.size()];
                double d1x = double(c.x) - p.x, d1y = double(c.y) - p.y;
                double d2x = double(c.x) - q.x, d2y = double(c.y) - q.y;
                const double l1 = std::hypot(d1x, d1y), l2 = std::hypot(d2x, d2y);
                if (l1 != 0)
                    d1x /= l1, d1y /= l1;
                if (l2 != 0)
                    d2x /= l2, d2y /= l2;
                // Both vectors point to c, so a straight run gives -1 and a right angle 0. An
                // angle of 150 degrees gives -0.87 and no node; 120 degrees gives -0.5 and makes
                // one. A zero-length edge keeps its zero vector, which gives 0.
                if (d1x * d2x + d1y * d2y > corner_cosine)
                    add(c, area, false)->on_corner = true;
            }
            // Goes over the layer's whole list so far, earlier overhangs included. Rows already
            // thinned come out the same, because placed_grid has not changed since.
            if (support.overhang_types[a] == SupportLayer::Enforced || is_slim)
                thin_out(nodes, print_z, placed_grid);
        }
        if (!nodes.empty()) {
            ++layers_with_nodes;
            for (const TreeSupportNode* node : nodes) {
                placed.push_back(
                    {float(node->position.x), float(node->position.y), float(print_z / 1e-6)});
                placed_grid.add(placed.back());
            }
        }
    }

    avg_node_per_layer = 0;
    nodes_angle = 0;
    if (placed.empty())
        return;
    // layers_with_nodes is above 0 whenever placed has points. The division drops the fraction: 7
    // nodes on 2 layers give 3.
    avg_node_per_layer = int32_t(placed.size() / layers_with_nodes);
    float sx = 0, sy = 0, sxy = 0, sxx = 0;
    for (const std::array<float, 3>& p : placed) {
        const float x = float(double(p[0]) * 1e-6), y = float(double(p[1]) * 1e-6);
        sx += x;
        sy += y;
        sxy += x * y;
        sxx += x * x;
    }
    const auto count = float(placed.size());
    // Angle (radians) of the least-squares line of y over x through all contacts. (0, 0), (1, 1)
    // and (2, 2) mm give atan2(6, 6), a quarter of pi. Contacts at (1, 0) and (1, 2) make both
    // terms 0, for which atan2 gives 0 where a quotient would be NaN.
    nodes_angle = std::atan2(count * sxy - sx * sy, count * sxx - sx * sx);
    LogLine() << "avg_node_per_layer=" << avg_node_per_layer << ", nodes_angle=" << nodes_angle;
}

} // namespace Plyvex
