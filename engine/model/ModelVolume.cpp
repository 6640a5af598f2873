/*
 * Builds volumes and keeps each one's mesh, hulls, placement and ids in step. Meshes and 3D hulls
 * are held as shared pointers to const, so a change makes a new mesh and swaps the pointer, and
 * other holders keep the old one. The bed outline is derived in two stages: update_convex_hull
 * makes the 3D hull, then update_convex_hull_2d projects it, and without a 3D hull the projection
 * does nothing. The outline is cached without its translation, so that a pure move needs only a
 * shift.
 */
#include "engine/model/ModelVolume.hpp"

#include "engine/geometry/ConvexHull.hpp"
#include "engine/model/Model.hpp"
#include "engine/utils/Exception.hpp"

#include <cmath>
#include <limits>
#include <memory>
#include <utility>

namespace Plyvex {

namespace {

// NaN compares unequal to everything, itself included, so an unset matrix cannot pass for one that
// was really asked for.
Transform3d unset_matrix() {
    Transform3d m;
    m.matrix().setConstant(std::numeric_limits<double>::quiet_NaN());
    return m;
}

// Millimetres to scaled units, truncated toward zero (held to the 32-bit range
// so a stray coordinate cannot overflow the conversion).
int32_t scaled_truncated(double mm) {
    // One millimetre is 1,000,000 units, so the 32-bit range ends near 2147 mm; 3000 mm is held at
    // 2147483647.
    const double scaled = std::trunc(mm / 1e-6);
    // Negated so that NaN, which fails every comparison, also ends here and never reaches the
    // integer cast.
    if (!(scaled > double(std::numeric_limits<int32_t>::min())))
        return std::numeric_limits<int32_t>::min();
    return scaled < double(std::numeric_limits<int32_t>::max())
               ? int32_t(scaled)
               : std::numeric_limits<int32_t>::max();
}

bool differ(const Vec3d& a, const Vec3d& b) {
    return !(a.array() == b.array()).all();
}

} // namespace

ModelVolume::ModelVolume(ModelObject* object, std::shared_ptr<const TriangleMesh> mesh,
                         ModelVolumeType type)
    : m_object(object), m_mesh(std::move(mesh)), m_type(type),
      m_cached_trans_matrix(unset_matrix()) {
    // The member is tested because the parameter has already been moved from.
    if (!m_mesh)
        throw InvalidArgument("A model volume needs a mesh");
}

ModelVolume::ModelVolume(ModelObject* object, const TriangleMesh& mesh, ModelVolumeType type)
    : ModelVolume(object, std::make_shared<const TriangleMesh>(mesh), type) {
    // The count is read from the caller's statistics and not worked out again, so they must be
    // current.
    if (mesh.stats.number_of_facets > 1)
        update_convex_hull();
}

ModelVolume::ModelVolume(ModelObject* object, IndexedMesh&& mesh, ModelVolumeType type)
    : m_object(object), m_type(type), m_cached_trans_matrix(unset_matrix()) {
    // Stays mutable until its statistics are done; the volume then holds it as const.
    auto owned = std::make_shared<TriangleMesh>();
    owned->its = std::move(mesh);
    owned->compute_stats();
    // The hull is left to its first reader: a slice of one object reads none, and on a large
    // model it is a serial pass of milliseconds (elephant100: 11 ms), before anything else can
    // run.
    m_mesh = std::move(owned);
}

ModelVolume::ModelVolume(ModelObject* object, const ModelVolume& other)
    : ObjectBase(other), name(other.name), source(other.source), cut_info(other.cut_info),
      config(other.config), supported_facets(other.supported_facets),
      seam_facets(other.seam_facets), mmu_segmentation_facets(other.mmu_segmentation_facets),
      text_configuration(other.text_configuration), emboss_shape(other.emboss_shape),
      m_object(object), m_mesh(other.m_mesh), m_type(other.m_type),
      m_convex_hull(other.m_convex_hull), m_cached_trans_matrix(unset_matrix()),
      m_transformation(other.m_transformation) {
    // Goes through the setter, once m_object is set, so that the target object's model also gets
    // an entry for the id.
    set_material_id(other.m_material_id);
}

// Everything derived from the old mesh is dropped, while the placement and the paintings stay. A
// null mesh throws before anything changes.
void ModelVolume::set_mesh(std::shared_ptr<const TriangleMesh> mesh) {
    if (!mesh)
        throw InvalidArgument("A model volume needs a mesh");
    m_mesh = std::move(mesh);
    m_convex_hull.reset();
    m_convex_hull_2d.points.clear();
    m_cached_2d_polygon.points.clear();
    m_cached_trans_matrix = unset_matrix();
}

void ModelVolume::set_type(ModelVolumeType type) {
    // INVALID is refused here, and the throw comes before the assignment, so the old type
    // survives.
    m_type = checked_model_volume_type(int32_t(type), false);
}

void ModelVolume::set_material_id(const std::string& material_id) {
    m_material_id = material_id;
    Model* model = m_object != nullptr ? m_object->get_model() : nullptr;
    if (!material_id.empty() && model != nullptr)
        model->add_material(material_id);
}

ModelMaterial* ModelVolume::material() const {
    const Model* model = m_object != nullptr ? m_object->get_model() : nullptr;
    return model != nullptr ? model->get_material(m_material_id) : nullptr;
}

void ModelVolume::update_convex_hull() {
    m_convex_hull = std::make_shared<const TriangleMesh>(m_mesh->hull_mesh());
}

// Starts again from the untranslated outline each time, so repeated moves do not add up. Offsets
// of 10 and 5 mm shift it by 10,000,000 and 5,000,000 units.
void ModelVolume::move_2d_hull_to(const Transform3d& matrix) const {
    m_convex_hull_2d = m_cached_2d_polygon;
    m_convex_hull_2d.shift_by(
        Point(scaled_truncated(matrix(0, 3)), scaled_truncated(matrix(1, 3))));
}

void ModelVolume::update_convex_hull_2d(const Transform3d& matrix) const {
    // The earlier projection, if there is one, stays in place.
    if (!m_convex_hull || m_convex_hull->its.vertices.empty())
        return;
    const Transformation t(matrix);
    // The linear part rebuilt from its decomposition, without translation.
    const Transform3d r = transformation_compose_init(
        Vec3d::Zero(), t.get_rotation(), t.get_scaling_factor(), transformation_mirror_signs(t));
    Points points;
    points.reserve(m_convex_hull->its.vertices.size());
    // Hull vertices are enough, since the outline of a projected mesh equals that of its projected
    // hull. Dropping z projects onto the bed.
    for (const Vec3f& v : m_convex_hull->its.vertices) {
        const Vec3d p = r * v.cast<double>();
        points.emplace_back(scaled_truncated(p.x()), scaled_truncated(p.y()));
    }
    m_cached_2d_polygon = convex_hull_of_points(std::move(points));
    move_2d_hull_to(matrix);
}

// Offsets are left out: two matrices that differ only in x offset, 10 against 20, give false. The
// comparison has no tolerance, so the smallest change in rotation counts.
bool transforms_differ_beyond_offset(const Transform3d& a, const Transform3d& b) {
    const Transformation ta(a);
    const Transformation tb(b);
    return differ(ta.get_scaling_factor(), tb.get_scaling_factor()) ||
           differ(ta.get_rotation(), tb.get_rotation()) ||
           differ(transformation_mirror_signs(ta), transformation_mirror_signs(tb));
}

void ModelVolume::center_geometry(bool update_source_offset) {
    const Vec3d centre = m_mesh->bounds().midpoint();
    // A mesh that is already centred is kept, which saves copying it.
    if (!(centre.array() == 0.).all()) {
        const Vec3f shift = -centre.cast<float>();
        // The current mesh may be shared with other volumes, so a copy is moved instead.
        auto mesh = std::make_shared<TriangleMesh>(*m_mesh);
        mesh->translate(shift);
        mesh->init_shift = centre;
        m_mesh = std::move(mesh);
        if (m_convex_hull) {
            auto hull = std::make_shared<TriangleMesh>(*m_convex_hull);
            hull->translate(shift);
            m_convex_hull = std::move(hull);
        }
        m_transformation.set_offset(m_transformation.get_offset() + centre);
    }
    if (update_source_offset)
        source.mesh_offset = centre;
}

// A 0 on the volume means "inherit": volume 0 with object 3 gives 3. The object's own value is
// returned unchanged.
int ModelVolume::extruder_id() const {
    if (const ConfigOption* own = config.config.get_option("extruder"); own && own->getInt() != 0)
        return own->getInt();
    if (m_object != nullptr)
        if (const ConfigOption* inherited = m_object->config.config.get_option("extruder"))
            return inherited->getInt();
    return 1;
}

void ModelVolume::assign_new_ids() {
    ObjectBase::assign_new_ids();
    config.assign_new_ids();
    supported_facets.assign_new_ids();
    seam_facets.assign_new_ids();
    mmu_segmentation_facets.assign_new_ids();
}

} // namespace Plyvex
