#pragma once

// Caps on speed and acceleration that fall with the mass of filament printed so far and
// with the print height, read once per export from two option tables. A lookup only ever
// lowers the current limit, so the last limit reached holds above the end of a table.

#include <vector>

namespace Plyvex {

class FullPrintConfig;

// One row: a range (thousandths of the option's unit: grams of a kilogram range, micrometres
// of a millimetre range) over which speed and acceleration ramp from the previous row's end
// values to this row's.
struct MotionLimitRow {
    double range_start = 0;
    double range_end = 0;
    double speed_start = 0;
    double speed_end = 0;
    double acceleration_start = 0;
    double acceleration_end = 0;
};

class MotionLimits {
public:
    // Reads the mass table (`acceleration_limit_mess`) and the height table
    // (`speed_limit_to_height`) of whichever is enabled.
    void configure(const FullPrintConfig& config);
    // Rows of four or five numbers (range start, range end, speed, acceleration; a fifth is
    // accepted and unused), each ramping from where the previous row ended; the first row
    // starts from the given maxima. Other rows are ignored.
    static std::vector<MotionLimitRow> parse_table(const char* text, double max_speed,
                                                   double max_acceleration);

    // `mass` in grams, `z` in mm. Each caps the value by the limit the enabled tables give
    // at that mass and height.
    void limit_acceleration(double& value, double mass, double z);
    void limit_speed(double& value, double mass, double z);
    // mm/min against the speed limit in mm/s.
    void limit_feedrate(double& value, double mass, double z);

    std::vector<MotionLimitRow> mass_table;
    std::vector<MotionLimitRow> height_table;
    // -1 until a table sets a limit.
    double acceleration_limit = -1;
    double speed_limit = -1;
    bool mass_table_on = false;
    bool height_table_on = false;

private:
    void look_up_speed(double mass, double z);
};

} // namespace Plyvex
