/*
 * Builds the bead strategies from the inside out: every step moves the chain so far into a new
 * decorator, which then owns it, and the last one built is returned. Two decorators are optional,
 * so the depth of the chain depends on the parameters.
 */
#include "engine/walls/arachne/BeadingStrategyFactory.hpp"

#include "engine/walls/arachne/DistributedBeadingStrategy.hpp"
#include "engine/walls/arachne/LimitedBeadingStrategy.hpp"
#include "engine/walls/arachne/OuterWallInsetBeadingStrategy.hpp"
#include "engine/walls/arachne/RedistributeBeadingStrategy.hpp"
#include "engine/walls/arachne/WideningBeadingStrategy.hpp"
#include "interfaces/scrivo/KVLog.h"

namespace Plyvex::Arachne {

BeadingStrategyPtr make_beading_strategy(const BeadingChainParams& p) {
    scrivo::KVLog& log = scrivo::KVLog::Instance();
    // The innermost strategy knows only the inner bead width; the outer width enters with the next
    // decorator.
    BeadingStrategyPtr s = std::make_unique<DistributedBeadingStrategy>(
        p.inner_bead_width, p.transition_length, p.transition_angle, p.odd_split_ratio,
        p.even_add_ratio, p.distribution_radius);
    log.debug("Applying the Redistribute meta-strategy with outer-wall width = {}, inner-wall "
              "width = {}.",
              p.outer_bead_width, p.inner_bead_width);
    s = std::make_unique<RedistributeBeadingStrategy>(p.outer_bead_width, p.min_line_ratio,
                                                      std::move(s));
    // Widening wraps the redistribution, so it can deal with thin walls before the strategy below
    // is asked.
    if (p.thin_walls) {
        log.debug("Applying the Widening Beading meta-strategy with minimum input width {} and "
                  "minimum output width {}.",
                  p.min_input_width, p.min_output_width);
        s = std::make_unique<WideningBeadingStrategy>(std::move(s), p.min_input_width,
                                                      p.min_output_width);
    }
    if (p.outer_wall_offset != 0) {
        log.debug("Applying the OuterWallOffset meta-strategy with offset = {}.",
                  p.outer_wall_offset);
        s = std::make_unique<OuterWallInsetBeadingStrategy>(p.outer_wall_offset, std::move(s));
    }
    log.debug("Applying the Limited Beading meta-strategy with maximum bead count = {}.",
              p.max_bead_count);
    // The limit is added last and unconditionally, so callers talk to it first and the inset, when
    // present, lies beneath it.
    return std::make_unique<LimitedBeadingStrategy>(p.max_bead_count, std::move(s));
}

} // namespace Plyvex::Arachne
