/*
 * Works out which settings each volume of an object slices with, per z range, and shares one
 * region among equal settings. Building first brings the volume boxes up to date, then turns
 * volumes into entries in model order, and adds the painted variants last. Entries hold raw
 * pointers to regions and to boxes in their range's extents, so neither may be replaced while
 * entries exist. Verifying replays the same derivation over the existing entries and updates
 * regions in place where it can. Before a rebuild over unchanged ranges, the list of current
 * volume ids is trimmed so that just the changed volumes are measured again.
 */
#include "engine/print/ObjectRegionSet.hpp"

#include "engine/model/ModelVolume.hpp"
#include "engine/print/RegionConfigIdentity.hpp"
#include "engine/print/VolumeRegionConfig.hpp"

#include <Eigen/LU>

#include <tbb/blocked_range.h>
#include <tbb/parallel_reduce.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <tuple>

namespace Plyvex {

namespace {

// Slack in mm with two uses: pieces no thicker than this are dropped when ranges are cut, and a
// range is stretched by it at both ends when volumes are clipped to it.
constexpr double range_epsilon = 1e-4;
constexpr float z_widening = 1e-4f;

bool is_solid_or_modifier(const ModelVolume& volume) {
    const ModelVolumeType type = volume.type();
    return type == ModelVolumeType::MODEL_PART || type == ModelVolumeType::NEGATIVE_VOLUME ||
           type == ModelVolumeType::PARAMETER_MODIFIER;
}

bool is_part_or_modifier(const ModelVolume& volume) {
    return volume.is_model_part() || volume.type() == ModelVolumeType::PARAMETER_MODIFIER;
}

// Works on a copy because the model order must survive: it decides which entries a modifier can
// see. The id order is what makes extents and id lists searchable by bisection.
ModelVolumePtrs sorted_by_id(const ModelVolumePtrs& volumes) {
    ModelVolumePtrs out = volumes;
    std::sort(out.begin(), out.end(),
              [](const ModelVolume* a, const ModelVolume* b) { return a->id() < b->id(); });
    return out;
}

// The volume's mesh mapped into the set's frame, in single precision: the
// object transform without its XY translation, then the volume's own. The
// volume keeps its place beside the object's other volumes, which the
// overlap tests between them depend on.
struct VertexMap {
    Eigen::Matrix3f linear;
    Vec3f translation;

    VertexMap(const Transform3d& object, const ModelVolume& volume) {
        Transform3d placed = object;
        // Dropping the XY shift lets boxes stay valid when an instance is moved on the plate,
        // which is why same_up_to_z_rotation ignores that shift. Z is kept, since the boxes are
        // compared with range heights.
        placed.translation().x() = 0;
        placed.translation().y() = 0;
        // The two transforms are multiplied in double and rounded to float once, so rounding
        // errors of the factors do not build up.
        const Eigen::Matrix4f f = (placed * volume.get_matrix()).matrix().cast<float>();
        linear = f.topLeftCorner<3, 3>();
        translation = f.topRightCorner<3, 1>();
    }
    Vec3f operator()(const Vec3f& p) const { return linear * p + translation; }
};

void widen(BoundingBox3f& box, float xy_offset) {
    box.min.x() -= xy_offset;
    box.min.y() -= xy_offset;
    box.min.z() -= z_widening;
    box.max.x() += xy_offset;
    box.max.y() += xy_offset;
    box.max.z() += z_widening;
}

void add_point(BoundingBox3f& box, const Vec3f& p) {
    if (!box.defined) {
        box.min = box.max = p;
        box.defined = true;
    } else {
        box.min = box.min.cwiseMin(p);
        box.max = box.max.cwiseMax(p);
    }
}

// Undefined for a mesh without triangles. The faces are visited in parallel
// (a million of them were a serial stretch of the preparation): the box does
// not depend on the order.
BoundingBox3f volume_box(const IndexedMesh& mesh, const VertexMap& map, float xy_offset) {
    // Chunks of about 16384 triangles grow their own boxes. Joining adds the two corners of the
    // other box, which is enough for the union, and skips an undefined one so that its meaningless
    // corners do not enter. Widening waits until after the join, so the margin is applied once.
    BoundingBox3f box = tbb::parallel_reduce(
        tbb::blocked_range<size_t>(0, mesh.indices.size(), size_t(1) << 14), BoundingBox3f(),
        [&](const tbb::blocked_range<size_t>& range, BoundingBox3f part) {
            for (size_t f = range.begin(); f != range.end(); ++f)
                for (int k = 0; k < 3; ++k)
                    add_point(part, map(mesh.vertices[size_t(mesh.indices[f][k])]));
            return part;
        },
        [](BoundingBox3f a, const BoundingBox3f& b) {
            if (b.defined) {
                add_point(a, b.min);
                add_point(a, b.max);
            }
            return a;
        });
    if (box.defined)
        widen(box, xy_offset);
    return box;
}

struct ZSpan {
    double z0;
    double z1;
};

// The ends must differ in z, or the division fails; add_edge_in_span calls this just for edges
// that cross z. From z 1 to z 3, a cut at 1.5 gives t = 0.25. The result takes z itself instead of
// an interpolated value.
Vec3f point_at_z(const Vec3f& p1, const Vec3f& p2, double z) {
    const double t = (z - double(p1.z())) / (double(p2.z()) - double(p1.z()));
    return Vec3f(float(double(p1.x()) + t * (double(p2.x()) - double(p1.x()))),
                 float(double(p1.y()) + t * (double(p2.y()) - double(p1.y()))), float(z));
}

// The part of the edge inside the span, added to the box.
void add_edge_in_span(BoundingBox3f& box, Vec3f p1, Vec3f p2, const ZSpan& span) {
    // With the lower end first, four cases remain: the edge passes through the span, enters from
    // below, leaves above, or lies inside. An edge that merely touches a limit from outside adds
    // nothing. For an edge from z 0 to 10 and a span of 2 to 4, the points at t = 0.2 and t = 0.4
    // are added.
    if (p1.z() > p2.z())
        std::swap(p1, p2);
    const double lo = p1.z(), hi = p2.z();
    if (hi <= span.z0 || lo >= span.z1)
        return;
    if (lo < span.z0 && hi > span.z1) {
        add_point(box, point_at_z(p1, p2, span.z0));
        add_point(box, point_at_z(p1, p2, span.z1));
    } else if (lo < span.z0) {
        add_point(box, point_at_z(p1, p2, span.z0));
        add_point(box, p2);
    } else if (hi > span.z1) {
        add_point(box, point_at_z(p1, p2, span.z1));
        add_point(box, p1);
    } else {
        add_point(box, p1);
        add_point(box, p2);
    }
}

// One box per span (ascending, each widened by 1e-4 mm), undefined where
// the volume does not reach. Only the spans a triangle's z extent overlaps
// can take anything of it, so each triangle visits just those.
std::vector<BoundingBox3f> volume_boxes_per_span(const IndexedMesh& mesh, const VertexMap& map,
                                                 const std::vector<ZSpan>& spans, float xy_offset) {
    std::vector<BoundingBox3f> boxes(spans.size());
    for (const Vec3i32& face : mesh.indices) {
        const Vec3f p[3] = {map(mesh.vertices[size_t(face[0])]),
                            map(mesh.vertices[size_t(face[1])]),
                            map(mesh.vertices[size_t(face[2])])};
        const double zmin = std::min({p[0].z(), p[1].z(), p[2].z()});
        const double zmax = std::max({p[0].z(), p[1].z(), p[2].z()});
        // The search needs span ends in ascending order. Ignoring the slack, a triangle from z 3
        // to 6 over spans 0-2, 2-5 and 5-9 skips the first and visits the other two. Clipping its
        // three edges is enough, because the corners of the clipped triangle lie on those edges.
        auto it = std::partition_point(spans.begin(), spans.end(),
                                       [zmin](const ZSpan& s) { return s.z1 <= zmin; });
        for (; it != spans.end() && it->z0 < zmax; ++it) {
            BoundingBox3f& box = boxes[size_t(it - spans.begin())];
            add_edge_in_span(box, p[2], p[0], *it);
            add_edge_in_span(box, p[0], p[1], *it);
            add_edge_in_span(box, p[1], p[2], *it);
        }
    }
    for (BoundingBox3f& box : boxes)
        if (box.defined)
            widen(box, xy_offset);
    return boxes;
}

const VolumeExtent* find_extent(const std::vector<VolumeExtent>& extents, uint64_t id) {
    auto it = std::lower_bound(extents.begin(), extents.end(), id,
                               [](const VolumeExtent& e, uint64_t v) { return e.volume_id < v; });
    return it != extents.end() && it->volume_id == id ? &*it : nullptr;
}

bool contains_id(const std::vector<uint64_t>& ids, uint64_t id) {
    return std::binary_search(ids.begin(), ids.end(), id);
}

void update_volume_extents(ObjectRegionSet& set, const ModelVolumePtrs& volumes_by_id,
                           float xy_offset) {
    // This is a reference to the set's own list, read throughout both branches, so the list must
    // not be rewritten before the end of the function.
    const std::vector<uint64_t>& kept = set.extent_volume_ids;
    // A single range reaches from 0 to the largest double, so the whole mesh is boxed without
    // clipping, including anything below z 0. The old extents are moved out first, as the boxes of
    // kept volumes are copied back from them.
    if (set.ranges.size() == 1) {
        RangeRegions& range = set.ranges.front();
        const std::vector<VolumeExtent> old = std::move(range.extents);
        range.extents.clear();
        for (const ModelVolume* volume : volumes_by_id) {
            if (!is_solid_or_modifier(*volume))
                continue;
            // A kept volume without an old extent is skipped as well: it had no triangles, and an
            // unchanged volume still has none.
            if (contains_id(kept, volume->id())) {
                if (const VolumeExtent* extent = find_extent(old, volume->id()))
                    range.extents.push_back(*extent);
                continue;
            }
            const BoundingBox3f box = volume_box(
                volume->mesh().its, VertexMap(set.extents_transform, *volume), xy_offset);
            // A volume without triangles reaches nowhere.
            if (box.defined)
                range.extents.push_back({volume->id(), box});
        }
    } else {
        std::vector<std::vector<VolumeExtent>> old(set.ranges.size());
        std::vector<ZSpan> spans;
        spans.reserve(set.ranges.size());
        // The old extents of all ranges are set aside before any volume is handled, because one
        // volume can contribute to several ranges. Going through the volumes by id then leaves
        // each range's extents ascending without a further sort.
        for (size_t i = 0; i < set.ranges.size(); ++i) {
            RangeRegions& range = set.ranges[i];
            if (!kept.empty())
                old[i] = std::move(range.extents);
            range.extents.clear();
            spans.push_back({range.z_from - range_epsilon, range.z_to + range_epsilon});
        }
        for (const ModelVolume* volume : volumes_by_id) {
            if (!is_solid_or_modifier(*volume))
                continue;
            if (contains_id(kept, volume->id())) {
                for (size_t i = 0; i < set.ranges.size(); ++i)
                    if (const VolumeExtent* extent = find_extent(old[i], volume->id()))
                        set.ranges[i].extents.push_back(*extent);
                continue;
            }
            const std::vector<BoundingBox3f> boxes = volume_boxes_per_span(
                volume->mesh().its, VertexMap(set.extents_transform, *volume), spans, xy_offset);
            for (size_t i = 0; i < boxes.size(); ++i)
                if (boxes[i].defined)
                    set.ranges[i].extents.push_back({volume->id(), boxes[i]});
        }
    }
    // Volumes that got no box are listed too. The next update then knows that they reach nowhere
    // and does not map their meshes again.
    set.extent_volume_ids.clear();
    for (const ModelVolume* volume : volumes_by_id)
        if (is_solid_or_modifier(*volume))
            set.extent_volume_ids.push_back(volume->id());
}

// Boxes that merely touch count as intersecting.
bool boxes_intersect(const BoundingBox3f& a, const BoundingBox3f& b) {
    for (int axis = 0; axis < 3; ++axis)
        if (a.max[axis] < b.min[axis] || b.max[axis] < a.min[axis])
            return false;
    return true;
}

// The regions of a set kept sorted by (hash, settings), so that equal
// settings give one region.
class RegionFinder {
public:
    explicit RegionFinder(ObjectRegionSet& set) : m_set(set) {}

    // The bisection orders by hash and then by settings, so different settings with one hash can
    // coexist. A new region's id is the list size before it is appended, which makes it the
    // region's index. The plain pointers kept here survive growth of that list, as the regions are
    // allocated separately. The finder starts out knowing nothing, so the set must have no regions
    // at that point.
    PrintRegion* find_or_add(const PrintRegionConfig& config) {
        const uint64_t hash = region_config_hash(config);
        auto it = std::lower_bound(
            m_sorted.begin(), m_sorted.end(), hash, [&config](const PrintRegion* r, uint64_t h) {
                return r->config_hash() < h ||
                       (r->config_hash() == h && region_config_less(r->config(), config));
            });
        if (it != m_sorted.end() && (*it)->config_hash() == hash &&
            region_config_equal((*it)->config(), config))
            return *it;
        auto region = std::make_unique<PrintRegion>(config, hash);
        region->set_object_region_id(int32_t(m_set.regions.size()));
        PrintRegion* out = region.get();
        m_set.regions.push_back(std::move(region));
        m_sorted.insert(it, out);
        return out;
    }

private:
    ObjectRegionSet& m_set;
    std::vector<PrintRegion*> m_sorted;
};

// Adds one entry for each earlier part or modifier entry that the volume overlaps and whose
// settings it changes. The box has to be the one stored in the range's extents, since its address
// is kept in the entries.
void add_modifier_entries(RangeRegions& range, const ModelVolume& volume, const BoundingBox3f& box,
                          size_t extruder_count, RegionFinder& regions) {
    const size_t n = range.volume_regions.size();
    bool added = false;
    int32_t candidate = -1;
    // Walks down from the count taken before anything was added, so the modifier does not modify
    // its own entries. With a part at 0 and an earlier modifier at 1, both overlapped and changed,
    // the new entries get parent 1 and then parent 0. verify_object_region_set relies on this
    // descending order.
    for (size_t j = n; j-- > 0;) {
        // A copy, because the push_back below may move the entries.
        const VolumeRegionEntry parent = range.volume_regions[j];
        if (!is_part_or_modifier(*parent.volume) ||
            !boxes_intersect(modifier_extent(range, j), box))
            continue;
        const PrintRegionConfig config =
            region_config_for_volume(parent.region->config(), nullptr, volume, extruder_count);
        if (!region_config_equal(config, parent.region->config())) {
            range.volume_regions.push_back(
                {&volume, int32_t(j), regions.find_or_add(config), &box});
            added = true;
        } else if (candidate == -1 && parent.volume->is_model_part()) {
            candidate = int32_t(j);
        }
    }
    // A modifier that changes nothing is still recorded, on the highest-indexed part it overlaps
    // and in that part's region. Verification walks entries, so without this one a later change to
    // the modifier's settings would go unnoticed.
    if (!added && candidate >= 0)
        range.volume_regions.push_back(
            {&volume, candidate, range.volume_regions[size_t(candidate)].region, &box});
}

void add_painted_entries(RangeRegions& range, const std::vector<uint32_t>& painting_extruders,
                         RegionFinder& regions) {
    // The painted settings are the entry's own with all three filaments replaced. If the entry
    // already prints with that extruder throughout, the finder returns its existing region.
    for (uint32_t extruder : painting_extruders)
        for (size_t i = 0; i < range.volume_regions.size(); ++i) {
            const VolumeRegionEntry& entry = range.volume_regions[i];
            if (!is_part_or_modifier(*entry.volume))
                continue;
            PrintRegionConfig config = entry.region->config();
            config.wall_filament.value = int32_t(extruder);
            config.sparse_infill_filament.value = int32_t(extruder);
            config.solid_infill_filament.value = int32_t(extruder);
            range.painted_regions.push_back({extruder, int32_t(i), regions.find_or_add(config)});
        }
    // Parents in regions 0 and 1 painted with extruders 2 and 3 end up as (0,2), (0,3), (1,2),
    // (1,3). Entries that tie on both keep the order in which they were added.
    std::stable_sort(range.painted_regions.begin(), range.painted_regions.end(),
                     [&range](const PaintedRegionEntry& a, const PaintedRegionEntry& b) {
                         const int32_t ra =
                             range.volume_regions[size_t(a.parent)].region->object_region_id();
                         const int32_t rb =
                             range.volume_regions[size_t(b.parent)].region->object_region_id();
                         return ra != rb ? ra < rb : a.extruder_id < b.extruder_id;
                     });
}

// Brings the region to the wanted settings unless an earlier entry already
// uses it; false when it cannot.
bool fit_region(PrintRegion& region, const PrintRegionConfig& wanted,
                const RegionChangeCallback& region_changed) {
    if (!region_config_equal(wanted, region.config())) {
        // During verification the reference count is the number of entries already confirmed in
        // the region. At 0 its settings may still change; above that, a change would alter an
        // entry that was found fitting, so the set has to be rebuilt.
        if (region.ref_cnt() != 0)
            return false;
        const std::vector<std::string> keys = region.config().differing_keys(wanted);
        // The callback runs before the update because it is handed the region's config as the old
        // settings.
        region_changed(region.config(), wanted, keys);
        region.update_config(wanted, keys);
    }
    region.set_ref_cnt(region.ref_cnt() + 1);
    return true;
}

} // namespace

ObjectRegionSet::ObjectRegionSet() {
    extents_transform.matrix().setZero();
    extents_transform.matrix()(3, 3) = 1.;
}

void ObjectRegionSet::clear_regions() {
    regions.clear();
    for (RangeRegions& range : ranges) {
        range.volume_regions.clear();
        range.painted_regions.clear();
    }
}

void ObjectRegionSet::clear() {
    regions.clear();
    ranges.clear();
    extent_volume_ids.clear();
}

// Cuts the ranges, expected in ascending order, into adjoining pieces; `last` is the height
// covered so far. Ranges 1-3 and 2-5 give a gap 0-1, then 1-3, 3-5 and a tail from 5. The pieces
// point to the settings inside the input, which must outlive them.
LayerRanges build_layer_ranges(const LayerConfigRanges& ranges) {
    constexpr double infinity = std::numeric_limits<double>::max();
    LayerRanges out;
    double last = 0;
    for (const auto& [key, settings] : ranges) {
        if (key.second <= last)
            continue;
        const double start = std::max(key.first, 0.);
        if (start > last + range_epsilon) {
            out.push_back({last, start, nullptr});
            last = start;
        }
        if (key.second > last + range_epsilon) {
            out.push_back({last, key.second, &settings.config});
            last = key.second;
        }
    }
    // The last piece can be a gap when the range after it was too thin to keep: a lone range from
    // 5 to 5.00005 leaves just the gap 0-5, which is then stretched to the top.
    if (out.empty())
        out.push_back({0, infinity, nullptr});
    else if (!out.back().config)
        out.back().z_to = infinity;
    else
        out.push_back({out.back().z_to, infinity, nullptr});
    return out;
}

const BoundingBox3f* find_volume_extent(const RangeRegions& range, const ModelVolume& volume) {
    const VolumeExtent* extent = find_extent(range.extents, volume.id());
    return extent ? &extent->box : nullptr;
}

// Climbs from a modifier through its parents to a part; parents come earlier in the list, so the
// climb ends. The lookups are dereferenced unchecked because an entry is created just where its
// volume has an extent in that range.
BoundingBox3f modifier_extent(const RangeRegions& range, size_t entry_index) {
    const VolumeRegionEntry* entry = &range.volume_regions[entry_index];
    BoundingBox3f box = *find_volume_extent(range, *entry->volume);
    while (!entry->volume->is_model_part() && entry->parent >= 0) {
        entry = &range.volume_regions[size_t(entry->parent)];
        box.include(*find_volume_extent(range, *entry->volume));
    }
    return box;
}

ObjectRegionSet& build_object_region_set(ObjectRegionSet& set, const ModelVolumePtrs& volumes,
                                         const LayerRanges& layer_ranges,
                                         const PrintRegionConfig& default_region_config,
                                         const Transform3d& transform, size_t extruder_count,
                                         float xy_offset,
                                         const std::vector<uint32_t>& painting_extruders) {
    set.clear_regions();
    // Existing ranges keep their heights, boxes and transform, and take over just the settings
    // pointers, matched by index. Volumes mapped now therefore use the same frame as the boxes
    // that were kept, even if `transform` differs by a rotation about Z.
    if (!set.ranges.empty()) {
        for (size_t i = 0; i < layer_ranges.size() && i < set.ranges.size(); ++i)
            set.ranges[i].config = layer_ranges[i].config;
    } else {
        set.extents_transform = transform;
        for (const LayerRange& range : layer_ranges)
            set.ranges.push_back({range.z_from, range.z_to, range.config, {}, {}, {}});
    }

    // With at least two extruders and a painted volume, the boxes are not widened in XY; an offset
    // that is zero or negative does not shrink them either.
    const bool painted_by_several =
        extruder_count >= 2 &&
        std::any_of(volumes.begin(), volumes.end(),
                    [](const ModelVolume* v) { return !v->mmu_segmentation_facets.empty(); });
    const float box_offset = painted_by_several || !(xy_offset > 0) ? 0.f : xy_offset;
    // All extents must be complete before the first entry is made, as entries store pointers into
    // these vectors and later growth would leave them dangling.
    update_volume_extents(set, sorted_by_id(volumes), box_offset);

    RegionFinder regions(set);
    // Model order matters: a modifier affects just what comes before it, and a later modifier
    // builds on the settings an earlier one produced.
    for (const ModelVolume* volume : volumes) {
        if (!is_solid_or_modifier(*volume))
            continue;
        for (RangeRegions& range : set.ranges) {
            const BoundingBox3f* box = find_volume_extent(range, *volume);
            if (!box)
                continue;
            switch (volume->type()) {
            case ModelVolumeType::MODEL_PART:
                range.volume_regions.push_back(
                    {volume, -1,
                     regions.find_or_add(region_config_for_volume(
                         default_region_config, range.config, *volume, extruder_count)),
                     box});
                break;
            case ModelVolumeType::NEGATIVE_VOLUME:
                range.volume_regions.push_back({volume, -1, nullptr, box});
                break;
            default:
                add_modifier_entries(range, *volume, *box, extruder_count, regions);
                break;
            }
        }
    }
    // Painting comes last because its entries refer to volume entries by index and copy their
    // final settings.
    for (RangeRegions& range : set.ranges)
        add_painted_entries(range, painting_extruders, regions);
    return set;
}

void keep_unchanged_volume_extents(ObjectRegionSet& set, const ModelVolumePtrs& old_volumes,
                                   const ModelVolumePtrs& new_volumes) {
    set.clear_regions();
    const ModelVolumePtrs old_sorted = sorted_by_id(old_volumes);
    const ModelVolumePtrs new_sorted = sorted_by_id(new_volumes);
    std::vector<uint64_t>& ids = set.extent_volume_ids;
    // Both volume lists and the id list ascend, so one pass with three cursors is enough. Ids are
    // compacted in place, the write position staying at or behind the read position. With ids 3,
    // 5, 8 and volume 5 moved, 3 stays, 5 is passed over and 8 moves to the second place.
    auto old_it = old_sorted.begin();
    size_t cursor = 0, kept = 0;
    for (const ModelVolume* volume : new_sorted) {
        if (!is_solid_or_modifier(*volume))
            continue;
        while (old_it != old_sorted.end() && (*old_it)->id() < volume->id())
            ++old_it;
        if (old_it == old_sorted.end() || (*old_it)->id() != volume->id() ||
            !(*old_it)->get_matrix().isApprox(volume->get_matrix(), 1e-12))
            continue;
        while (cursor < ids.size() && ids[cursor] < volume->id())
            ++cursor;
        if (cursor < ids.size() && ids[cursor] == volume->id())
            ids[kept++] = ids[cursor++];
    }
    ids.resize(kept);
}

bool same_up_to_z_rotation(const Transform3d& a, const Transform3d& b) {
    constexpr double eps = 1e-4;
    if (std::abs(a.translation().z() - b.translation().z()) > eps)
        return false;
    // The transform that leads from one orientation to the other: rotations by 75 and 30 degrees
    // about Z leave one of 45. Its third row and column must match the identity, so that heights
    // are unchanged.
    const Matrix3d m = b.linear().inverse() * a.linear();
    if (std::abs(m(0, 2)) > eps || std::abs(m(1, 2)) > eps || std::abs(m(2, 2) - 1.) > eps)
        return false;
    if (std::abs(m(2, 0)) > eps || std::abs(m(2, 1)) > eps)
        return false;
    const Vec3d x = m.col(0), y = m.col(1);
    const double xx = x.squaredNorm(), yy = y.squaredNorm();
    if (std::abs(xx - 1.) > 1e-8 || std::abs(yy - 1.) > 1e-8)
        return false;
    const double xy = x.dot(y);
    // The squared cosine between the X and Y axes must stay below 1e-4, which allows about 0.6
    // degrees from a right angle; the sign of the turn is not tested, so mirroring passes. If `b`
    // has the all-zero linear part of a new set, its inverse yields NaN, which slips through the
    // "greater than" tests above and is rejected by this comparison.
    return xy * xy < eps * xx * yy;
}

bool verify_object_region_set(const ModelVolumePtrs& volumes,
                              const PrintRegionConfig& default_region_config, size_t extruder_count,
                              ObjectRegionSet& set, const RegionChangeCallback& region_changed) {
    const ModelVolumePtrs by_id = sorted_by_id(volumes);
    // The counts restart at zero and then tell fit_region which regions have been confirmed in
    // this walk.
    for (const auto& region : set.regions)
        region->set_ref_cnt(0);

    // Entries of one volume over parents of one region, in one region, want the same
    // settings: (parent region, volume, region) found fitting, until a region is updated.
    using Fitted = std::tuple<const PrintRegion*, const ModelVolume*, const PrintRegion*>;
    std::vector<Fitted> fitted;
    bool updated = false;
    const RegionChangeCallback on_update = [&](const PrintRegionConfig& old_config,
                                               const PrintRegionConfig& new_config,
                                               const std::vector<std::string>& keys) {
        updated = true;
        region_changed(old_config, new_config, keys);
    };
    for (const RangeRegions& range : set.ranges) {
        // Part entries have no parent region in their key, yet their settings also depend on the
        // range's own, so a fit found in one range proves nothing for the next.
        fitted.clear();
        // Parents precede their modifiers, so a parent's region already holds its new settings
        // when those of the modifier are derived from it.
        for (size_t n = 0; n < range.volume_regions.size(); ++n) {
            const VolumeRegionEntry& entry = range.volume_regions[n];
            if (!is_part_or_modifier(*entry.volume))
                continue;
            auto found =
                std::lower_bound(by_id.begin(), by_id.end(), entry.volume->id(),
                                 [](const ModelVolume* v, uint64_t id) { return v->id() < id; });
            if (found == by_id.end() || (*found)->id() != entry.volume->id())
                return false;
            const ModelVolume& volume = **found;
            // A modifier's overlaps are all checked at its first entry; its later entries
            // (one per further part it changes) would meet those overlaps again as new
            // ones and have the set generated anew, and every step reset, on each apply.
            const bool first_entry_of_volume =
                n == 0 || range.volume_regions[n - 1].volume != entry.volume;
            if (volume.type() == ModelVolumeType::PARAMETER_MODIFIER && first_entry_of_volume) {
                const BoundingBox3f* box = find_volume_extent(range, volume);
                // Many entries share a region: whether the modifier changes a region's
                // settings is worked out once per region (nothing changes them during the
                // walk).
                std::vector<std::pair<const PrintRegion*, bool>> changes;
                const auto modifier_changes = [&](const PrintRegion& region) {
                    for (const auto& [known, changed] : changes)
                        if (known == &region)
                            return changed;
                    const bool changed = !region_config_equal(
                        region_config_for_volume(region.config(), nullptr, volume, extruder_count),
                        region.config());
                    changes.emplace_back(&region, changed);
                    return changed;
                };
                // `i` follows this modifier's entries while `j` runs down over possible parents,
                // both in the order the build produced. With parts at 0 and 1 and modifier entries
                // at 2 (parent 1) and 3 (parent 0), both match. If entry 3 were absent, an overlap
                // with part 0 that changes its settings would call for a rebuild.
                size_t i = n;
                for (size_t j = n; j-- > 0;) {
                    const VolumeRegionEntry& other = range.volume_regions[j];
                    if (!is_part_or_modifier(*other.volume))
                        continue;
                    if (i < range.volume_regions.size() &&
                        range.volume_regions[i].volume == entry.volume &&
                        range.volume_regions[i].parent == int32_t(j)) {
                        ++i;
                    } else if (box && boxes_intersect(modifier_extent(range, j), *box) &&
                               modifier_changes(*other.region)) {
                        return false;
                    }
                }
            }
            const PrintRegion* parent_region =
                entry.parent < 0 ? nullptr : range.volume_regions[size_t(entry.parent)].region;
            const Fitted key{parent_region, &volume, entry.region};
            if (std::find(fitted.begin(), fitted.end(), key) != fitted.end()) {
                // A repeated combination needs no new comparison, but the entry still counts as a
                // user of the region.
                entry.region->set_ref_cnt(entry.region->ref_cnt() + 1);
                continue;
            }
            const PrintRegionConfig wanted =
                parent_region == nullptr
                    ? region_config_for_volume(default_region_config, range.config, volume,
                                               extruder_count)
                    : region_config_for_volume(parent_region->config(), nullptr, volume,
                                               extruder_count);
            updated = false;
            if (!fit_region(*entry.region, wanted, on_update))
                return false;
            if (updated)
                fitted.clear();
            else
                fitted.push_back(key);
        }
    }

    // Painted regions wait until the volume entries of all ranges are settled, since their wanted
    // settings are copied from the parent's region, which may just have been updated.
    for (const RangeRegions& range : set.ranges)
        for (const PaintedRegionEntry& painted : range.painted_regions) {
            PrintRegionConfig wanted =
                range.volume_regions[size_t(painted.parent)].region->config();
            wanted.wall_filament.value = int32_t(painted.extruder_id);
            wanted.sparse_infill_filament.value = int32_t(painted.extruder_id);
            wanted.solid_infill_filament.value = int32_t(painted.extruder_id);
            if (!fit_region(*painted.region, wanted, region_changed))
                return false;
        }

    // In-place updates can make two regions equal: if one prints with filament 2 and another
    // changes from 3 to 2, they should be one region again, which takes a rebuild. Sorting by hash
    // limits the pairwise comparison to runs with the same hash.
    std::vector<const PrintRegion*> by_hash;
    for (const auto& region : set.regions)
        by_hash.push_back(region.get());
    std::stable_sort(by_hash.begin(), by_hash.end(),
                     [](const PrintRegion* a, const PrintRegion* b) {
                         return a->config_hash() < b->config_hash();
                     });
    for (size_t i = 0; i < by_hash.size(); ++i)
        for (size_t j = i + 1;
             j < by_hash.size() && by_hash[j]->config_hash() == by_hash[i]->config_hash(); ++j)
            if (region_config_equal(by_hash[i]->config(), by_hash[j]->config()))
                return false;
    return true;
}

} // namespace Plyvex
