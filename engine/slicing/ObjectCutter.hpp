#pragma once

// Cutting a model object with a plane into an upper and a lower object, with
// its modifiers and connectors (pegs, dowels, latches).

#include "engine/model/Model.hpp"

#include <cstdint>

namespace Plyvex {

enum class ConnectorType : int32_t { Peg = 0, Dowel = 1, Latch = 2 };

enum CutFlag : uint32_t {
    KeepUpper = 1,
    KeepLower = 2,
    KeepAsParts = 4,
    FlipUpper = 8,
    FlipLower = 16,
    PlaceUpperOnCut = 32,
    // Also turns the lower object upside down.
    PlaceLowerOnCut = 64,
    MakeDowels = 128,
};

class ObjectCutter {
public:
    // The cut plane passes through the cut matrix's translation, its normal is
    // the matrix's rotated +Z, and the upper side lies towards it. The object
    // is copied; the caller's stays as it is. Throws InvalidArgument for flags
    // outside CutFlag here, and from cut_with_plane for a bad instance index or
    // flags the cut does not handle.
    ObjectCutter(const ModelObject* object, int32_t instance, const Transform3d& cut_matrix,
                 uint32_t flags);

    // The result objects (upper, lower, then dowels), owned by the cutter
    // until moved out. Flags keeping neither side give none.
    const ModelObjectPtrs& cut_with_plane();

private:
    struct Pieces {
        TriangleMesh upper;
        TriangleMesh lower;
    };

    bool has(CutFlag flag) const { return (m_flags & flag) != 0; }
    void cut_modifier_volume(ModelVolume& volume);
    void cut_connector_volume(ModelVolume& volume);
    void cut_solid_volume(ModelVolume& volume);
    Pieces cut_volume_mesh(const ModelVolume& volume, const Transform3d& instance_matrix) const;
    void add_cut_piece(const TriangleMesh& mesh, ModelObject* object, const ModelVolume& source,
                       const char* suffix, ModelVolumeType type) const;
    void post_process(ModelObjectPtrs& result);
    void drop_modifiers_outside(ModelObject* object) const;
    void reset_instance_placement(ModelObject& object, const Transform3d& matrix, bool place,
                                  bool flip) const;
    // Hands an object to the working model, which deletes it at the end.
    void discard(ModelObject* object);
    void finalize(const ModelObjectPtrs& result);

    Model m_model;
    int32_t m_instance;
    Transform3d m_cut_matrix;
    uint32_t m_flags;

    // During one cut.
    Transform3d m_instance_matrix = Transform3d::Identity();
    Transform3d m_inverse_cut = Transform3d::Identity();
    ModelObject* m_upper = nullptr;
    ModelObject* m_lower = nullptr;
    ModelObjectPtrs m_dowels;
};

// The connector's placement grown by its tolerances along its own axes.
void apply_connector_tolerance(ModelVolume& volume);

} // namespace Plyvex
