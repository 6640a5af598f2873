#pragma once
// What the model API's handles refer to. The model block owns the engine model
// and the object handles; records outlive their engine objects safely: they
// are cleared when the object is removed or the model destroyed.

#include <stratum/SceneRecords.h>
#include <stratum/VxSliceModel.h>

#include "engine/config/DynamicPrintConfig.hpp"
#include "engine/model/Model.hpp"
#include "engine/model/ModelVolume.hpp"
#include "engine/print/Print.hpp"

#include <map>
#include <memory>
#include <vector>

namespace stratum {

struct SliceVolumeRecord {
    Plyvex::ModelVolume* volume = nullptr;
    int64_t host_id = -1;
};

struct SliceObjectRecord {
    Plyvex::ModelObject* object = nullptr;
    Plyvex::ModelInstance* instance = nullptr;
    int64_t host_id = -1;
    std::vector<std::unique_ptr<VxSliceVolume>> volumes;

    // The engine object is gone: every view of it and its volumes goes blind.
    void detach();
};

struct SliceModelBlock {
    Plyvex::Model model;
    Plyvex::DynamicPrintConfig config;
    // Plate descriptions by plate index, for the print's apply step.
    std::map<int32_t, PlateInfo> plates;
    // In creation order.
    std::vector<std::unique_ptr<VxSliceObject>> objects;

    ~SliceModelBlock();
    // The host id of the listed object whose engine object has the id; -1
    // when none has.
    int64_t host_id_of(uint64_t engine_object_id) const;
};

struct SlicePrintBlock {
    Plyvex::Print print;
};

} // namespace stratum

namespace stratum {

// Takes the profile unless it equals the current one element for element (a
// NaN never does); a taken profile gets a new timestamp.
void set_layer_height_profile(Plyvex::LayerHeightProfile& target,
                              const std::vector<double>& profile);

// One paint string per facet of the volume's mesh, or nothing is painted: a
// list of another length is ignored whole, an empty string leaves its facet.
void set_volume_paint(Plyvex::ModelVolume* volume,
                      Plyvex::FacetsAnnotation Plyvex::ModelVolume::*target,
                      const std::vector<std::string>& paint);

} // namespace stratum
