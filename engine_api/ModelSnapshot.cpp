// Writes the model snapshot in the dump container.
#include "engine_api/ModelSnapshot.hpp"

#include "engine_api/BinaryStream.hpp"
#include "engine_api/DumpFile.hpp"

#include "engine/config/DynamicPrintConfig.hpp"
#include "engine/model/Model.hpp"
#include "engine/model/ModelInstance.hpp"
#include "engine/model/ModelObject.hpp"
#include "engine/model/ModelVolume.hpp"

#include <vector>

namespace stratum {

namespace {

constexpr int snapshot_version = 101;

int32_t snapshot_count(size_t size) {
    // The file's counts are 32 bits wide; sizes up to 2147483647 come out unchanged.
    return static_cast<int32_t>(static_cast<uint32_t>(size));
}

// Option count, then each key and serialised value in key order.
void write_config(BinaryWriter& out, const Plyvex::DynamicConfig& config) {
    // Options without a value are skipped when writing, so they must not be counted either: of 5
    // entries with one null, the count is 4 and 4 pairs follow. A mismatch would shift everything
    // a reader takes after it.
    size_t count = 0;
    for (const auto& entry : config.options())
        count += entry.second != nullptr;
    out.write_i32(snapshot_count(count));
    for (const auto& [key, option] : config.options())
        if (option) {
            out.write_string(key);
            out.write_string(option->serialize());
        }
}

void write_transform(BinaryWriter& out, const Plyvex::Transform3d& transform) {
    const double* m = transform.matrix().data(); // column order
    for (int i = 0; i < 16; ++i)
        out.write_f64(m[i]);
}

void write_paint(BinaryWriter& out, const Plyvex::FacetsAnnotation& paint, size_t faces) {
    // Each face gets a string, painted or not, so the position in the list is enough to tell which
    // face it belongs to.
    out.write_i32(snapshot_count(faces));
    for (size_t face = 0; face < faces; ++face)
        out.write_string(paint.triangle_to_hex(int(face)));
}

// The record is settings, mesh flag, optional mesh, type, transform and three paint lists. Nothing
// in it labels the fields, so their order and width are the format and a reader has to follow the
// same sequence.
void write_volume(BinaryWriter& out, const Plyvex::ModelVolume& volume) {
    write_config(out, volume.config.config);
    const auto& its = volume.mesh().its;
    // A mesh lacking either vertices or faces is written as flag 0, and then neither list nor its
    // count follows.
    const bool has_mesh = !its.vertices.empty() && !its.indices.empty();
    out.write_i32(has_mesh ? 1 : 0);
    if (has_mesh) {
        out.write_i32(snapshot_count(its.indices.size()));
        for (const auto& face : its.indices)
            for (int k = 0; k < 3; ++k)
                out.write_i32(int32_t(face[k]));
        out.write_i32(snapshot_count(its.vertices.size()));
        for (const auto& vertex : its.vertices)
            for (int k = 0; k < 3; ++k)
                out.write_f32(vertex[k]);
        out.write_i32(0); // no vertex properties
    }
    // Stored as the enumeration's number, which makes that numbering part of the format.
    out.write_i32(int32_t(volume.type()));
    write_transform(out, volume.get_matrix());
    // Without a mesh the three paint lists are still written, each as a bare count of 0, so the
    // record keeps its shape.
    const size_t faces = has_mesh ? its.indices.size() : 0;
    write_paint(out, volume.mmu_segmentation_facets, faces);
    write_paint(out, volume.supported_facets, faces);
    write_paint(out, volume.seam_facets, faces);
}

bool snapshot_object(const Plyvex::ModelObject& object) {
    // The test for instances protects front() below and again when the transform is written.
    if (!object.printable || object.instances.empty())
        return false;
    const Plyvex::ModelInstance& instance = *object.instances.front();
    return instance.printable &&
           instance.print_volume_state == Plyvex::ModelInstancePrintVolumeState::Inside;
}

} // namespace

std::string modelSnapshotPath(const std::string& scene_file) {
    return scene_file + ".snapshot";
}

void writeModelSnapshot(const Plyvex::Model& model, const Plyvex::DynamicPrintConfig& settings,
                        const std::string& path) {
    // Chosen before writing starts, because the count precedes the objects: of 3 objects with one
    // not printable, the count is 2.
    std::vector<const Plyvex::ModelObject*> objects;
    for (const Plyvex::ModelObject* object : model.objects)
        if (snapshot_object(*object))
            objects.push_back(object);
    kvndSave(path, snapshot_version, [&](std::ostream& stream, int) {
        BinaryWriter out(stream);
        write_config(out, settings);
        // A constant field between the model settings and the object count, which a reader has to
        // step over.
        out.write_i32(0);
        // The objects written, not the model's: a reader walks exactly these.
        out.write_i32(snapshot_count(objects.size()));
        for (const Plyvex::ModelObject* object : objects) {
            write_config(out, object->config.config);
            // Volumes are not filtered, so this count matches the loop below even when some have
            // no mesh.
            out.write_i32(snapshot_count(object->volumes.size()));
            for (const Plyvex::ModelVolume* volume : object->volumes)
                write_volume(out, *volume);
            // Follows the volumes and covers the first instance only, the one snapshot_object
            // tested; further instances leave no trace in the file.
            write_transform(out, object->instances.front()->get_matrix());
        }
        return true;
    });
}

} // namespace stratum
