// The paint queries of annotations and volumes: each builds a selector over the
// volume's mesh for the one query.

#include "engine/model/FacetsAnnotation.hpp"
#include "engine/model/ModelVolume.hpp"
#include "engine/model/TriangleSelector.hpp"

namespace Plyvex {

namespace {
constexpr float selector_edge_limit = 0.6f;
} // namespace

IndexedMesh FacetsAnnotation::facets_of_state(const ModelVolume& volume, PaintState state) const {
    TriangleSelector selector(volume.mesh(), selector_edge_limit);
    selector.deserialize(m_data, false);
    return selector.facets_of_state(state);
}

IndexedMesh FacetsAnnotation::facets_of_state_exact(const ModelVolume& volume,
                                                    PaintState state) const {
    TriangleSelector selector(volume.mesh(), selector_edge_limit);
    selector.deserialize(m_data, false);
    return selector.facets_of_state_exact(state);
}

bool FacetsAnnotation::contains_state(const ModelVolume& /*volume*/, PaintState state) const {
    return TriangleSelector::contains_state(m_data, state);
}

const std::vector<int>& ModelVolume::color_painting_states() const {
    static const std::vector<int> none;
    if (m_type != ModelVolumeType::MODEL_PART && m_type != ModelVolumeType::PARAMETER_MODIFIER)
        return none;
    if (m_mmuseg_timestamp != mmu_segmentation_facets.timestamp()) {
        m_mmuseg_extruders.clear();
        m_mmuseg_timestamp = mmu_segmentation_facets.timestamp();
        // Unpainted, it has no facets of any state: no selector over the whole
        // mesh to find that out (a serial pass before every slice).
        if (mmu_segmentation_facets.empty())
            return m_mmuseg_extruders;
        TriangleSelector selector(mesh(), selector_edge_limit);
        selector.deserialize(mmu_segmentation_facets.data(), false);
        std::vector<IndexedMesh> by_state;
        selector.facets_by_state(by_state);
        for (int state = 1; state < paint_state_count; ++state)
            if (!by_state[size_t(state)].indices.empty())
                m_mmuseg_extruders.push_back(state);
    }
    return m_mmuseg_extruders;
}

std::vector<int> ModelVolume::color_painting_extruders() const {
    if (m_type != ModelVolumeType::MODEL_PART && m_type != ModelVolumeType::PARAMETER_MODIFIER)
        return {};
    std::vector<int> out = color_painting_states();
    if (const int own = extruder_id(); own > 0)
        out.push_back(own);
    return out;
}

} // namespace Plyvex
