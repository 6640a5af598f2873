/*
 * Caps speeds and accelerations by mass and height, using two tables of linear ramps parsed from
 * the config. configure() has to run first to fill and switch on the tables; with both off, the
 * limit methods return at once. Otherwise they look up the enabled tables, keep the lowest result
 * in a member that both tables share, and lower the caller's value to it. limit_speed() and
 * limit_feedrate() use the same speed_limit and differ only in the unit.
 */
#include "engine/gcode/MotionLimits.hpp"

#include "engine/config/static/FullPrintConfig.hpp"
#include "engine/gcode/BracketedRows.hpp"

#include <algorithm>

namespace Plyvex {

namespace {

double sign(double v) {
    return v > 0 ? 1.0 : v < 0 ? -1.0 : 0.0;
}

// Lowers `limit` to the value every matching row gives at x.
void look_up(const std::vector<MotionLimitRow>& table, double x,
             double MotionLimitRow::*start_value, double MotionLimitRow::*end_value,
             double& limit) {
    if (x < 0)
        return;
    for (const MotionLimitRow& row : table) {
        // Both bounds belong to the row, so where two rows meet, both are looked at. A row of zero
        // width would divide by zero below.
        if (x < row.range_start || x > row.range_end || row.range_end == row.range_start ||
            row.*start_value == row.*end_value)
            continue;
        // A row from 1000 to 2000 whose value falls from 200 to 100 gives 150 at x = 1500.
        const double v = row.*start_value + (x - row.range_start) *
                                                (row.*end_value - row.*start_value) /
                                                (row.range_end - row.range_start);
        // A negative limit means none found yet, so the first match replaces it; later ones can
        // only lower it.
        if (limit < 0 || limit > v)
            limit = v;
    }
}

} // namespace

std::vector<MotionLimitRow> MotionLimits::parse_table(const char* text, double max_speed,
                                                      double max_acceleration) {
    std::vector<MotionLimitRow> table;
    for (const std::vector<double>& numbers : parse_bracketed_rows(text ? text : "")) {
        // A fifth number is accepted but not used. A row of another length is skipped, and the
        // next one continues from the last row kept.
        if (numbers.size() != 4 && numbers.size() != 5)
            continue;
        MotionLimitRow row;
        // Bounds are scaled by 1000, which is why heights are looked up as z * 1000.
        row.range_start = numbers[0] * 1000 + 0.5 * sign(numbers[0]);
        row.range_end = numbers[1] * 1000 + 0.5 * sign(numbers[1]);
        // Only end values are given, so a row starts where the previous one ended: with a maximum
        // speed of 200, rows ending at 100 and 60 ramp from 200 to 100 and from 100 to 60.
        row.speed_start = table.empty() ? max_speed : table.back().speed_end;
        row.speed_end = numbers[2];
        row.acceleration_start = table.empty() ? max_acceleration : table.back().acceleration_end;
        row.acceleration_end = numbers[3];
        table.push_back(row);
    }
    return table;
}

void MotionLimits::configure(const FullPrintConfig& config) {
    const double max_speed =
        std::max({0.0, config.outer_wall_speed.value, config.inner_wall_speed.value});
    const double max_acceleration =
        std::max({0.0, config.default_acceleration.value, config.inner_wall_acceleration.value,
                  config.outer_wall_acceleration.value});
    if (config.acceleration_limit_mess_enable.value) {
        mass_table =
            parse_table(config.acceleration_limit_mess.value.c_str(), max_speed, max_acceleration);
        mass_table_on = true;
    }
    if (config.speed_limit_to_height_enable.value) {
        height_table =
            parse_table(config.speed_limit_to_height.value.c_str(), max_speed, max_acceleration);
        height_table_on = true;
    }
}

void MotionLimits::limit_acceleration(double& value, double mass, double z) {
    if (!mass_table_on && !height_table_on)
        return;
    if (mass_table_on)
        look_up(mass_table, mass, &MotionLimitRow::acceleration_start,
                &MotionLimitRow::acceleration_end, acceleration_limit);
    if (height_table_on)
        look_up(height_table, z * 1000, &MotionLimitRow::acceleration_start,
                &MotionLimitRow::acceleration_end, acceleration_limit);
    if (acceleration_limit > 0)
        value = std::min(value, acceleration_limit);
}

void MotionLimits::look_up_speed(double mass, double z) {
    if (mass_table_on)
        look_up(mass_table, mass, &MotionLimitRow::speed_start, &MotionLimitRow::speed_end,
                speed_limit);
    if (height_table_on)
        look_up(height_table, z * 1000, &MotionLimitRow::speed_start, &MotionLimitRow::speed_end,
                speed_limit);
}

void MotionLimits::limit_speed(double& value, double mass, double z) {
    if (!mass_table_on && !height_table_on)
        return;
    look_up_speed(mass, z);
    if (speed_limit > 0)
        value = std::min(value, speed_limit);
}

void MotionLimits::limit_feedrate(double& value, double mass, double z) {
    if (!mass_table_on && !height_table_on)
        return;
    look_up_speed(mass, z);
    // The limit is per second and the feedrate per minute: a limit of 50 caps the feedrate at
    // 3000.
    if (speed_limit > 0)
        value = std::min(value, speed_limit * 60);
}

} // namespace Plyvex
