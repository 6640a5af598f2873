// Support painting turned into areas per layer: the painted facets that face
// down, cut by the layers' slicing planes and seen from below.

#include "engine/model/ModelObject.hpp"
#include "engine/model/ModelVolume.hpp"
#include "engine/print/PrintObject.hpp"
#include "engine/slicing/SlabSlicer.hpp"

namespace Plyvex {

void PrintObject::project_painted_facets(PaintState state,
                                         std::vector<Polygons>& layer_polygons) const {
    if (m_model_object == nullptr)
        return;
    std::vector<float> zs;
    for (const ModelVolume* volume : m_model_object->volumes) {
        // An unpainted volume has no facets of any state, and finding that out
        // through a selector over its whole mesh costs a pass over every facet.
        if (!volume->is_model_part() || volume->supported_facets.empty())
            continue;
        const IndexedMesh painted = volume->supported_facets.facets_of_state_exact(*volume, state);
        if (painted.indices.empty())
            continue;
        if (zs.empty())
            zs = slice_zs_of_layers(m_layers);
        std::vector<Polygons> projected;
        slice_mesh_slabs(painted, zs, centred_transformation() * volume->get_matrix(), nullptr,
                         &projected, [] {});
        if (layer_polygons.empty()) {
            layer_polygons = std::move(projected);
            continue;
        }
        for (size_t i = 0; i < layer_polygons.size() && i < projected.size(); ++i)
            layer_polygons[i].insert(layer_polygons[i].end(),
                                     std::make_move_iterator(projected[i].begin()),
                                     std::make_move_iterator(projected[i].end()));
    }
}

} // namespace Plyvex
