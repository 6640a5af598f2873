#include "tools/slicecli/SliceSummary.hpp"

#include <stratum/GCodeUtilities.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <istream>
#include <locale>
#include <sstream>

namespace slicecli {

namespace {

// The number after `letter` among the words of a move, or false.
bool move_value(const std::string& line, char letter, double& value) {
    for (size_t at = line.find(' '); at != std::string::npos; at = line.find(' ', at + 1)) {
        if (at + 1 < line.size() && line[at + 1] == letter) {
            std::istringstream in(line.substr(at + 2, line.find(' ', at + 1) - at - 2));
            in.imbue(std::locale::classic());
            return bool(in >> value);
        }
    }
    return false;
}

// The first value of a "; key = value[,value...]" configuration line.
bool config_value(const std::string& line, const std::string& key, double& value) {
    const std::string prefix = "; " + key + " = ";
    if (line.compare(0, prefix.size(), prefix) != 0)
        return false;
    std::istringstream in(line.substr(prefix.size()));
    in.imbue(std::locale::classic());
    return bool(in >> value);
}

std::string format_seconds(float seconds) {
    const long total = long(seconds + 0.5f);
    char text[32];
    if (total >= 3600)
        std::snprintf(text, sizeof text, "%ldh %02ldm %02lds", total / 3600, total / 60 % 60,
                      total % 60);
    else
        std::snprintf(text, sizeof text, "%ldm %02lds", total / 60, total % 60);
    return text;
}

std::string fixed(double value, int decimals) {
    std::ostringstream out;
    out.imbue(std::locale::classic());
    out.setf(std::ios::fixed);
    out.precision(decimals);
    out << value;
    return out.str();
}

} // namespace

GCodeFilament read_gcode_filament(std::istream& gcode) {
    GCodeFilament filament;
    bool relative = false;
    double e = 0;
    for (std::string line; std::getline(gcode, line);) {
        if (line.empty())
            continue;
        if (line[0] == ';') {
            double value;
            if (config_value(line, "filament_diameter", value))
                filament.diameter_mm = value;
            else if (config_value(line, "filament_density", value))
                filament.density_g_per_cm3 = value;
            else if (config_value(line, "filament_cost", value))
                filament.cost_per_kg = value;
            else if (config_value(line, "total layers count", value))
                filament.layers = int(value);
            continue;
        }
        line = line.substr(0, line.find(';'));
        const std::string command = line.substr(0, line.find(' '));
        if (command == "M82") {
            relative = false;
        } else if (command == "M83") {
            relative = true;
        } else if (command == "G92") {
            double value;
            if (move_value(line, 'E', value))
                e = value;
        } else if (command == "G0" || command == "G1" || command == "G2" || command == "G3") {
            double value, unused;
            if (!move_value(line, 'E', value))
                continue;
            const double delta = relative ? value : value - e;
            e = relative ? e + value : value;
            // Only a move that also goes somewhere lays filament down: an E-only
            // move primes or retracts in place.
            const bool moves = move_value(line, 'X', unused) || move_value(line, 'Y', unused) ||
                               command == "G2" || command == "G3";
            if (moves && delta > 0)
                filament.extruded_mm += delta;
        }
    }
    return filament;
}

SliceSummary summarise_gcode(const std::string& path, bool per_layer) {
    SliceSummary summary;
    summary.output = path;
    {
        std::ifstream in(path);
        summary.filament = read_gcode_filament(in);
    }
    std::vector<std::vector<std::pair<int, float>>> lists;
    stratum::process_file(path, lists);
    if (lists.size() < 3 || lists[2].empty())
        return summary;
    summary.timed = true;
    summary.print_seconds = lists[2][0].second;
    for (const auto& [code, seconds] : lists[0]) {
        std::string name = stratum::extrusionRoleName(code);
        if (!name.empty())
            summary.features.emplace_back(std::move(name), seconds);
    }
    if (per_layer)
        summary.layer_seconds = lists[1];
    return summary;
}

void print_summary(std::ostream& out, const SliceSummary& summary) {
    out << "G-code written to " << summary.output << "\n";
    const GCodeFilament& filament = summary.filament;
    out << "Layers: " << filament.layers << "\n";
    if (summary.timed)
        out << "Print time: " << format_seconds(summary.print_seconds) << "\n";
    else
        out << "Print time: unknown (the G-code could not be analysed)\n";
    out << "Filament: " << fixed(filament.extruded_mm, 2) << " mm";
    // Weight and cost only from settings that say something: a density of 0
    // means "not given", not a weightless filament.
    if (filament.density_g_per_cm3 > 0 && filament.diameter_mm > 0) {
        const double radius = filament.diameter_mm / 2;
        const double grams = 3.141592653589793 * radius * radius * filament.extruded_mm / 1000 *
                             filament.density_g_per_cm3;
        out << ", " << fixed(grams, 2) << " g";
        if (filament.cost_per_kg > 0)
            out << ", cost " << fixed(grams / 1000 * filament.cost_per_kg, 2);
    }
    out << "\n";
    if (!summary.features.empty()) {
        out << "Time by feature:\n";
        for (const auto& [name, seconds] : summary.features)
            out << "  " << name << ": " << format_seconds(seconds) << "\n";
    }
    // The analysis numbers layers from -1; users count from 1.
    for (const auto& [layer, seconds] : summary.layer_seconds)
        out << "  layer " << layer + 2 << ": " << fixed(seconds, 2) << " s\n";
}

} // namespace slicecli
