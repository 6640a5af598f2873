#pragma once

// A branch of the organic tree support on one support layer: its state, the
// area its centre may take there and the elements above it that it carries,
// with the state's step to the layer below, the tip lines the sampling hands
// over and the range checks guarding coordinates.

#include "engine/geometry/Point.hpp"
#include "engine/geometry/Polygon.hpp"
#include "engine/geometry/Polyline.hpp"
#include "engine/support/organic/OrganicBranchRecords.hpp"
#include "engine/support/organic/TreeCollisionCache.hpp"

#include <boost/container/small_vector.hpp>

#include <cstdint>
#include <deque>
#include <functional>
#include <limits>
#include <utility>
#include <vector>

namespace Plyvex {

struct OrganicTreeParameters;
struct ObjectSlicingParams;
struct SupportGenLayer;

using AvoidanceKind = AvoidanceType;

// How the area of an element was grown from the layer above.
struct GrowthStep {
    // Scaled distance moved per layer.
    int32_t increase_speed = 0;
    AvoidanceKind avoidance = AvoidanceKind::fast;
    bool grow_radius : 1 = false;
    bool error_free : 1 = false;
    bool min_xy_distance : 1 = false;
    bool moves : 1 = false;

    bool operator==(const GrowthStep&) const = default;
};

// Where a sampled tip point may end.
enum class TipStatus : int32_t {
    Invalid = 0,
    ToModel = 1,
    ToModelGracious = 2,
    ToModelGraciousSafe = 3,
    ToBuildplate = 4,
    ToBuildplateSafe = 5,
};

struct TipPoint {
    Point point;
    TipStatus status = TipStatus::Invalid;

    bool operator==(const TipPoint&) const = default;
};
using TipLine = std::vector<TipPoint>;
using TipLines = std::vector<TipLine>;

inline constexpr int32_t unset_coordinate = std::numeric_limits<int32_t>::max();

struct BranchState {
    bool to_buildplate : 1 = false;
    // May end on the model where it is flat enough to rest on.
    bool to_model_gracious : 1 = false;
    bool use_min_xy_dist : 1 = false;
    bool roof_above : 1 = false;
    // May use the hole-free avoidance.
    bool safe_radius : 1 = false;
    bool keep_round : 1 = false;
    bool lost : 1 = false;
    bool growth_failed : 1 = false;
    // Deleted; purged after placement.
    bool removed : 1 = false;
    // An element below has fixed this element's result_point.
    bool claimed : 1 = false;
    // Layer of the overhang this branch supports.
    int32_t target_height = 0;
    Point target_point;
    // Where the branch wants to go on the layer below.
    Point next_point;
    int32_t on_layer = 0;
    // Distance to the top that sets the radius; may lag distance_to_top.
    uint32_t radius_height = 0;
    // Layers to the tip of the branch, 0 at the tip.
    uint32_t distance_to_top = 0;
    Point result_point{unset_coordinate, unset_coordinate};
    // Scaled radius gained merging a plate branch with one ending on the model.
    int32_t to_model_radius_increase = 0;
    // Widening steps of the foot; fractional after merges.
    double elephant_foot_increases = 0;
    // The element keeps its position while distance_to_top is below this.
    uint32_t until_move = 0;
    GrowthStep last_growth;
    uint32_t pending_roof_layers = 0;

    bool result_point_set() const {
        return result_point.x != unset_coordinate || result_point.y != unset_coordinate;
    }
    // The same branch one layer lower.
    BranchState step_down() const;
};

struct BranchElement {
    BranchState state;
    // Indices into the ElementLayer one layer up.
    boost::container::small_vector<int32_t, 4> parents;
    Polygons influence_area;
};

// Elements keep their place while the layer is only appended to.
using ElementLayer = std::deque<BranchElement>;
// One ElementLayer per support layer, index 0 the lowest.
using BranchLayers = std::vector<ElementLayer>;

// Fills print_z, lower_z and height of support layer `layer_index`: raft
// heights first, then the object's layers.
void layer_init_z(SupportGenLayer& layer, const ObjectSlicingParams& slicing,
                  const OrganicTreeParameters& params, int64_t layer_index);

// Each throws ClipperLib::clipperException "Coordinate outside allowed
// range" at the first coordinate beyond 2^30 in magnitude.
void check_point(const Point& p);
void check_polylines(const Polylines& polylines);
void check_tip_lines(const TipLines& lines);

// Whether a tip may stay valid one layer below `layer`.
bool tip_valid_below(const TreeCollisionCache& cache, const OrganicTreeParameters& params,
                     int32_t layer, const TipPoint& tip);

// Cuts each line into runs where `test` holds (first) and runs where it
// fails (second), in order.
std::pair<TipLines, TipLines> split_tip_lines(const TipLines& lines,
                                              const std::function<bool(const TipPoint&)>& test);

// The placed elements as the branch drawing reads them.
OrganicElementLayers organic_element_view(const BranchLayers& layers);

} // namespace Plyvex
