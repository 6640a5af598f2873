/*
 * Turns print and object settings into the heights an object is sliced at. The parameters come
 * first, with layer height bounds, support gaps and the raft's stack, and the other functions read
 * them. A height profile is a flat list of z and height pairs, made either from layer ranges or
 * from the slopes of the model, and optionally smoothed. Such a profile is finally cut into
 * layers, stored as a flat list of bottom and top z pairs. Without a raft, z 0 up to the object's
 * first layer height is kept apart in these steps, since that layer's height is fixed.
 */
#include "engine/print/SlicingParameters.hpp"

#include "engine/model/SlopeFaceTable.hpp"
#include "engine/utils/Exception.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

namespace Plyvex {
namespace {

// Entry f - 1 of a per-filament list, the first entry past the end (f = 0 too).
double filament_entry(const ConfigOptionFloats& option, uint32_t filament) {
    // For filament 0 the subtraction wraps to the largest size_t, which get_at() must treat as
    // past the end.
    return option.get_at(size_t(filament) - 1);
}

// Layer height limits by filament number, where a setting of exactly 0 means a default is used.
// The config is held by reference and must outlive this object.
struct FilamentLimits {
    const PrintConfig& config;

    double nozzle(uint32_t f) const { return filament_entry(config.nozzle_diameter, f); }
    double min_height(uint32_t f) const {
        const double h = filament_entry(config.min_layer_height, f);
        return h == 0 ? 0.07 : std::max(h, 0.01);
    }
    double max_height(uint32_t f) const {
        // An unset maximum is 75 % of the nozzle, so 0.4 mm gives 0.3 mm.
        const double h = filament_entry(config.max_layer_height, f);
        return h == 0 ? 0.75 * nozzle(f) : h;
    }
    // Keeps the upper bound from dropping below the lower one: a maximum of 0.05 with a minimum of
    // 0.07 gives 0.07.
    double cap(uint32_t f) const { return std::max(max_height(f), min_height(f)); }
};

// Appends (z, h) unless it only continues the profile's last height.
void add_profile_point(HeightProfile& profile, double z, double h) {
    const size_t n = profile.size();
    if (n >= 2 && std::abs(profile[n - 1] - h) < 1e-4) {
        if (std::abs(profile[n - 2] - z) < 1e-4)
            return;
        // The last point may slide up only if the one before it has the same height. After (0,
        // 0.2) and (1, 0.2), adding (2, 0.2) moves the last point to z 2; after (0, 0.2) alone a
        // second point is needed to end the flat span.
        if (n >= 4 && std::abs(profile[n - 3] - h) < 1e-4) {
            profile[n - 2] = z;
            return;
        }
    }
    profile.push_back(z);
    profile.push_back(h);
}

} // namespace

ObjectSlicingParams ObjectSlicingParams::from_config(const PrintConfig& print_config,
                                                     const PrintObjectConfig& object_config,
                                                     double object_height,
                                                     const std::vector<uint32_t>& filaments) {
    const FilamentLimits limits{print_config};
    // An initial layer height of 0 or less falls back to the normal layer height.
    const double first = print_config.initial_layer_print_height.value > 0
                             ? print_config.initial_layer_print_height.value
                             : object_config.layer_height.value;
    ObjectSlicingParams p;
    p.layer_height = object_config.layer_height.value;
    p.first_layer_height = p.object_first_layer_height = first;
    p.object_top_z = object_height;
    p.min_layer_height = 0.01;
    p.max_layer_height = std::numeric_limits<double>::max();
    p.raft_base_layer_count = uint64_t(std::max(object_config.raft_layers.value, 0));
    p.interface_soluble = object_config.support_top_z_distance.value == 0;

    const uint32_t support = uint32_t(object_config.support_filament.value);
    const uint32_t interface = uint32_t(object_config.support_interface_filament.value);
    // Support, a raft or enforced support layers bring the two support filaments' limits in;
    // otherwise the bounds stay wide open until the object's filaments narrow them.
    if (object_config.enable_support.value || object_config.raft_layers.value != 0 ||
        object_config.enforce_support_layers.value > 0) {
        p.min_layer_height = std::max(limits.min_height(interface), limits.min_height(support));
        p.max_layer_height = p.max_support_layer_height =
            std::min(limits.cap(interface), limits.cap(support));
    }
    // Narrows the range to what all the filaments can print: the largest minimum and the smallest
    // maximum win.
    const auto limit_by = [&](uint32_t f) {
        p.min_layer_height = std::max(p.min_layer_height, limits.min_height(f));
        p.max_layer_height = std::min(p.max_layer_height, limits.cap(f));
    };
    if (filaments.empty())
        limit_by(1);
    for (uint32_t f : filaments)
        limit_by(f);
    // The configured layer height must lie within the bounds, so they give way to it: a height of
    // 0.05 lowers a minimum of 0.07 to 0.05.
    p.min_layer_height = std::min(p.min_layer_height, p.layer_height);
    p.max_layer_height = std::max(p.max_layer_height, p.layer_height);

    const SupportType type = object_config.support_type.value;
    const bool slim_tree =
        (type == stTreeAuto || type == stTree) && object_config.support_style.value == smsTreeSlim;
    // With a soluble interface the gaps keep their initial values, except for slim trees, which
    // read the settings all the same.
    if (!p.interface_soluble || slim_tree) {
        p.raft_to_object_gap = object_config.raft_contact_distance.value;
        p.object_to_support_gap = object_config.support_bottom_z_distance.value;
        p.support_to_object_gap = object_config.support_top_z_distance.value;
        // Without independent support layers a gap must be a whole number of layers. At 0.2 mm
        // layers a gap of 0.3 is 1.5 layers, which the added 1e-4 tips up to 2, giving 0.4; a gap
        // of 0.05 becomes 0.
        if (!print_config.independent_support_layer_height.value)
            for (double* gap :
                 {&p.raft_to_object_gap, &p.object_to_support_gap, &p.support_to_object_gap})
                *gap = std::round(*gap / p.layer_height + 1e-4) * p.layer_height;
    }

    if (p.raft_base_layer_count != 0) {
        // The interface gets the larger half: 5 raft layers split into 3 interface and 2 base, and
        // a single one is all interface.
        p.raft_interface_layer_count = (p.raft_base_layer_count + 1) / 2;
        p.raft_base_layer_count -= p.raft_interface_layer_count;
        p.raft_base_layer_height = std::max(0.75 * limits.nozzle(support), p.layer_height);
        p.raft_interface_layer_height = p.raft_contact_layer_height =
            std::max(0.75 * limits.nozzle(interface), p.layer_height);
        // The raft now carries the first printed layer, so the object starts with its normal
        // height.
        p.object_first_layer_height = p.layer_height;
    }
    // The contact layer is one of the interface layers. With 3 raft layers, a first layer of 0.2
    // and raft heights of 0.3, the single base layer ends at 0.2, the interface at 0.5 and the
    // contact layer at 0.8. From two layers on, both counts are at least 1, so the unsigned
    // subtractions below cannot wrap.
    const uint64_t raft_layers = p.raft_base_layer_count + p.raft_interface_layer_count;
    if (raft_layers == 1) {
        p.raft_contact_layer_height = p.raft_contact_top = first;
    } else if (raft_layers >= 2) {
        // With a single interface or base layer the terms below drop out.
        p.raft_base_top = double(p.raft_base_layer_count - 1) * p.raft_base_layer_height + first;
        p.raft_interface_top = p.raft_base_top + double(p.raft_interface_layer_count - 1) *
                                                     p.raft_interface_layer_height;
        p.raft_contact_top = p.raft_interface_top + p.raft_contact_layer_height;
    }
    // The raft and the gap above it lift the whole object, so its top moves by the same amount as
    // its bottom.
    if (raft_layers != 0) {
        p.object_bottom_z = p.raft_contact_top + p.raft_to_object_gap;
        p.object_top_z = p.object_bottom_z + object_height;
    }
    p.valid = true;
    return p;
}

std::vector<double> layer_intervals_from_height_profile(const ObjectSlicingParams& params,
                                                        const HeightProfile& profile) {
    const size_t n = profile.size();
    if (n % 2 != 0)
        throw InvalidArgument("A layer height profile holds pairs of z and height");
    const double height = params.object_print_height();
    std::vector<double> out;
    double z = 0;
    // Without a raft the first layer is written as given and the profile is not asked about it; on
    // a raft the profile rules from z 0.
    if (!params.has_raft()) {
        z = params.object_first_layer_height;
        out = {0, z};
    }
    // The profile is read slightly above the layer's bottom, so at a step between two heights the
    // upper one is found.
    double probe = z + params.min_layer_height / 2;
    size_t c = 0;
    while (probe < height) {
        double h = params.min_layer_height;
        if (c < n) {
            // Moves to the last point at or below the probe. The probe only rises, so the cursor
            // never has to go back; past the last point its height carries on.
            while (c + 2 < n && profile[c + 2] <= probe)
                c += 2;
            h = profile[c + 1];
            // A span of no length has no slope to follow.
            if (c + 2 < n && profile[c + 2] > profile[c]) {
                // Linear between two points: from (1, 0.1) to (2, 0.3) a probe at 1.5 gives t =
                // 0.5 and a height of 0.2.
                const double t = (probe - profile[c]) / (profile[c + 2] - profile[c]);
                h = h * (1 - t) + t * profile[c + 3];
            }
        }
        // The negated test also catches NaN, and the second one a height so small that adding it
        // leaves z unchanged; either could keep the loop from ending.
        if (!(h > 0) || z + h <= z)
            throw InvalidArgument("A layer height must be positive");
        // A profile may come from a project or a host: no layer thinner or thicker than
        // the printer makes, which also bounds the layer count by the object's height.
        // Bounds left at 0 are not set.
        if (params.max_layer_height > 0)
            h = std::min(h, std::max(params.max_layer_height, params.min_layer_height));
        if (params.min_layer_height > 0)
            h = std::max(h, params.min_layer_height);
        // A layer is made only if its middle lies below the top. At z 0.9 with a top of 1.0, a 0.2
        // layer is dropped and a 0.15 layer is kept.
        if (z + h / 2 >= height)
            break;
        out.push_back(z);
        out.push_back(z + h);
        z += h;
        probe = z + params.min_layer_height / 2;
    }
    return out;
}

HeightProfile height_profile_from_layer_ranges(const ObjectSlicingParams& params,
                                               const LayerConfigRanges& ranges) {
    struct Range {
        double low, high, height;
    };
    const double top = params.object_print_height();
    std::vector<Range> list;
    if (!params.has_raft())
        list.push_back({0, params.object_first_layer_height, params.object_first_layer_height});
    for (const auto& [key, config] : ranges) {
        // The list must rise without overlaps, so an earlier entry wins and the later one is cut.
        // With a first layer of 0.2, a range from 0 to 5 starts at 0.2. This relies on the ranges
        // coming in order of their lower end, and what is left of 1e-4 or less is dropped.
        double low = key.first;
        const double high = std::min(key.second, top);
        const ConfigOption* option = config.config.get_option("layer_height");
        const double h = option ? option->getFloat() : params.layer_height;
        if (!list.empty() && list.back().high > low)
            low = list.back().high;
        if (high > low + 1e-4)
            list.push_back({low, high, h});
    }

    HeightProfile profile;
    const auto last_z = [&] { return profile.empty() ? 0.0 : profile[profile.size() - 2]; };
    // Gaps are filled at the normal layer height. Two points at one z make a sudden step: a range
    // from 5 to 10 at 0.1 amid 0.2 layers gives (5, 0.2), (5, 0.1), (10, 0.1).
    for (const Range& r : list) {
        const double z = last_z();
        if (r.low > z + 1e-4) {
            add_profile_point(profile, z, params.layer_height);
            add_profile_point(profile, r.low, params.layer_height);
        }
        add_profile_point(profile, r.low, r.height);
        add_profile_point(profile, r.high, r.height);
    }
    const double z = last_z();
    if (z < top) {
        add_profile_point(profile, z, params.layer_height);
        add_profile_point(profile, top, params.layer_height);
    }
    return profile;
}

namespace {

HeightProfile smoothing_pass(const HeightProfile& profile, const ObjectSlicingParams& params,
                             const HeightProfileSmoothingParams& smoothing) {
    // Without a raft the first two points describe the first layer and are copied unchanged; fewer
    // than three points after them are not worth smoothing and the profile is returned as is.
    const int32_t skip = params.has_raft() ? 0 : 4;
    const int32_t size = int32_t(profile.size());
    if (size < skip + 6)
        return profile;
    const int32_t r = int32_t(std::max<uint32_t>(smoothing.radius, 1));
    // The bell curve widens with the radius: 1 gives a sigma of 0.8 and 5 gives 2.0. Entry r of
    // the kernel is its centre.
    const double sigma = 0.3 * double(r - 1) + 0.8;
    const double pi = 3.141592653589793;
    std::vector<double> kernel(size_t(2 * r + 1));
    for (int32_t k = 0; k <= 2 * r; ++k)
        kernel[size_t(k)] = std::exp(-double((k - r) * (k - r)) / (2 * sigma * sigma)) /
                            std::sqrt(pi * 2 * sigma * sigma);

    HeightProfile out(profile.begin(), profile.begin() + skip);
    out.reserve(profile.size());
    const double range = params.max_layer_height - params.min_layer_height;
    // Equal bounds would divide by zero.
    const double inverse = range == 0 ? 1.0 : 1.0 / range;
    for (int32_t i = skip; i + 1 < size; i += 2) {
        const double zi = profile[size_t(i)];
        const double hi = profile[size_t(i + 1)];
        double sum = 0, total = 0;
        // The window spans r points to either side, two entries a point, and stops at the skipped
        // points and the profile's end. Neighbours more than r away in z are passed over.
        for (int32_t j = std::max(i - 2 * r, skip); j <= std::min(i + 2 * r, size - 2); j += 2) {
            if (std::abs(zi - profile[size_t(j)]) * params.layer_height >
                double(r) * params.layer_height)
                continue;
            // Thin layers pull harder than thick ones. With bounds of 0.1 and 0.3, a height of 0.1
            // has a factor of 1, 0.25 has 0.5, and 0.3 has 0, so it does not count at all.
            const double w =
                kernel[size_t(r + (j - i) / 2)] *
                std::sqrt(std::abs(params.max_layer_height - profile[size_t(j + 1)]) * inverse);
            sum += w * profile[size_t(j + 1)];
            total += w;
        }
        // If all neighbours sit at the maximum the weights sum to 0, and the point keeps its
        // height.
        double h = total == 0 ? hi : sum / total;
        if (h > params.max_layer_height)
            h = params.max_layer_height;
        else if (h < params.min_layer_height)
            h = params.min_layer_height;
        if (smoothing.keep_min)
            h = std::min(h, hi);
        out.push_back(zi);
        out.push_back(h);
    }
    return out;
}

} // namespace

// Walks up the object layer by layer, asking the slope table for the next height and recording it
// at the layer's bottom z. The cursor is carried from call to call, so the calls must be made with
// rising z.
HeightProfile adaptive_layer_height_profile(const ObjectSlicingParams& params,
                                            const ModelObject& object, float quality) {
    SlopeFaceTable table({params.layer_height, params.min_layer_height, params.max_layer_height});
    table.build(object);
    const double first = params.object_first_layer_height;
    const double top = params.object_print_height();
    HeightProfile profile{0., first};
    if (!params.has_raft())
        profile.insert(profile.end(), {first, first});
    constexpr double max_step = 0.04;
    double z = first;
    size_t cursor = 0;
    while (top > z + 1e-4) {
        double h =
            std::min(table.next_height(float(z), quality, cursor), float(params.max_layer_height));
        // A height that is not positive would never reach the top.
        if (!(h > 0))
            throw InvalidArgument("A layer height must be positive");
        const double previous = profile.back();
        // Neighbouring heights differ by at most 0.04 mm: after 0.2 a wanted 0.3 becomes 0.24, and
        // a wanted 0.1 becomes 0.16.
        if (h > previous && h - previous > max_step)
            h = previous + max_step;
        else if (h < previous && previous - h > max_step)
            h = previous - max_step;
        profile.insert(profile.end(), {z, h});
        z += h;
    }
    // The last point holds the bottom of the last layer, so the rest is measured from there; the
    // profile is closed at the top with that rest, held within the bounds.
    const double rest = top - profile[profile.size() - 2];
    if (rest > 0)
        profile.insert(profile.end(),
                       {top, rest > params.max_layer_height   ? params.max_layer_height
                             : rest < params.min_layer_height ? params.min_layer_height
                                                              : rest});
    return profile;
}

HeightProfile gaussian_smooth_height_profile(const HeightProfile& profile,
                                             const ObjectSlicingParams& params,
                                             const HeightProfileSmoothingParams& smoothing) {
    HeightProfile out = profile;
    // Each pass smooths the result of the one before. The z values stay as they are, and with
    // keep_min no height can end above its original.
    for (int pass = 0; pass < 6; ++pass)
        out = smoothing_pass(out, params, smoothing);
    return out;
}

// Recognises a profile that just repeats the configured heights. With a first layer of 0.3 and
// layers of 0.2 that is (0, 0.3), (0.3, 0.3), (0.3, 0.2), (top, 0.2), eight numbers; when both
// heights are equal the points merge into two, four numbers.
bool height_profile_is_fixed(const ObjectSlicingParams& params, const HeightProfile& profile) {
    const size_t n = profile.size();
    const double e = params.object_first_layer_height;
    const double l = params.layer_height;
    if (n != 4 && n != 8)
        return false;
    if (std::abs(profile[1] - profile[3]) >= 1e-4)
        return false;
    if (n == 8 && (profile[2] != profile[4] || std::abs(profile[5] - profile[7]) >= 1e-4))
        return false;
    if (!(profile[2] >= e / 2 + 1e-4) || std::abs(profile[3] - e) >= 1e-4)
        return false;
    // An object ending below the middle of a second layer has just its first layer, so the height
    // above it does not matter.
    if (profile[n - 2] < e + l / 2)
        return true;
    return profile[n - 4] + 1e-4 <= e + l / 2 && std::abs(profile[n - 1] - l) < 1e-4;
}

} // namespace Plyvex
