#pragma once

#include "engine/geometry/Polygon.hpp"
#include "engine/model/FacetsAnnotation.hpp"
#include "engine/model/ModelConfig.hpp"
#include "engine/model/ModelRecords.hpp"
#include "engine/model/ModelVolumeType.hpp"
#include "engine/model/ObjectBase.hpp"
#include "engine/model/Transformation.hpp"
#include "engine/model/TriangleMesh.hpp"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace Plyvex {

class ModelMaterial;
class ModelObject;

// One mesh part of an object. Meshes and hull meshes are shared and immutable
// through the volume; copies share them.
class ModelVolume final : public ObjectBase {
public:
    std::string name;
    ModelVolumeSource source;
    CutInfo cut_info;
    ModelConfigObject config;
    FacetsAnnotation supported_facets;
    FacetsAnnotation seam_facets;
    FacetsAnnotation mmu_segmentation_facets;
    FacetsAnnotation exterior_facets;
    std::optional<VolumeTextConfiguration> text_configuration;
    std::optional<VolumeEmbossShape> emboss_shape;

    ModelObject* get_object() const { return m_object; }

    const TriangleMesh& mesh() const { return *m_mesh; }
    const std::shared_ptr<const TriangleMesh>& mesh_ptr() const { return m_mesh; }
    // Replaces the mesh; the hulls belonged to the old one and are dropped.
    void set_mesh(std::shared_ptr<const TriangleMesh> mesh);

    ModelVolumeType type() const { return m_type; }
    void set_type(ModelVolumeType type);
    bool is_model_part() const { return m_type == ModelVolumeType::MODEL_PART; }

    const std::string& material_id() const { return m_material_id; }
    // A non-empty id that the model does not know creates an empty material.
    void set_material_id(const std::string& material_id);
    // The material in the model, or none.
    ModelMaterial* material() const;
    // Stores the id and, for a non-empty one, puts a copy of the material
    // under it in the model, replacing what was there.
    void set_material(const std::string& material_id, const ModelMaterial& material);

    // Adds to the placement's translation; nothing is recomputed.
    void translate(double x, double y, double z);
    // Empties the support, seam and colour painting with fresh timestamps.
    void reset_painting();

    const Transformation& get_transformation() const { return m_transformation; }
    const Transform3d& get_matrix() const { return m_transformation.get_matrix(); }
    void set_transformation(const Transformation& transformation) {
        m_transformation = transformation;
    }
    // Stores the matrix; the object's boxes and the projected hull caches stay.
    void set_transformation_matrix(const Transform3d& matrix) {
        m_transformation.set_matrix(matrix);
    }

    // The 3D hull of the mesh in the volume's frame, or none before it is computed.
    const std::shared_ptr<const TriangleMesh>& get_convex_hull() const { return m_convex_hull; }
    void update_convex_hull();
    // Projects the hull under `matrix` onto the bed, in scaled coordinates.
    void update_convex_hull_2d(const Transform3d& matrix) const;
    // The projection under the last matrix asked for, and that matrix.
    const Polygon& convex_hull_2d() const { return m_convex_hull_2d; }
    const Transform3d& cached_trans_matrix() const { return m_cached_trans_matrix; }
    // The projection without the matrix's translation.
    const Polygon& cached_2d_polygon() const { return m_cached_2d_polygon; }

    // Moves the mesh so its box is centred at the origin and the transformation
    // so the volume stays where it was.
    void center_geometry(bool update_source_offset);

    // The volume's "extruder" when set and not 0, else the object's, else 1.
    int extruder_id() const;
    // The extruders the colour painting uses (ascending), then the volume's own
    // extruder; empty for volumes that are neither parts nor modifiers.
    std::vector<int> color_painting_extruders() const;
    // The painted states alone (1 and up, ascending), without the volume's own
    // extruder.
    const std::vector<int>& color_painting_states() const;

    // Fresh ids for the volume, its settings and its support, seam and colour
    // painting; the fourth annotation keeps its id.
    void assign_new_ids() override;

private:
    friend class ModelObject;

    ModelVolume(ModelObject* object, std::shared_ptr<const TriangleMesh> mesh,
                ModelVolumeType type);
    // A shared copy of the mesh; its hull is computed at once for more than one facet.
    ModelVolume(ModelObject* object, const TriangleMesh& mesh, ModelVolumeType type);
    // The same for a mesh taken over, its statistics worked out; no hull until one is asked for.
    ModelVolume(ModelObject* object, IndexedMesh&& mesh, ModelVolumeType type);
    // A copy for another object: ids, settings and the first three paintings kept,
    // a fresh fourth annotation, the projection caches empty.
    ModelVolume(ModelObject* object, const ModelVolume& other);
    // An exact copy, ids, paintings, caches and parent included.
    ModelVolume(const ModelVolume& other) = default;
    ModelVolume& operator=(const ModelVolume&) = delete;

    void move_2d_hull_to(const Transform3d& matrix) const;

    ModelObject* m_object;
    std::shared_ptr<const TriangleMesh> m_mesh;
    ModelVolumeType m_type;
    std::string m_material_id;
    std::shared_ptr<const TriangleMesh> m_convex_hull;
    mutable Polygon m_convex_hull_2d;
    mutable Transform3d m_cached_trans_matrix;
    mutable Polygon m_cached_2d_polygon;
    Transformation m_transformation;
    // Extruders of the colour painting, made at the painting's timestamp (0: never).
    mutable std::vector<int> m_mmuseg_extruders;
    mutable uint64_t m_mmuseg_timestamp = 0;
};

// Whether scaling, rotation or mirroring differ (exactly; NaN counts as different).
bool transforms_differ_beyond_offset(const Transform3d& a, const Transform3d& b);

} // namespace Plyvex
