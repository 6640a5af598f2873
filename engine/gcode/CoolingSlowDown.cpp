/*
 * Lengthens a layer to its minimum times by lowering feedrates. stretch_layer_time sums and sorts
 * each group, then goes through the groups by rising minimum layer time and hands the missing
 * seconds to slow_down_groups, or puts every adjustable line at its longest time when even that is
 * not enough. slow_down_groups levels the fastest lines down to the next slower ones step by step,
 * with feedrate_for_stretch solving the last step exactly. The helpers rely on prepare_group
 * having put the adjustable lines first, as they look only at the leading adjustable_count lines.
 */
#include "engine/gcode/CoolingSlowDown.hpp"

#include <algorithm>
#include <cmath>

namespace Plyvex {

namespace {

using GroupRange = std::vector<ToolCoolingGroup*>;

// Sums and sort order of one group before the slow-down.
void prepare_group(ToolCoolingGroup& group) {
    group.total_time = 0;
    group.max_time = 0;
    for (const TimedLine& line : group.lines) {
        group.total_time += line.time;
        // One adjustable line without a limit makes the whole group unbounded; nothing is added to
        // the value after that, so the equality tests on it keep working.
        if (group.max_time == unbounded_time)
            continue;
        if (line.adjustable())
            group.max_time =
                line.time_max == unbounded_time ? unbounded_time : group.max_time + line.time_max;
        else
            group.max_time += line.time;
    }
    // The totals above are needed for these groups too, since the caller counts total_time as
    // fixed; their lines stay in text order.
    if (!group.slow_down_enabled || group.lines.empty())
        return;
    std::stable_sort(group.lines.begin(), group.lines.end(),
                     [](const TimedLine& a, const TimedLine& b) {
                         // A block already at its time_max is not adjustable and sorts among the
                         // fixed lines.
                         const bool adjustable_a = a.adjustable(), adjustable_b = b.adjustable();
                         if (adjustable_a != adjustable_b)
                             return adjustable_a;
                         return a.feedrate > b.feedrate;
                     });
    group.adjustable_count = 0;
    while (group.adjustable_count < group.lines.size() &&
           group.lines[group.adjustable_count].adjustable())
        ++group.adjustable_count;
    group.fixed_time = 0;
    for (size_t i = group.adjustable_count; i < group.lines.size(); ++i)
        group.fixed_time += group.lines[i].time;
}

// Summed afresh from the lines, because total_time keeps the value from before any slowing.
float group_time(const ToolCoolingGroup& group) {
    float time = 0;
    for (const TimedLine& line : group.lines)
        time += line.time;
    return time;
}

// The adjustable lines of groups[first...] faster than `above`.
template <class Visit>
void for_each_faster_line(const GroupRange& groups, size_t first, float above, Visit&& visit) {
    // The comparison is strict, so lines already lowered to `above` are not visited again and add
    // no time twice.
    for (size_t g = first; g < groups.size(); ++g) {
        ToolCoolingGroup& group = *groups[g];
        for (size_t i = 0; i < group.adjustable_count; ++i)
            if (group.lines[i].feedrate > above)
                visit(group.lines[i]);
    }
}

// The feedrate to which the lines faster than `lower` must drop to take `stretch` seconds
// longer; lines that would be slower than it are left out, one round at a time.
float feedrate_for_stretch(const GroupRange& groups, size_t first, float stretch, float lower) {
    float feedrate = lower;
    for (int round = 0; round < 20; ++round) {
        // Time times feedrate is length, so this divides the total length by the old time plus the
        // stretch. With lines of 100 and 50 mm/s at 1 s each, a stretch of 0.5 s and a lower bound
        // of 40, the first round gives 150 / 2.5 = 60.
        double numerator = 0, denominator = stretch;
        for_each_faster_line(groups, first, lower, [&](const TimedLine& line) {
            numerator += double(line.time) * line.feedrate;
            denominator += line.time;
        });
        // No time to stretch (or a negative one): nothing to solve for.
        if (denominator <= 0)
            return lower;
        feedrate = float(numerator / denominator);
        if (feedrate < lower + 0.0001f)
            return feedrate;
        bool slower_than_target = false;
        for_each_faster_line(groups, first, lower, [&](const TimedLine& line) {
            slower_than_target |= line.feedrate < feedrate;
        });
        if (!slower_than_target)
            return feedrate;
        // A line slower than the target would be sped up by it, so the bound rises to leave it
        // out. In the example the 50 mm/s line drops out and the next round gives 100 / 1.5 =
        // 66.7, which adds the 0.5 s.
        lower = feedrate;
    }
    return feedrate;
}

// Stretches every adjustable line of groups[first...] by the same factor.
void stretch_proportionally(const GroupRange& groups, size_t first, float stretch) {
    float adjustable_time = 0;
    for (size_t g = first; g < groups.size(); ++g)
        for (size_t i = 0; i < groups[g]->adjustable_count; ++i)
            adjustable_time += groups[g]->lines[i].time;
    if (adjustable_time <= 0)
        return;
    // With 10 s adjustable and 5 s to add the rate is 1.5: a 600 mm line at 60 mm/s goes from 10 s
    // to 15 s and 40 mm/s, unless its time_max stops it earlier.
    const float rate = (adjustable_time + stretch) / adjustable_time;
    for (size_t g = first; g < groups.size(); ++g)
        for (size_t i = 0; i < groups[g]->adjustable_count; ++i) {
            TimedLine& line = groups[g]->lines[i];
            line.slowed = true;
            line.time = std::min(line.time * rate, line.time_max);
            line.feedrate = line.time > 0 ? line.length / line.time : line.feedrate;
        }
}

// Makes the groups take `stretch` seconds longer: the fastest lines first drop to the
// feedrate of the next slower ones, and so on, each group never below its minimum speed.
void slow_down_groups(GroupRange groups, float stretch) {
    // Each group must have at least one line, as front() is read below; stretch_layer_time passes
    // no empty ones.
    float feedrate = 0;
    for (ToolCoolingGroup* group : groups) {
        group->range_begin = group->range_end = 0;
        feedrate = std::max(feedrate, group->lines.front().feedrate);
    }
    // Highest minimum speed first: when a group reaches its minimum, the search goes on with the
    // groups behind it, which may go slower.
    std::stable_sort(groups.begin(), groups.end(),
                     [](const ToolCoolingGroup* a, const ToolCoolingGroup* b) {
                         return a->min_speed > b->min_speed;
                     });
    for (;;) {
        // Stays 0 when no group has an adjustable line slower than the current window, which marks
        // the last round.
        float next_feedrate = 0;
        for (ToolCoolingGroup* group : groups) {
            group->range_end = group->range_begin;
            while (group->range_end < group->adjustable_count &&
                   group->lines[group->range_end].feedrate > feedrate - 0.0001f)
                ++group->range_end;
            if (group->range_end < group->adjustable_count)
                next_feedrate = std::max(next_feedrate, group->lines[group->range_end].feedrate);
        }
        for (size_t g = 0; g < groups.size();) {
            const float min_speed = groups[g]->min_speed;
            // Groups without a minimum speed sort last, so the rest of the list can take the
            // remaining stretch by one common factor. Returning here also keeps a zero limit out
            // of the divisions below.
            if (min_speed == 0) {
                stretch_proportionally(groups, g, stretch);
                return;
            }
            float limit = std::max(next_feedrate, min_speed);
            float available = 0;
            // Seconds gained by dropping to the limit: 2 s at 100 mm/s lowered to 80 gives 2 *
            // (100 / 80 - 1) = 0.5 s.
            for_each_faster_line(groups, g, limit, [&](const TimedLine& line) {
                available += line.time * (line.feedrate / limit - 1);
            });
            const bool reached = available >= stretch;
            if (reached)
                limit = feedrate_for_stretch(groups, g, stretch, limit);
            else
                stretch -= available;
            for_each_faster_line(groups, g, limit, [&](TimedLine& line) {
                // The time must change before the feedrate, since the ratio needs the old one;
                // their product, the length, stays the same.
                line.time *= std::max(line.feedrate / limit, 1.f);
                line.feedrate = limit;
                line.slowed = true;
            });
            if (reached)
                return;
            // Groups with the same minimum speed were lowered in the same pass, so they are
            // skipped together.
            for (++g; g < groups.size() && groups[g]->min_speed > min_speed - 0.0001f;)
                ++g;
        }
        // Nothing slower is left to level down to; whatever remains of the stretch is not added.
        if (next_feedrate == 0)
            return;
        for (ToolCoolingGroup* group : groups)
            group->range_begin = group->range_end;
        feedrate = next_feedrate;
    }
}

} // namespace

float stretch_layer_time(std::vector<ToolCoolingGroup>& groups) {
    float fixed_time = 0;
    GroupRange slowed;
    for (ToolCoolingGroup& group : groups) {
        prepare_group(group);
        if (group.slow_down_enabled && !group.lines.empty())
            slowed.push_back(&group);
        else
            fixed_time += group.total_time;
    }
    // With two groups of 4 s and minimum times of 10 and 12 s, both are first slowed together to
    // 10.01 s, then the second alone takes the layer to 12.012 s.
    std::stable_sort(slowed.begin(), slowed.end(),
                     [](const ToolCoolingGroup* a, const ToolCoolingGroup* b) {
                         return a->min_layer_time < b->min_layer_time;
                     });
    for (size_t k = 0; k < slowed.size(); ++k) {
        float total = fixed_time, maximum = fixed_time;
        // The times as they stand: slowing an earlier group may have slowed these too.
        for (size_t j = k; j < slowed.size(); ++j) {
            total += group_time(*slowed[j]);
            maximum = maximum == unbounded_time || slowed[j]->max_time == unbounded_time
                          ? unbounded_time
                          : maximum + slowed[j]->max_time;
        }
        const float limit = slowed[k]->min_layer_time * 1.001f;
        if (total <= limit) {
            // An unbounded maximum also takes this branch, so the other one divides only by finite
            // time_max values.
            if (maximum > limit) {
                slow_down_groups(GroupRange(slowed.begin() + std::ptrdiff_t(k), slowed.end()),
                                 limit - total);
            } else {
                for (size_t j = k; j < slowed.size(); ++j)
                    for (TimedLine& line : slowed[j]->lines)
                        if (line.adjustable()) {
                            line.slowed = true;
                            line.time = line.time_max;
                            line.feedrate = line.length / line.time_max;
                        }
            }
        }
        // Later rounds start past this group, so its time is now final and counts as fixed for
        // them.
        fixed_time += group_time(*slowed[k]);
    }
    return fixed_time;
}

} // namespace Plyvex
