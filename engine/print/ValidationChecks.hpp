#pragma once

// The checks validation runs on line widths, layer-height profiles and
// limits of a list of options.

#include "engine/print/SlicingParameters.hpp"

#include <cstddef>
#include <span>
#include <string>
#include <vector>

namespace Plyvex {

class ConfigBase;
class Print;

// Whether the width option `key` suits nozzles from `min_nozzle` to
// `max_nozzle` mm: 0 (automatic) always does; no wider than the layer is
// "Too small line width", over five largest nozzles "Too large line width"
// (translated, into `error`, which is left alone when the width suits).
bool validate_line_width(double min_nozzle, double max_nozzle, const ConfigBase& config,
                         const std::string& key, double layer_height, std::string& error);

// The first key whose absolute value in the print's default object settings
// is above `limit`; empty when none is.
std::string first_option_above(const Print& print, std::span<const std::string> keys, double limit);

// The layer-height profiles of one validation run, each computed on first use.
class LayerHeightProfileCache {
public:
    explicit LayerHeightProfileCache(const Print& print) : m_print(print) {}
    const HeightProfile& profile(size_t object_index);

private:
    const Print& m_print;
    std::vector<HeightProfile> m_profiles;
};

} // namespace Plyvex
