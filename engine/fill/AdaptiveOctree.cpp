/*
 * Builds a cube tree that is fine near given triangles and coarse elsewhere, and works out the
 * line spacing that sets its smallest cube. Each triangle is pushed down from the root, and a
 * child cube is created only where the triangle overlaps that child's box, with depth counting
 * down to 0 at the smallest level. All insertion happens in the octree frame, where cubes are
 * axis-aligned; one final pass turns the centres into the world frame. Cubes live in the tree's
 * pool and are released together with it.
 */
#include "engine/fill/AdaptiveOctree.hpp"

#include "engine/print/Layer.hpp"
#include "engine/print/ObjectPassInputs.hpp"
#include "engine/print/Print.hpp"
#include "engine/print/PrintObject.hpp"
#include "engine/print/PrintRegion.hpp"
#include "engine/slicing/Flow.hpp"

#include <algorithm>
#include <cmath>
#include <new>

namespace Plyvex::FillAdaptive {
namespace {

// Direction of child i on each axis.
Vec3d child_direction(int i) {
    // Child 5 has bits 0 and 2 set and so lies towards (1, -1, 1).
    return Vec3d((i & 1) ? 1. : -1., (i & 2) ? 1. : -1., (i & 4) ? 1. : -1.);
}

// Turns about the coordinate origin, not the cube's parent, so the tree's own origin must get the
// same rotation. Each call rotates again, hence one call per tree.
void rotate_centres(OctreeCube* cube, const Eigen::Matrix3d& rotation) {
    cube->center = rotation * cube->center;
    for (OctreeCube* child : cube->children)
        if (child != nullptr)
            rotate_centres(child, rotation);
}

} // namespace

AdaptiveOctree::AdaptiveOctree(const Vec3d& origin, std::vector<CubeLevel> levels)
    : root(nullptr), origin(origin), levels(std::move(levels)) {
    // The pool is declared before the other members and is therefore ready when the root is
    // allocated here.
    root = new_cube(origin);
}

OctreeCube* AdaptiveOctree::new_cube(const Vec3d& center) {
    void* memory = cube_pool.malloc();
    if (memory == nullptr)
        throw std::bad_alloc();
    // Purging the pool runs no cube destructors, so OctreeCube must not gain a member that owns
    // memory.
    return new (memory) OctreeCube(center);
}

void AdaptiveOctree::insert_triangle(const Vec3d& a, const Vec3d& b, const Vec3d& c,
                                     OctreeCube* cube, const BoundingBox3Base<Vec3d>& box,
                                     int depth) {
    // A child's centre lies half a child edge from its parent's on each axis. With edges 2, 4, 8
    // and depth 2, the root edge is 8, the child edge 4 and the offset 2.
    const double half_child_edge = 0.5 * levels[size_t(depth - 1)].edge;
    for (int i = 0; i < 8; ++i) {
        const Vec3d direction = child_direction(i);
        // Neighbouring child boxes overlap by 0.0002 so that a triangle on a
        // dividing plane refines both sides.
        BoundingBox3Base<Vec3d> child_box;
        // Only the faces on the dividing planes move; the outer ones are inherited, so the
        // enlargement does not add up with depth. Splitting -4 to 4 at 0 gives -4 to 0.0001 and
        // -0.0001 to 4.
        for (int k = 0; k < 3; ++k) {
            if (direction[k] < 0.) {
                child_box.min[k] = box.min[k];
                child_box.max[k] = cube->center[k] + 0.0001;
            } else {
                child_box.min[k] = cube->center[k] - 0.0001;
                child_box.max[k] = box.max[k];
            }
        }
        child_box.defined = true;
        if (!triangle_box_overlap(a, b, c, child_box))
            continue;
        // An earlier triangle may have made this child already; replacing it would lose the
        // subtree below it.
        if (cube->children[size_t(i)] == nullptr)
            cube->children[size_t(i)] = new_cube(cube->center + direction * half_child_edge);
        // Children at depth 0 are the smallest cubes and are not divided further.
        if (depth - 1 > 0)
            insert_triangle(a, b, c, cube->children[size_t(i)], child_box, depth - 1);
    }
}

void adaptive_octree_delete(AdaptiveOctree* octree) {
    if (octree == nullptr)
        return;
    octree->levels.clear();
    octree->levels.shrink_to_fit();
    // From here on root and every child pointer dangle, so nothing may walk the tree between the
    // purge and the delete.
    octree->cube_pool.purge_memory();
    delete octree;
}

Eigen::Quaterniond octree_rotation() {
    using Eigen::AngleAxisd;
    // The product acts on a vector from right to left: Z turn first, then Y, then X.
    return Eigen::Quaterniond(AngleAxisd(-3.9269908169872414, Vec3d::UnitX())) *
           Eigen::Quaterniond(AngleAxisd(-3.7570655610130737, Vec3d::UnitY())) *
           Eigen::Quaterniond(AngleAxisd(-0.5235987755982988, Vec3d::UnitZ()));
}

Eigen::Quaterniond world_rotation() {
    using Eigen::AngleAxisd;
    // The inverse of octree_rotation: the same angles with opposite signs in reverse order.
    // Changing one function means changing the other.
    return Eigen::Quaterniond(AngleAxisd(0.5235987755982988, Vec3d::UnitZ())) *
           Eigen::Quaterniond(AngleAxisd(3.7570655610130737, Vec3d::UnitY())) *
           Eigen::Quaterniond(AngleAxisd(3.9269908169872414, Vec3d::UnitX()));
}

std::vector<CubeLevel> make_cube_levels(double max_edge, double line_spacing) {
    const double limit = max_edge + 0.0001;
    std::vector<CubeLevel> levels;
    // line_spacing must be positive, since doubling 0 never passes the limit. With a spacing of 1
    // and max_edge of 10 the edges are 2, 4, 8 and 16. The push comes before the test, so the
    // table has at least one level.
    for (double edge = 2. * line_spacing;; edge *= 2.) {
        levels.push_back({edge, edge * std::sqrt(3.), edge * std::sqrt(2.), edge / std::sqrt(3.),
                          edge / std::sqrt(6.)});
        if (edge > limit)
            break;
    }
    return levels;
}

bool triangle_box_overlap(const Vec3d& a, const Vec3d& b, const Vec3d& c,
                          const BoundingBox3Base<Vec3d>& box) {
    for (int k = 0; k < 3; ++k) {
        const double low = std::min({a[k], b[k], c[k]});
        const double high = std::max({a[k], b[k], c[k]});
        // A triangle lying exactly in a face of the box counts as apart, which is why
        // insert_triangle widens the boxes at the dividing planes.
        if (box.max[k] <= low || high <= box.min[k])
            return false;
    }
    const Vec3d centre = box.midpoint();
    const Vec3d half = box.extent() * 0.5;
    const Vec3d normal = (b - a).cross(c - a);
    // Both sides carry the length of the normal, so it need not be normalised. A triangle whose
    // normal is exactly zero gives 0 >= 0 and never overlaps.
    if (std::abs(normal.dot(centre - a)) >= normal.cwiseAbs().dot(half))
        return false;
    const Vec3d p[3] = {a - centre, b - centre, c - centre};
    const Vec3d edges[3] = {b - a, c - b, a - c};
    for (const Vec3d& edge : edges)
        for (int k = 0; k < 3; ++k) {
            const Vec3d axis = edge.cross(Vec3d::Unit(k));
            const double d0 = axis.dot(p[0]);
            const double d1 = axis.dot(p[1]);
            const double d2 = axis.dot(p[2]);
            const double reach = axis.cwiseAbs().dot(half);
            // The comparison is strict because an edge parallel to a box axis gives a zero axis:
            // all projections and the reach are 0, and that must not count as a separation.
            if (std::min({d0, d1, d2}) > reach || std::max({d0, d1, d2}) < -reach)
                return false;
        }
    return true;
}

AdaptiveOctreePtr build_adaptive_octree(const IndexedMesh& mesh,
                                        const std::vector<Vec3d>& extra_triangles,
                                        double line_spacing, bool upward_only) {
    const BoundingBox3Base<Vec3f> bounds(mesh.vertices);
    const Vec3d origin = bounds.midpoint().cast<double>();
    const double max_edge = double(bounds.extent().maxCoeff());
    AdaptiveOctreePtr octree(new AdaptiveOctree(origin, make_cube_levels(max_edge, line_spacing)));
    // With a single level the root is already the smallest cube, so there is nothing to refine.
    if (octree->levels.size() > 1) {
        // The last edge exceeds the mesh's largest extent, so a box of that size around the
        // midpoint encloses the whole mesh.
        const double half = 0.5 * octree->levels.back().edge;
        const BoundingBox3Base<Vec3d> root_box(origin - Vec3d::Constant(half),
                                               origin + Vec3d::Constant(half));
        const int max_depth = int(octree->levels.size()) - 1;
        const Vec3d up = octree_rotation() * Vec3d::UnitZ();
        for (size_t f = 0; f < mesh.indices.size(); ++f) {
            const Vec3d a = mesh.corner(f, 0).cast<double>();
            const Vec3d b = mesh.corner(f, 1).cast<double>();
            const Vec3d c = mesh.corner(f, 2).cast<double>();
            if (upward_only) {
                const Vec3d n = (b - a).cross(c - b);
                // Keeps facets whose normal is within about 45 degrees of world up, as 0.707 is
                // roughly cos 45. Facets of zero area fail the strict test and are skipped.
                if (!(n.dot(up) > 0.707 * n.norm()))
                    continue;
            }
            octree->insert_triangle(a, b, c, octree->root, root_box, max_depth);
        }
        // Not filtered by direction, even with upward_only. One or two leftover points at the end
        // are ignored.
        for (size_t i = 0; i + 2 < extra_triangles.size(); i += 3)
            octree->insert_triangle(extra_triangles[i], extra_triangles[i + 1],
                                    extra_triangles[i + 2], octree->root, root_box, max_depth);
    }
    // This must follow the last insertion, because child boxes are derived from centres in the
    // octree frame.
    const Eigen::Matrix3d to_world = world_rotation().toRotationMatrix();
    rotate_centres(octree->root, to_world);
    octree->origin = to_world * octree->origin;
    return octree;
}

std::pair<double, double> octree_line_spacings(const PrintObject& object) {
    enum class Use : uint8_t { No, Maybe, Yes };
    struct Record {
        Use adaptive;
        Use support;
        double density;
        double width;
    };
    const std::vector<double>& nozzles = owning_print_of(object).config().nozzle_diameter.values;
    const double max_nozzle =
        nozzles.empty() ? 0. : *std::max_element(nozzles.begin(), nozzles.end());
    const double default_width =
        double(Flow::default_extrusion_width(LineRole::SparseInfill, float(max_nozzle)));

    std::vector<Record> records;
    bool any = false;
    for (size_t r = 0; r < printing_region_count(object); ++r) {
        const PrintRegionConfig& config = printing_region(object, r).config();
        Record record;
        record.density = config.sparse_infill_density.value;
        const InfillPattern pattern = config.sparse_infill_pattern.value;
        // Maybe means the settings ask for this infill; it turns to Yes only when some layer
        // really has fill surfaces for the region.
        record.adaptive = record.density > 0 && pattern == ipAdaptiveCubic ? Use::Maybe : Use::No;
        record.support =
            record.adaptive == Use::No && record.density > 0 && pattern == ipSupportCubic
                ? Use::Maybe
                : Use::No;
        // A percentage of the largest nozzle, not of the default width.
        record.width = config.sparse_infill_line_width.percent
                           ? config.sparse_infill_line_width.value * max_nozzle / 100.
                           : config.sparse_infill_line_width.value;
        // A width of 0, absolute or as a percentage, selects the default width.
        if (record.width == 0.)
            record.width = default_width;
        any = any || record.adaptive == Use::Maybe || record.support == Use::Maybe;
        records.push_back(record);
    }
    if (!any)
        return {0., 0.};

    // Entry j of a layer's regions is taken to belong to record j, so both must use the same
    // region order.
    for (const Layer* layer : object.layers())
        for (size_t j = 0; j < layer->layer_regions.size() && j < records.size(); ++j) {
            if (layer->layer_regions[j]->fill_surfaces.surfaces.empty())
                continue;
            Record& record = records[j];
            if (record.adaptive == Use::Maybe)
                record.adaptive = Use::Yes;
            if (record.support == Use::Maybe)
                record.support = Use::Yes;
        }

    double adaptive_density = 0., adaptive_width = 0., support_density = 0., support_width = 0.;
    int adaptive_count = 0, support_count = 0;
    // Each region counts once in the averages, however many layers or surfaces it has.
    for (const Record& record : records) {
        if (record.adaptive == Use::Yes) {
            adaptive_density += record.density;
            adaptive_width += record.width;
            ++adaptive_count;
        } else if (record.support == Use::Yes) {
            support_density += record.density;
            support_width += record.width;
            ++support_count;
        }
    }
    auto spacing = [](double density_sum, double width_sum, int count) {
        if (count == 0)
            return 0.;
        const double n = double(count);
        // Regions of 10 and 20 percent with widths 0.4 and 0.5 average to 15 percent and 0.45,
        // giving 0.45 / (0.15 / 3), about 9 mm. The density cannot be 0 here, since such regions
        // were never counted.
        return (width_sum / n) / ((density_sum / n) / 100. * double(1.f / 3.f));
    };
    return {spacing(adaptive_density, adaptive_width, adaptive_count),
            spacing(support_density, support_width, support_count)};
}

} // namespace Plyvex::FillAdaptive
