/*
 * Turns an infill pattern value into a new filler object and answers, per pattern, whether its
 * filler wants bridge flow. The second answer rests on the first: a table is filled once by
 * creating a filler of each pattern and asking it. A pattern added to the enumeration therefore
 * needs a case in the switch before either works.
 */
#include "engine/fill/FillAdaptive.hpp"
#include "engine/fill/FillConcentric.hpp"
#include "engine/fill/FillCross.hpp"
#include "engine/fill/FillGyroid.hpp"
#include "engine/fill/FillHoneycomb.hpp"
#include "engine/fill/FillLightning.hpp"
#include "engine/fill/FillLine.hpp"
#include "engine/fill/FillPlanePath.hpp"
#include "engine/fill/FillQuarter.hpp"
#include "engine/fill/FillRectilinear.hpp"
#include "engine/utils/Exception.hpp"

#include <array>

namespace Plyvex {

std::unique_ptr<Fill> Fill::create_for_pattern(InfillPattern pattern) {
    // Switching on the unsigned value lets a number outside the enumeration reach the default and
    // throw.
    switch (uint32_t(pattern)) {
    case ipConcentric:
        return std::make_unique<FillConcentric>();
    case ipZigZag:
        return std::make_unique<FillRectilinear>();
    case ipGrid:
        return std::make_unique<FillGrid>();
    case ipLine:
        return std::make_unique<FillLine>();
    case ipCubic:
        return std::make_unique<FillCubic>();
    case ipTriangles:
        return std::make_unique<FillTriangles>();
    case ipTriHexagon:
        return std::make_unique<FillStars>();
    case ipGyroid:
        return std::make_unique<FillGyroid>();
    case ipHoneycomb:
        return std::make_unique<FillHoneycomb>();
    case ipAdaptiveCubic:
        return std::make_unique<FillAdaptive::Filler>();
    case ipMonotonic:
        return std::make_unique<FillMonotonic>();
    case ipMonotonicLine:
        return std::make_unique<FillMonotonicLines>();
    case ipAlignedRectilinear:
        return std::make_unique<FillAlignedRectilinear>();
    case ip3DHoneycomb:
        return std::make_unique<Fill3DHoneycomb>();
    case ipHilbertCurve:
        return std::make_unique<FillHilbertCurve>();
    case ipArchimedeanChords:
        return std::make_unique<FillArchimedeanChords>();
    case ipOctagramSpiral:
        return std::make_unique<FillOctagramSpiral>();
    case ipSupportCubic:
        return std::make_unique<FillAdaptive::Filler>();
    case ipSupportBase:
        return std::make_unique<FillSupportBase>();
    case ipConcentricInternal:
        return std::make_unique<FillConcentricInternal>();
    case ipLightning:
        return std::make_unique<FillLightning::Filler>();
    // Both patterns share one class, and the filler is not told here which was asked for:
    // FillCross learns it in configure, which has to run before fill_region.
    case ipCross:
    case ipCross3D:
        return std::make_unique<FillCross>();
    case ipQuarterCubic:
    case ipTetrahedral:
        return std::make_unique<FillQuarter>();
    default:
        throw InvalidArgument("unknown type");
    }
}

bool Fill::pattern_uses_bridge_flow(InfillPattern pattern) {
    // Asked of each pattern's filler once; the answers never change.
    static const std::array<bool, infill_pattern_last + 1> answers = [] {
        std::array<bool, infill_pattern_last + 1> table{};
        // Every value up to infill_pattern_last needs a case in create_for_pattern; a gap would
        // throw out of this initializer, leave the table unset and make the next call fail again.
        for (uint32_t i = 0; i <= infill_pattern_last; ++i)
            table[i] = create_for_pattern(InfillPattern(i))->wants_bridge_flow();
        return table;
    }();
    // The table is indexed directly below, so the range test must come first; the cast turns a
    // negative value into a large one that is refused too.
    if (uint32_t(pattern) > infill_pattern_last)
        throw InvalidArgument("unknown type");
    return answers[uint32_t(pattern)];
}

} // namespace Plyvex
