#pragma once

// The stages an object step hands work to that live above the print (the
// infill and ironing of the layers, the support generators). They are installed once by whoever
// links them; a step that needs a stage nobody installed fails with a RuntimeError naming it, never
// silently.

#include "engine/geometry/Polyline.hpp"

#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace Plyvex {

class Layer;
class PrintObject;
class Surface;
struct PreparedSeamModel;

namespace FillAdaptive {
struct AdaptiveOctree;
} // namespace FillAdaptive

namespace FillLightning {
class TreeBuilder;
} // namespace FillLightning

// The object's adaptive and support cubic octrees, each null when no region
// needs it.
using FillOctrees = std::pair<std::shared_ptr<FillAdaptive::AdaptiveOctree>,
                              std::shared_ptr<FillAdaptive::AdaptiveOctree>>;
// Internal bridge surfaces with the z of their bottoms (mm).
using BridgeBottoms = std::vector<std::pair<const Surface*, double>>;

// What the tree support's overhang detection found in its check-only run.
struct SupportNecessityFindings {
    bool floating_regions = false;
    bool cantilever = false;
    // Scaled length of the longest cantilever.
    double max_cantilever_dist = 0.;
};

struct ObjectStepStages {
    // The infill of every region of one layer, with the object's octrees,
    // lightning generator and centring offset. Writes only that layer.
    std::function<void(Layer&, const PrintObject&)> layer_fills;
    // The ironing passes of one layer. Writes only that layer.
    std::function<void(Layer&)> layer_ironing;
    // The centre lines the sparse infill of one layer would get, with the
    // object's octrees and lightning generator.
    std::function<Polylines(const Layer&, const PrintObject&)> sparse_fill_lines;
    // The object's octrees, refined around the bridges to be. Throws
    // CanceledException when the print is canceled.
    std::function<FillOctrees(const PrintObject&, const BridgeBottoms&)> fill_octrees;
    // The layered support and raft of the object.
    std::function<void(PrintObject&)> layered_support;
    // The organic tree support; `cancel` throws CanceledException when the
    // print is canceled.
    std::function<void(PrintObject&, const std::function<void()>& cancel)> organic_tree_support;
    // The layer-based tree support.
    std::function<void(PrintObject&)> tree_support;
    // The layer-based tree support's overhang detection run as a check only,
    // with support type "tree(auto)". Advisory: without it the support step
    // logs that nothing was checked and goes on.
    std::function<SupportNecessityFindings(PrintObject&)> support_necessity;
    // The lightning infill generator of the object, grown from its current
    // fill surfaces; `cancel` throws CanceledException when the print is
    // canceled.
    std::function<std::shared_ptr<const FillLightning::TreeBuilder>(
        const PrintObject&, const std::function<void()>& cancel)>
        lightning_generator;
    // The seam placer's model of the object's surface, made when the object is
    // sliced, before its layers take memory; null when its seams need none.
    // Advisory: without it the export makes the same model when it places the
    // seams. `cancel` throws CanceledException when the print is canceled.
    std::function<std::shared_ptr<const PreparedSeamModel>(const PrintObject&,
                                                           const std::function<void()>& cancel)>
        seam_model;
};

// Replaces the installed stages.
void set_object_step_stages(ObjectStepStages stages);
const ObjectStepStages& object_step_stages();

// The stage, or a RuntimeError naming what is missing.
template <class Stage>
const Stage& required_stage(const Stage& stage, const char* name);

} // namespace Plyvex
