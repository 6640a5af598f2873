// Trimming support extrusions by overlapping support layers.

#include "engine/support/layered/OverlapSplit.hpp"

#include "engine/fill/PolylinePaths.hpp"
#include "engine/geometry/ops/BooleanFamilies.hpp"
#include "engine/geometry/ops/OffsetFamilies.hpp"
#include "engine/slicing/ExtrusionMultiPath.hpp"
#include "engine/slicing/ExtrusionPath.hpp"
#include "engine/slicing/Flow.hpp"

#include <algorithm>
#include <memory>

namespace Plyvex {
namespace {

// Cuts plain support paths wherever a lower overlapping layer runs beneath them and joins the
// pieces up again. Every overlapping layer has one fragment slot, and a last slot keeps what no
// layer covers; each slot carries the flow its pieces are printed with. Both ends of every
// original path are noted before the cut, because clipping loses track of which piece came from
// which path. A walk from each noted start then hops to the nearest unused piece end, emptying
// pieces as it takes them.
struct OverlapFragment {
    Polylines polylines;
    double mm3_per_mm;
    float width;
    float height;
};

struct FragmentEnd {
    Point point;
    size_t fragment;
    size_t polyline;
    bool first;
};

// Ends of fragment polylines sorted by x; queries skip emptied polylines.
class FragmentEnds {
public:
    // Keeps a reference and stores indices, so the fragments must outlive this object and their
    // lists must not be resized; emptying a polyline in place is fine.
    explicit FragmentEnds(const std::vector<OverlapFragment>& fragments) : m_fragments(fragments) {
        for (size_t f = 0; f < fragments.size(); ++f)
            for (size_t p = 0; p < fragments[f].polylines.size(); ++p) {
                const Polyline& line = fragments[f].polylines[p];
                if (line.points.size() < 2)
                    continue;
                m_ends.push_back({line.points.front(), f, p, true});
                m_ends.push_back({line.points.back(), f, p, false});
            }
        std::stable_sort(
            m_ends.begin(), m_ends.end(),
            [](const FragmentEnd& a, const FragmentEnd& b) { return a.point.x < b.point.x; });
    }
    // The nearest live end within 7 units (squared distance below 49).
    const FragmentEnd* nearest(const Point& c) const {
        // Starts at the left edge of the window: for c.x = 100 the scan covers ends with x from 93
        // to 107.
        auto it = std::lower_bound(m_ends.begin(), m_ends.end(), c.x - 7,
                                   [](const FragmentEnd& e, int32_t x) { return e.point.x < x; });
        const FragmentEnd* best = nullptr;
        double best_d2 = 49.;
        for (; it != m_ends.end() && it->point.x <= c.x + 7; ++it) {
            // Looks at the polyline as it is now, so pieces the walk has consumed drop out without
            // the index being rebuilt.
            if (m_fragments[it->fragment].polylines[it->polyline].points.empty())
                continue;
            const double d2 = squared_distance(it->point, c);
            // Strict comparison: an end exactly 7 units away (49) is not taken, and of two equally
            // near ends the earlier in the order wins.
            if (d2 < best_d2) {
                best_d2 = d2;
                best = &*it;
            }
        }
        return best;
    }

private:
    const std::vector<OverlapFragment>& m_fragments;
    std::vector<FragmentEnd> m_ends;
};

} // namespace

void split_extrusions_by_overlaps(ExtrusionEntitiesPtr& extrusions, const SupportGenLayer& layer,
                                  const SupportGenLayerPtrs& overlapping) {
    if (overlapping.empty() || extrusions.empty())
        return;
    // Only plain paths can be cut; keep-order collections stay whole.
    for (const ExtrusionEntity* entity : extrusions)
        if (entity->is_collection() || dynamic_cast<const ExtrusionPath*>(entity) == nullptr ||
            dynamic_cast<const ExtrusionMultiPath*>(entity) != nullptr)
            return;
    // The first path's role and flow stand for the whole list. They are copied out here, before
    // the loop below deletes the path.
    const auto& first = static_cast<const ExtrusionPath&>(*extrusions.front());
    const ExtrusionRole role = first.role();
    std::vector<OverlapFragment> fragments(
        overlapping.size() + 1, OverlapFragment{{}, first.mm3_per_mm, first.width, first.height});
    std::vector<std::pair<Point, Point>> ends;
    ends.reserve(extrusions.size());
    OverlapFragment& rest = fragments.back();
    for (ExtrusionEntity* entity : extrusions) {
        auto* path = static_cast<ExtrusionPath*>(entity);
        if (!path->polyline.points.empty())
            ends.emplace_back(path->polyline.points.front(), path->polyline.points.back());
        rest.polylines.push_back(std::move(path->polyline));
        delete path;
    }
    extrusions.clear();

    const float template_width = fragments.front().width;
    // Goes from the highest layer down, so where two layers overlap the higher one claims the
    // piece. With print_z 1.0 above layers at 0.8 and 0.9, the shared area gets height 0.1, not
    // 0.2.
    for (size_t j = overlapping.size(); j-- > 0;) {
        const SupportGenLayer& below = *overlapping[j];
        // Half a line width is added around the layer, since a line's edge reaches that far from
        // its centre: a 0.4 mm line grows the area by 200000 units.
        const ExPolygons trimming =
            offset_to_expolygons(clip_union_expolygons(below.polygons, ops::FillRule::NonZero),
                                 0.5f * float(double(template_width) / 1e-6));
        OverlapFragment& fragment = fragments[j];
        fragment.polylines = clip_intersect_polylines(rest.polylines, trimming);
        rest.polylines = clip_diff_polylines(rest.polylines, trimming);
        fragment.height = float(layer.print_z - below.print_z);
        fragment.mm3_per_mm = Flow(template_width, fragment.height,
                                   Flow::spacing(template_width, fragment.height), -1.f, false)
                                  .mm3_per_mm();
    }

    // Must come after the last cut, as it records the positions and coordinates of the final
    // pieces.
    const FragmentEnds lookup(fragments);
    for (const auto& [start, finish] : ends) {
        std::vector<std::unique_ptr<ExtrusionPath>> chain;
        Point c = start;
        // Each turn empties one piece, so the walk ends. The finish is tested only after a piece
        // is added, which lets a closed path, whose start equals its finish, go all the way round.
        for (;;) {
            const FragmentEnd* found = lookup.nearest(c);
            if (found == nullptr)
                break;
            OverlapFragment& fragment = fragments[found->fragment];
            Polyline& piece = fragment.polylines[found->polyline];
            // Neighbouring pieces with the same height and volume go into one path; a change of
            // either opens a new one.
            if (chain.empty() || chain.back()->height != fragment.height ||
                chain.back()->mm3_per_mm != fragment.mm3_per_mm) {
                auto path = std::make_unique<ExtrusionPath>(role);
                path->mm3_per_mm = fragment.mm3_per_mm;
                path->width = fragment.width;
                path->height = fragment.height;
                chain.push_back(std::move(path));
            }
            if (!found->first)
                piece.reverse_direction();
            // Moves the piece's start onto the current point, closing a gap of under 7 units.
            piece.points.front() = c;
            Polyline& current = chain.back()->polyline;
            // The piece starts with this same point, so one copy goes. A newly opened path is
            // empty here and keeps the point, and so begins exactly where the previous one ended.
            if (!current.points.empty())
                current.points.pop_back();
            current.append_moved(std::move(piece));
            piece.points.clear();
            c = current.points.back();
            if (c == finish)
                break;
        }
        if (chain.size() == 1) {
            extrusions.push_back(chain.front().release());
        } else if (chain.size() > 1) {
            // A change of height along the way needs several paths, held in one multi-path so that
            // they stay one continuous extrusion.
            auto* multi = new ExtrusionMultiPath();
            for (auto& path : chain)
                multi->paths.push_back(std::move(*path));
            extrusions.push_back(multi);
        }
    }
    // Pieces that no walk reached are still added, with the flow of their slot, so no cut length
    // is lost.
    for (OverlapFragment& fragment : fragments)
        append_polylines_as_paths(extrusions, std::move(fragment.polylines), role,
                                  fragment.mm3_per_mm, fragment.width, fragment.height, true);
}

} // namespace Plyvex
