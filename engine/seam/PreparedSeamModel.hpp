#pragma once

// The seam placer's visibility model of an object made ahead, when the object
// is sliced and its layers do not yet take memory, with what it was made from,
// so that the export takes it only while the object still matches.

#include "engine/geometry/Transform3d.hpp"
#include "engine/model/ModelVolumeType.hpp"
#include "engine/model/TriangleMesh.hpp"
#include "engine/seam/SeamRecords.hpp"
#include "engine/seam/VisibilityRaycast.hpp"

#include <functional>
#include <memory>
#include <vector>

namespace Plyvex {

class PrintObject;

struct PreparedSeamModel {
    // The visibility part only: painted seams are read when the seams are placed.
    SeamModelInfo info;
    // Every sample's visibility over `info`: on a large mesh cast beside the
    // slicing (the placer would read nearly all samples, and the trees would
    // take their room at the export, where the print is largest); on a small
    // one cast as the placer reads it.
    std::unique_ptr<SampleVisibility> visibility;
    // Each volume's mesh, type and matrix, and the object's centred transformation.
    struct Source {
        std::shared_ptr<const TriangleMesh> mesh;
        ModelVolumeType type;
        Transform3d matrix;
    };
    std::vector<Source> sources;
    Transform3d transform;
};

// The visibility model of the object when its seam position reads visibility
// ("nearest", "aligned"), else null. `cancel` throws to stop.
std::shared_ptr<const PreparedSeamModel> prepare_seam_model(const PrintObject& object,
                                                            const std::function<void()>& cancel);

// The model made ahead for the object when it is still made from the object's
// volumes and transformation and no volume has painted seams (those are read
// into the record the placer makes); null otherwise.
const PreparedSeamModel* matching_prepared_seam_model(const PrintObject& object);

} // namespace Plyvex
