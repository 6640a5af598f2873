/*
 * Grows source regions inside the boundary regions they touch and joins the growth back to the
 * sources. The outlines, offset a little, are cut by the boundary into wave paths, and identifiers
 * carried in the z of the points tell which source and region a path belongs to. Each run of paths
 * with the same pair is then offset step by step and clipped to its region after every step. Holes
 * travel as polygons of negative area until a union or an offset turns the pieces into regions.
 * One GrowthParams plan has to serve both tracing and growing, since its steps continue from the
 * seed offset.
 */
#include "engine/slicing/RegionExpansion.hpp"

#include "engine/geometry/clipper/ClipperZ.hpp"
#include "engine/geometry/ops/BooleanFamilies.hpp"
#include "engine/geometry/ops/BoxCropping.hpp"
#include "engine/geometry/ops/ClipOps.hpp"
#include "engine/geometry/ops/OffsetFamilies.hpp"

#include <algorithm>
#include <cmath>
#include <optional>
#include <utility>

namespace Plyvex {

namespace {

using ClipperLib_Z::ZPath;
using ClipperLib_Z::ZPaths;
using ClipperLib_Z::ZPoint;

// Leaves out z, because a crossing and a vertex at the same place can carry different tags.
bool same_xy(const ZPoint& a, const ZPoint& b) {
    return a.x == b.x && a.y == b.y;
}

bool box_contains(const BoundingBox& box, const Point& p) {
    return p.x >= box.min.x && p.x <= box.max.x && p.y >= box.min.y && p.y <= box.max.y;
}

// One path offset alone by the plan's offset engine.
ops::Paths offset_one(const Points& path, double delta, ops::EndType end,
                      const GrowthParams& params) {
    ClipperLib::OffsetBuilder builder;
    builder.miter_limit = 2.0;
    builder.arc_tolerance = params.offset_arc_tolerance;
    builder.shortest_edge_length = params.offset_min_edge;
    builder.add_path(path, ops::JoinType::Round, end);
    ops::Paths out;
    ops::run_checked(builder, out, delta);
    return out;
}

// Also serves as a union: overlapping subject paths sum to a winding above zero and come out
// merged. Holes must wind negatively to be subtracted.
ops::Paths intersect_positive(const ops::Paths& subject, const Polygons& clip) {
    return ops::clip_to_paths_direct(ops::ClipType::Intersection, ops::path_source(subject),
                                     ops::path_source(clip), ops::FillRule::Positive);
}

// The seed outline of one source polygon: grown for a contour, a hole shrunk.
ops::Paths seed_outline(const Polygon& polygon, float seed_offset, bool hole) {
    // Both signs move the outline away from the source's material, outward from a contour and
    // inward into a hole. A hole too narrow for the offset yields no path and so seeds nothing.
    ClipperLib::OffsetBuilder builder;
    builder.miter_limit = 2.0;
    builder.arc_tolerance = 0.25;
    builder.shortest_edge_length = double(seed_offset) * 0.005;
    builder.add_path(polygon.points, ops::JoinType::Square, ops::EndType::ClosedPolygon);
    ops::Paths out;
    ops::run_checked(builder, out, hole ? -double(seed_offset) : double(seed_offset));
    return out;
}

// The extra slot is for the closing point that seed outlines append.
ZPath tagged(const Points& points, int32_t z) {
    ZPath out;
    out.reserve(points.size() + 1);
    for (const Point& p : points)
        out.push_back({p.x, p.y, z});
    return out;
}

// The start point of one seed outline, with the index of the first open piece found to touch it;
// -1 until then.
struct SeedStart {
    ZPoint point;
    int64_t first_piece = -1;
};

// z comes last, so outlines of different sources starting at the same place remain separate
// entries.
bool start_less(const ZPoint& a, const ZPoint& b) {
    return std::tie(a.x, a.y, a.z) < std::tie(b.x, b.y, b.z);
}

// Needs `starts` sorted by start_less. The pointer refers into the vector, so it holds only while
// the vector is not resized.
SeedStart* find_start(std::vector<SeedStart>& starts, const ZPoint& p) {
    auto it =
        std::lower_bound(starts.begin(), starts.end(), p, [](const SeedStart& s, const ZPoint& q) {
            return start_less(s.point, q);
        });
    return it != starts.end() && it->point == p ? &*it : nullptr;
}

// Joins the two pieces of each seed outline that the clipper cut apart at
// the outline's start point.
void stitch_at_seed_starts(ZPaths& pieces, std::vector<SeedStart>& starts) {
    size_t i = 0;
    while (i < pieces.size()) {
        ZPath& piece = pieces[i];
        // A closed piece was never cut, and a single point has no second end to join.
        if (piece.size() < 2 || same_xy(piece.front(), piece.back())) {
            ++i;
            continue;
        }
        SeedStart* start = find_start(starts, piece.front());
        if (!start)
            start = find_start(starts, piece.back());
        if (!start) {
            ++i;
            continue;
        }
        // The first piece at a start only records its index and waits for its partner. Recorded
        // indices lie below i, so moving the last piece into slot i later leaves them valid.
        if (start->first_piece < 0) {
            start->first_piece = int64_t(i);
            ++i;
            continue;
        }
        ZPath& kept = pieces[size_t(start->first_piece)];
        const ZPoint& s = start->point;
        // The append below needs `kept` to end at the start point and `piece` to begin there. If
        // both begin there, `kept` is reversed; if only `kept` does, the two swap roles; if
        // neither does, `piece` is reversed.
        const bool kept_begins = kept.front() == s;
        const bool piece_begins = piece.front() == s;
        if (kept_begins && piece_begins)
            std::reverse(kept.begin(), kept.end());
        else if (kept_begins)
            std::swap(kept, piece);
        else if (!piece_begins)
            std::reverse(piece.begin(), piece.end());
        kept.insert(kept.end(), piece.begin(), piece.end());
        // The last piece fills the gap and i stays put, so the moved piece is examined next. When
        // the gap is itself last, popping is enough, which avoids a self-move.
        if (i + 1 < pieces.size())
            pieces[i] = std::move(pieces.back());
        pieces.pop_back();
    }
}

} // namespace

GrowthParams GrowthParams::make(float full_growth, float step, uint64_t max_steps) {
    GrowthParams p;
    // Written as negated comparisons so that NaN also gives the empty plan.
    if (!(full_growth > 0) || !(step > 0))
        return p;
    // The cap takes effect for growths above 200000 units; below that the seed is a quarter of the
    // growth.
    p.seed_offset = std::min(0.25f * full_growth, 50000.f);
    const float rest = full_growth - p.seed_offset;
    uint64_t n = uint64_t(std::ceil(rest / step));
    if (max_steps != 0 && max_steps < n)
        n = max_steps;
    // Keeps the division by n valid even if the quotient above rounds down to zero.
    n = std::max<uint64_t>(n, 1);
    p.first_step = rest / float(n);
    // Each step must be at least four times the seed offset, so too fine a plan gets fewer, longer
    // steps. Growth 1000000 with step 100000: seed 50000, rest 950000, n = 10, step 95000. As
    // 50000 exceeds 23750, n becomes floor(4.75) = 4 and the step 237500.
    if (n > 1 && double(p.seed_offset) > 0.25 * double(p.first_step)) {
        n = uint64_t(std::max(1.0, std::floor(double(rest) / (4.0 * double(p.seed_offset)))));
        p.first_step = rest / float(n);
    }
    // A single step uses a fixed split of one fifth and four fifths. Growths up to 200000 always
    // end here: 100000 with step 10000 has seed 25000 and rest 75000, the new count floor(0.75) is
    // raised to 1, and the plan becomes 20000 plus 80000.
    if (double(p.seed_offset) > 0.25 * double(p.first_step) || n == 1) {
        p.seed_offset = 0.2f * full_growth;
        p.first_step = 0.8f * full_growth;
    }
    p.next_step = p.first_step;
    // The first step is made from the wave paths themselves, so only the other n - 1 are repeated.
    p.next_step_count = n - 1;
    p.offset_arc_tolerance = 0.1 / 1e-6;
    p.offset_min_edge = double(p.first_step) * 0.005;
    // Total growth plus a tenth, so that the edge of the cropped boundary lies beyond anything the
    // steps can reach.
    p.trim_margin = float(double(float(n) * p.first_step + p.seed_offset) * 1.1);
    return p;
}

// Keeps a reference to `regions`, which must outlive the index and stay unchanged while it is
// queried.
ExPolygonBoxIndex::ExPolygonBoxIndex(const ExPolygons& regions) : m_regions(regions) {
    m_boxes.reserve(regions.size());
    for (const ExPolygon& region : regions) {
        BoundingBox box(region.contour.points);
        box.min -= Point(100, 100);
        box.max += Point(100, 100);
        m_boxes.push_back(box);
    }
}

// The box test is a cheap filter ahead of the exact containment test.
int64_t ExPolygonBoxIndex::first_containing(const Point& p) const {
    for (size_t i = 0; i < m_boxes.size(); ++i)
        if (box_contains(m_boxes[i], p) && m_regions[i].contains_point(p, true))
            return int64_t(i);
    return -1;
}

std::vector<WavePath> trace_wave_paths(const ExPolygons& sources, const ExPolygons& boundary,
                                       float seed_offset, bool sort) {
    if (sources.empty() || boundary.empty())
        return {};
    // Region i gets identifier 1 + i and source j gets 1 + b + j. With b = 2 and s = 3, regions
    // are 1 to 2 and sources 3 to 5; negative values are left free for crossings.
    const int32_t b = int32_t(boundary.size());
    const int32_t s = int32_t(sources.size());
    // A crossing of edges with different identifiers names a pair instead.
    std::vector<std::pair<int32_t, int32_t>> pairs;
    ClipperLib_Z::Clipper clipper;
    clipper.crossing_callback = [&pairs](const ZPoint& a, const ZPoint& b1, const ZPoint& c,
                                         const ZPoint& d, ZPoint& p) {
        // Edges sharing one identifier pass it on to their crossing. Otherwise the two smallest
        // distinct identifiers are stored, and z becomes minus the new pair count, so the first
        // pair is -1 and is found at index 0.
        int32_t z[4] = {a.z, b1.z, c.z, d.z};
        std::sort(z, z + 4);
        const int32_t* end = std::unique(z, z + 4);
        if (end - z == 1) {
            p.z = z[0];
        } else {
            pairs.emplace_back(z[0], z[1]);
            p.z = -int32_t(pairs.size());
        }
    };

    ZPaths boundary_paths;
    size_t outline_count = 0;
    for (const ExPolygon& region : boundary)
        outline_count += 1 + region.holes.size();
    boundary_paths.reserve(outline_count);
    for (int32_t i = 0; i < b; ++i) {
        boundary_paths.push_back(tagged(boundary[size_t(i)].contour.points, 1 + i));
        for (const Polygon& hole : boundary[size_t(i)].holes)
            boundary_paths.push_back(tagged(hole.points, 1 + i));
    }
    clipper.AddPaths(boundary_paths, ClipperLib_Z::PathRole::Clip, true);

    ZPaths seeds;
    seeds.reserve(2 * sources.size());
    for (int32_t j = 0; j < s; ++j) {
        const ExPolygon& source = sources[size_t(j)];
        auto add = [&](const Polygon& polygon, bool hole) {
            for (const Points& path : seed_outline(polygon, seed_offset, hole)) {
                if (path.empty())
                    continue;
                ZPath z = tagged(path, 1 + b + j);
                // Seeds are clipped as open lines, so the closing edge exists only if the first
                // point is repeated.
                z.push_back(z.front());
                seeds.push_back(std::move(z));
            }
        };
        add(source.contour, false);
        for (const Polygon& hole : source.holes)
            add(hole, true);
    }
    std::vector<SeedStart> starts;
    starts.reserve(seeds.size());
    for (const ZPath& seed : seeds)
        starts.push_back({seed.front(), -1});
    // find_start searches by bisection and depends on this order.
    std::sort(starts.begin(), starts.end(),
              [](const SeedStart& x, const SeedStart& y) { return start_less(x.point, y.point); });
    clipper.AddPaths(seeds, ClipperLib_Z::PathRole::Subject, false);

    ClipperLib_Z::PolyTree tree;
    (void)clipper.execute_to_tree(ClipperLib_Z::ClipType::Intersection, tree,
                                  ClipperLib_Z::FillRule::NonZero, ClipperLib_Z::FillRule::NonZero);
    ZPaths pieces;
    ClipperLib_Z::flatten_polytree_to_paths(tree, pieces);
    // Must run before the ends are read: an outline that starts inside a region comes back as two
    // pieces, which would otherwise become two waves.
    stitch_at_seed_starts(pieces, starts);

    auto pair_of = [&](const ZPoint& p) -> std::optional<std::pair<int32_t, int32_t>> {
        if (p.z >= 0)
            return std::nullopt;
        const auto& pair = pairs[size_t(-int64_t(p.z) - 1)];
        // Pairs are sorted and region identifiers are the lower ones, so a valid pair is region
        // first, source second. Pairs of two sources, of two regions, or including an earlier
        // crossing are rejected.
        if (pair.first >= 1 && pair.first < 1 + b && pair.second >= 1 + b &&
            pair.second < 1 + b + s)
            return pair;
        return std::nullopt;
    };
    std::optional<ExPolygonBoxIndex> index;
    std::vector<WavePath> out;
    out.reserve(pieces.size());
    for (const ZPath& piece : pieces) {
        if (piece.empty())
            continue;
        WavePath wave;
        auto pair = pair_of(piece.front());
        if (!pair)
            pair = pair_of(piece.back());
        // With b = 2, pair (1, 4) gives region 0 and source 4 - 3 = 1.
        if (pair) {
            wave.boundary_id = uint32_t(pair->first - 1);
            wave.src_id = uint32_t(pair->second - (1 + b));
        } else {
            // A piece that crosses no boundary edge: a whole seed outline
            // inside one region, tagged with its source.
            const int32_t source = piece.front().z - (1 + b);
            if (source < 0 || source >= s)
                continue;
            // Built only when the first uncut outline turns up, as the other pieces get their
            // region from the crossing.
            if (!index)
                index.emplace(boundary);
            const int64_t region = index->first_containing({piece.front().x, piece.front().y});
            if (region < 0)
                continue;
            wave.boundary_id = uint32_t(region);
            wave.src_id = uint32_t(source);
        }
        wave.path.reserve(piece.size());
        for (const ZPoint& p : piece)
            wave.path.emplace_back(p.x, p.y);
        out.push_back(std::move(wave));
    }
    // Grouping later joins neighbouring waves only; unsorted, one pair may be split into several
    // runs that are grown separately.
    if (sort)
        std::stable_sort(out.begin(), out.end(), [](const WavePath& x, const WavePath& y) {
            return std::tie(x.boundary_id, x.src_id) < std::tie(y.boundary_id, y.src_id);
        });
    return out;
}

std::vector<RegionGrowth> grow_wave_groups(const std::vector<WavePath>& waves,
                                           const ExPolygons& boundary, const GrowthParams& params) {
    std::vector<RegionGrowth> out;
    if (params.empty())
        return out;
    // `boundary` must be the list the waves were traced against, because boundary_id indexes it
    // without a range check.
    const int32_t margin = int32_t(std::lround(params.trim_margin));
    for (size_t begin = 0; begin < waves.size();) {
        size_t end = begin + 1;
        while (end < waves.size() && waves[end].src_id == waves[begin].src_id &&
               waves[end].boundary_id == waves[begin].boundary_id)
            ++end;
        BoundingBox box;
        for (size_t i = begin; i < end; ++i)
            box.include_points(waves[i].path);
        box.min -= Point(margin, margin);
        box.max += Point(margin, margin);
        const Polygons clip = crop_expolygon_to_box(boundary[waves[begin].boundary_id], box, false);

        ops::Paths wave;
        for (size_t i = begin; i < end; ++i) {
            const Points& path = waves[i].path;
            if (path.empty())
                continue;
            // A closed path is offset as a loop, giving a band on both sides of the line; an open
            // one gets rounded ends. Either way the band also reaches back towards the source, so
            // growth and source can overlap.
            const bool closed = path.size() > 1 && path.front() == path.back();
            ops::Paths grown =
                offset_one(path, params.first_step,
                           closed ? ops::EndType::ClosedLine : ops::EndType::OpenRound, params);
            ops::append_paths_moving(wave, grown);
        }
        wave = intersect_positive(wave, clip);
        // Each offset starts from area already clipped to the region, so the front cannot cross a
        // gap wider than one step.
        for (uint64_t step = 0; step < params.next_step_count; ++step) {
            ops::Paths next;
            for (const Points& polygon : wave) {
                // A hole shrinks as the material around it grows, and is reversed so that it
                // subtracts under the positive fill rule. A hole that closes gives no paths and
                // drops out.
                const bool hole = ClipperLib::path_signed_area(polygon) < 0;
                ops::Paths grown = offset_one(polygon, hole ? -params.next_step : params.next_step,
                                              ops::EndType::ClosedPolygon, params);
                if (hole)
                    for (Points& p : grown)
                        std::reverse(p.begin(), p.end());
                ops::append_paths_moving(next, grown);
            }
            wave = intersect_positive(next, clip);
        }
        for (Points& polygon : wave)
            out.push_back(
                {Polygon(std::move(polygon)), waves[begin].src_id, waves[begin].boundary_id});
        begin = end;
    }
    return out;
}

std::vector<RegionGrowth> grow_regions(const ExPolygons& sources, const ExPolygons& boundary,
                                       const GrowthParams& params) {
    if (params.empty())
        return {};
    // Sorting is requested so that each region and source pair forms a single run.
    return grow_wave_groups(trace_wave_paths(sources, boundary, params.seed_offset, true), boundary,
                            params);
}

std::vector<RegionGrowthEx> grow_regions_ex(const std::vector<WavePath>& waves,
                                            const ExPolygons& boundary,
                                            const GrowthParams& params) {
    std::vector<RegionGrowth> growth = grow_wave_groups(waves, boundary, params);
    std::vector<RegionGrowthEx> out;
    for (size_t begin = 0; begin < growth.size();) {
        size_t end = begin + 1;
        while (end < growth.size() && growth[end].boundary_id == growth[begin].boundary_id &&
               growth[end].src_id == growth[begin].src_id)
            ++end;
        const uint32_t src = growth[begin].src_id;
        const uint32_t region = growth[begin].boundary_id;
        // A lone polygon can only be a contour, so the union that assigns holes to contours is
        // skipped.
        if (end - begin == 1) {
            out.push_back({ExPolygon(std::move(growth[begin].polygon)), src, region});
        } else {
            Polygons polygons;
            polygons.reserve(end - begin);
            for (size_t i = begin; i < end; ++i)
                polygons.push_back(std::move(growth[i].polygon));
            for (ExPolygon& e : clip_union_expolygons(polygons, ops::FillRule::NonZero))
                out.push_back({std::move(e), src, region});
        }
        begin = end;
    }
    return out;
}

ExPolygons merge_growth_into_sources(ExPolygons& sources, std::vector<RegionGrowth>& growth) {
    // Lets a single cursor g move through the growth in step with the sources.
    std::stable_sort(
        growth.begin(), growth.end(),
        [](const RegionGrowth& a, const RegionGrowth& b) { return a.src_id < b.src_id; });
    ExPolygons out;
    out.reserve(sources.size());
    size_t g = 0;
    for (size_t i = 0; i < sources.size(); ++i) {
        // A source without growth passes through untouched, without the 10 unit offset that merged
        // ones receive.
        if (g >= growth.size() || growth[g].src_id != i) {
            out.push_back(std::move(sources[i]));
            continue;
        }
        Polygons polygons;
        for (; g < growth.size() && growth[g].src_id == i; ++g)
            polygons.push_back(std::move(growth[g].polygon));
        // Read before the contour is moved out below.
        const Point first =
            sources[i].contour.points.empty() ? Point() : sources[i].contour.points.front();
        polygons.push_back(std::move(sources[i].contour));
        for (Polygon& hole : sources[i].holes)
            polygons.push_back(std::move(hole));
        // The small outward offset merges the polygons and closes slits less than 20 units wide
        // between growth and source; the result is larger by 10 units all round.
        ExPolygons merged = offset_to_expolygons(polygons, 10.f, JoinType::Miter, 3.0);
        // An empty result, or one where no piece holds the point, adds nothing, so positions in
        // `out` may no longer match those in `sources`.
        if (merged.size() == 1) {
            out.push_back(std::move(merged.front()));
        } else if (merged.size() > 1) {
            const int64_t k = ExPolygonBoxIndex(merged).first_containing(first);
            if (k >= 0)
                out.push_back(std::move(merged[size_t(k)]));
        }
    }
    // Growth naming a source past the end is left out.
    return out;
}

} // namespace Plyvex
