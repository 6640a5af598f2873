#pragma once

// The layer-based tree support of one print object: its settings, derived
// once from the configuration, and the stages that find the overhangs and
// grow the branches. A support step builds one on its stack per run.

#include "engine/config/options/Enumerations.hpp"
#include "engine/geometry/Polygon.hpp"
#include "engine/print/SlicingParameters.hpp"
#include "engine/slicing/Flow.hpp"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

namespace Plyvex {

class PrintObject;
class PrintObjectConfig;
class SupportLayer;
class GrownObjectIslands;
struct TreeDrawInputs;
struct TreeToolpathInputs;
namespace FillLightning {
class Generator;
} // namespace FillLightning
class TreeSupportData;
struct PlannedLayer;
struct TreeSupportNode;
class TreeSupportNodeArena;

// The object near a support layer, grown by the clearance the support keeps.
struct ObjectClearance {
    // Object layers whose heights overlap the support layer's.
    Polygons beside;
    // Object layers within the z gaps under and over it.
    Polygons gaps;
};

// Nodes per object layer; the lists own nothing (an arena of the run does).
using TreeSupportNodeLists = std::vector<std::vector<TreeSupportNode*>>;

bool support_type_is_automatic(SupportType type);
// The overhang threshold (radians) of "support_threshold_angle": 0 stands
// for 30 degrees; any other angle is raised by one degree, at most to 89.
double tree_support_threshold_angle(int32_t degrees);

class TreeSupportGenerator {
public:
    // Reads the object's and its print's configuration only. Throws
    // SlicingError naming "layer_height" when the object's layer height is
    // not above 0.
    TreeSupportGenerator(PrintObject& object, const ObjectSlicingParams& slicing_params);
    TreeSupportGenerator(const TreeSupportGenerator&) = delete;
    TreeSupportGenerator& operator=(const TreeSupportGenerator&) = delete;
    ~TreeSupportGenerator();

    // The whole tree support of the object, into its support layers: finds
    // the overhangs, places and grows the branches, draws and fills them.
    // Does nothing unless support is on with a tree type; stops after the
    // detection when nothing overhangs. A canceled print ends the stages
    // early; the caller raises the cancellation.
    void generate();

    // Finds the areas of every object layer that need support and stores
    // them on the support layers (made first, one per raft and object layer);
    // records sharp tails and cantilevers on the layers. With
    // `first_sharp_tail_only`, tails are found only where islands float free,
    // never by following them upwards. Stops quietly once the print is
    // canceled.
    void detect_overhangs(bool first_sharp_tail_only = false);
    // The per-layer part of detect_overhangs, all a verdict on whether the
    // object needs support takes: the overhang areas of each layer (not yet
    // clustered, masked or cleared of bridges), floating tails and
    // cantilevers, with has_sharp_tails, has_cantilever and
    // max_cantilever_dist set. Runs the layers in parallel. False, doing
    // nothing, when the support type is not a tree type.
    bool detect_layer_overhangs();
    // Layers of the top z gap between a contact and the object above: at
    // least 1, growing with the gap (and with thick bridges over a
    // non-soluble interface).
    int32_t top_gap_layer_count() const;
    // The top z gap (mm), grown by thick bridges over a non-soluble interface.
    double top_z_gap() const;
    // Places the first node of every branch on the overhang areas of each
    // object layer from 1 up (one list per object layer; `arena` owns the
    // nodes); sets highest_overhang_layer, avg_node_per_layer and
    // nodes_angle. Throws SlicingError naming "tree_support_branch_distance"
    // for a spacing the grid cannot step by or that gives a grid too large.
    void generate_contact_points(TreeSupportNodeLists& contact_nodes, TreeSupportNodeArena& arena);
    // Grows the branches down from the contact nodes to layer 1: children
    // are appended to the list of the layer they drop to; close branches
    // merge; branches that land on the object end there and mark the floor
    // layers above; with "support_on_build_plate_only", branches that cannot
    // reach the plate leave their lists. Stops quietly once the print is
    // canceled.
    void drop_nodes(TreeSupportNodeLists& contact_nodes, TreeSupportNodeArena& arena);
    // Evens out the bends of every branch (the ends of each chain stay).
    void smooth_nodes(TreeSupportNodeLists& contact_nodes);
    // Records the branch graph of the listed nodes, in list order, in the tree
    // data. Generation makes none: nothing it runs reads the graph, and at the
    // height of the growth the record would add to the peak.
    void record_node_graph(const TreeSupportNodeLists& contact_nodes,
                           const TreeSupportNodeArena& arena);
    // Gives every listed layer the z and height its nodes print at: those of its object
    // layer, or, with independent support layers, the evenly re-spaced
    // layers between interface layers (nodes off that grid get 0). Leaves
    // adaptive tree layer heights as planned. Then lift_contact_layers.
    void settle_node_heights(const TreeSupportNodeLists& contact_nodes,
                             TreeSupportNodeArena& arena) const;
    // With independent support layers, lifts each layer that holds the first
    // printed layer of a branch so that the top z gap is the one asked for,
    // not rounded up to whole object layers: the layer grows by the
    // difference (up to the largest support layer height) and the next one
    // up shrinks by it (down to the smallest layer height).
    void lift_contact_layers(const TreeSupportNodeLists& contact_nodes,
                             TreeSupportNodeArena& arena) const;
    // Per object layer: where and how thick the tree support prints it
    // (height 0: skipped) and the next used layer below. Only with adaptive
    // tree layer heights, independent support layers and a layer height
    // below the maximum are the layers between contact zones regrouped
    // into fewer, thicker ones; otherwise every layer is used as it is.
    std::vector<PlannedLayer> plan_layer_heights(const TreeSupportNodeLists& contact_nodes) const;
    // The support areas of every layer from its nodes, then the lightning
    // preparation or the hole fixing; empty support layers stay. Each
    // layer's list and the nodes `arena` holds for the layer go once the
    // layer is drawn.
    void draw_circles(TreeSupportNodeLists& contact_nodes, TreeSupportNodeArena& arena);
    // One layer of draw_circles: areas sorted by kind, cleared of the object,
    // with floors, listed as area groups.
    void draw_layer_areas(size_t layer_nr, const TreeSupportNodeLists& contact_nodes,
                          const TreeSupportNodeArena& arena, const TreeDrawInputs& inputs);
    // The object's outlines near the support layer, grown by the clearance
    // the support keeps (bottom and top z gaps in mm, xy distance in mm):
    // the islands of the object layers beside the support layer grown by the
    // xy distance, and those of the layers within the gaps under and over it;
    // the islands' offsets come from `islands` when it holds that clearance.
    ObjectClearance object_clearance(const SupportLayer& layer, double bottom_gap, double top_gap,
                                     double xy_distance,
                                     GrownObjectIslands* islands = nullptr) const;
    // The object's layers under object layer `layer_nr`, all of them united
    // and grown by the xy distance: where support standing on the build plate
    // only may not go.
    Polygons object_footprint_below(size_t layer_nr) const;
    // Both parts of object_clearance in one list.
    Polygons object_clearance_polygons(const SupportLayer& layer, double bottom_gap, double top_gap,
                                       double xy_distance,
                                       GrownObjectIslands* islands = nullptr) const;
    // Whatever a support layer prints over nothing of the layer under it (no
    // area within a line width, nor bridging a short span, nor the object
    // within the bottom gap) gets a base area under it, on down to what holds
    // it; the areas join the layers' base groups.
    void hold_from_below();
    // The nozzle of the support filament, and the width of the support's lines
    // (mm): the support line width, or the nozzle's default width.
    float support_nozzle() const;
    double toolpath_width() const;
    // The raft and the extrusions of every support layer's area groups.
    void generate_toolpaths();
    void layer_toolpaths(size_t support_layer, const TreeToolpathInputs& inputs);

    int32_t avg_node_per_layer = 0;
    float nodes_angle = 0;
    bool has_overhangs = false;
    bool has_sharp_tails = false;
    bool has_cantilever = false;
    // Scaled.
    double max_cantilever_dist = 0;
    SupportType support_type;
    // "default" is kept as "tree_hybrid".
    SupportMaterialStyle support_style;
    // Built by the drawing stage for a lightning base.
    std::unique_ptr<FillLightning::Generator> lightning_generator;
    // Lightning layer per lower support layer's print_z (exact key).
    std::unordered_map<double, size_t> lightning_layer_by_print_z;
    std::shared_ptr<TreeSupportData> ts_data;
    PrintObject* object;
    const PrintObjectConfig* object_config;
    ObjectSlicingParams slicing_params;
    // The run's extrusion flows, zero until the stage that prints with them sets them: the
    // base flow by the lightning preparation of the drawing, the others by the toolpaths
    // (bottom interfaces print with the interface filament's flow).
    Flow first_layer_flow{0, 0, 0, 0, false};
    Flow base_flow{0, 0, 0, 0, false};
    Flow interface_flow{0, 0, 0, 0, false};
    Flow bottom_interface_flow{0, 0, 0, 0, false};
    // mm.
    double support_extrusion_width = 0;
    double support_density = 0;
    bool with_sheath = false;
    InfillPattern base_pattern = ipConcentric;
    InfillPattern dense_pattern = ipConcentric;
    InfillPattern interface_pattern = ipConcentric;
    // Scaled units squared (100 mm²): a hybrid-style overhang above it
    // becomes one polygon node.
    double polygon_node_area_limit = 1e14;
    size_t raft_layers = 0;
    size_t highest_overhang_layer = 0;
    // mm and degrees.
    double max_branch_radius = 10.0;
    double min_branch_radius = 0.5;
    float branch_diameter_angle = 5.0f;
    bool is_strong = false;
    bool is_slim = false;
    bool with_infill = false;
    // The usable bed in the object's coordinates.
    Polygon bed_outline;

private:
    // `had_nodes`: per layer, whether it had nodes to draw (1) or not (0).
    void prepare_lightning(const std::vector<uint8_t>& had_nodes);
    void fix_holes(const std::vector<uint8_t>& had_nodes, const TreeDrawInputs& inputs);
    // A first roof standing in the hole grows to fill it.
    void fill_hole_with_roof(SupportLayer& layer, const Polygon& hole);
};

} // namespace Plyvex
