#pragma once
// The thin model API: the host builds the engine's model directly through
// handles on its objects and volumes, then slices it with stratum::slice.
// Handles are views: a handle whose engine object was removed, or whose model
// was destroyed, stays safe to call and its setters do nothing.

#include <stratum/SceneRecords.h>

#include "trimesh/TriMesh.h"
#include "trimesh/XForm.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace stratum {

struct SliceModelBlock;
struct SliceObjectRecord;
struct SliceVolumeRecord;
struct SlicePrintBlock;

class VxSliceVolume {
public:
    // A standalone handle without an engine volume.
    VxSliceVolume();
    explicit VxSliceVolume(std::shared_ptr<SliceVolumeRecord> record);

    void setHostID(int64_t id);
    void setName(const std::string& name);
    void setMatrix(const trimesh::XForm<double>& matrix);
    // Converts the host mesh into the engine's mesh (empty for fewer than
    // three vertices, no face or a face naming no vertex).
    void setMeshData(std::shared_ptr<trimesh::TriMesh> mesh);
    // A code the engine does not know (see the volume types) is logged and
    // leaves the type as it was.
    void setModelType(int type);
    void setParameter(const std::string& key, const std::string& value);
    void clearParameter();
    // Fresh ids for the volume, its settings and its three paint annotations.
    void regenerateID();
    // One string per facet of the current mesh; any other count is ignored.
    void setSpreadSupport(const std::vector<std::string>& paint);
    void setSpreadSeam(const std::vector<std::string>& paint);
    void setSpreadColor(const std::vector<std::string>& paint);

    const std::shared_ptr<SliceVolumeRecord>& record() const { return record_; }

private:
    std::shared_ptr<SliceVolumeRecord> record_;
};

class VxSliceObject {
public:
    // A standalone handle without an engine object.
    VxSliceObject();
    explicit VxSliceObject(std::shared_ptr<SliceObjectRecord> record);

    // The handle lives as long as its object; remove_volume frees it.
    VxSliceVolume* add_volume();
    void remove_volume(VxSliceVolume* volume);
    void setHostID(int64_t id);
    void setName(const std::string& name);
    void setMatrix(const trimesh::XForm<double>& matrix);
    // A profile equal to the current one keeps its timestamp.
    void setLayerHeight(const std::vector<double>& profile);
    void setVisible(bool visible);
    void setParameter(const std::string& key, const std::string& value);
    void clearParameter();

    const std::shared_ptr<SliceObjectRecord>& record() const { return record_; }

private:
    std::shared_ptr<SliceObjectRecord> record_;
};

class VxSliceModel {
public:
    // Copies share the model, its settings and its object handles.
    VxSliceModel();

    // The handle lives as long as the model; remove_object frees it.
    VxSliceObject* add_object();
    void remove_object(VxSliceObject* object);
    void setParameter(const std::string& key, const std::string& value);
    // The description becomes the only plate, index 0, and the current one.
    void setPlateInfo(const PlateInfo& info);

    const std::shared_ptr<SliceModelBlock>& block() const { return block_; }

private:
    std::shared_ptr<SliceModelBlock> block_;
};

class VxSlicePrint {
public:
    // Copies share the print.
    VxSlicePrint();

    const std::shared_ptr<SlicePrintBlock>& block() const { return block_; }

private:
    std::shared_ptr<SlicePrintBlock> block_;
};

} // namespace stratum
