/*
 * Hands the host's layer-height requests to the shared slice core, which does the computing. A
 * null settings pointer is replaced by empty settings on the way, so the core always receives a
 * valid reference.
 */
#include <stratum/LayerHeights.h>

#include "engine_api/SliceCore.hpp"

namespace stratum {

namespace {

const Settings& settings_or_empty(const std::shared_ptr<Settings>& settings) {
    // Static, because a reference to it is returned. In the other case the reference points into
    // the caller's shared object, which the by-value parameters below keep alive during the call.
    static const Settings empty;
    return settings ? *settings : empty;
}

} // namespace

std::vector<double> generateObjectLayers(std::shared_ptr<Settings> settings, MeshList meshes,
                                         std::vector<double> profile) {
    return slice_core()->object_layers_for_meshes(settings_or_empty(settings), meshes, profile);
}

std::vector<double> getLayerHeightProfileAdaptive(std::shared_ptr<Settings> settings,
                                                  MeshList meshes, float quality) {
    // With no mesh the core is not asked at all; the other three functions pass an empty list on.
    if (meshes.empty())
        return {};
    return slice_core()->adaptive_profile_for_meshes(settings_or_empty(settings), meshes, quality);
}

std::vector<double> smooth_height_profile(std::shared_ptr<Settings> settings, MeshList meshes,
                                          std::vector<double> profile, unsigned radius,
                                          bool keepMin) {
    return slice_core()->smooth_profile_for_meshes(settings_or_empty(settings), meshes, profile,
                                                   radius, keepMin);
}

std::vector<double> updateObjectLayers(std::shared_ptr<Settings> settings, MeshList meshes,
                                       std::vector<double> profile) {
    return slice_core()->update_profile_for_meshes(settings_or_empty(settings), meshes, profile);
}

} // namespace stratum
