#include "tools/slicecli/SliceSummary.hpp"

#include <stratum/GCodeUtilities.h>

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <istream>
#include <locale>
#include <sstream>
#include <string_view>
#include <system_error>
#include <vector>

namespace slicecli {

namespace {

// The number at the start of `text` as a stream in the classic locale reads it: blanks
// skipped, then [+-] digits [. digits] [e [+-] digits]; false when that has no digit, when
// an exponent has none, or when the value overflows.
bool leading_number(std::string_view text, double& value) {
    size_t at = 0;
    while (at < text.size() && (text[at] == ' ' || (text[at] >= '\t' && text[at] <= '\r')))
        ++at;
    const auto digits = [&text](size_t from) {
        size_t to = from;
        while (to < text.size() && text[to] >= '0' && text[to] <= '9')
            ++to;
        return to;
    };
    const bool plus = at < text.size() && text[at] == '+';
    const size_t begin = plus ? at + 1 : at;
    size_t end = begin + (begin < text.size() && text[begin] == '-' && !plus ? 1 : 0);
    const size_t whole = end;
    end = digits(end);
    size_t mantissa = end - whole;
    if (end < text.size() && text[end] == '.') {
        const size_t fraction = end + 1;
        end = digits(fraction);
        mantissa += end - fraction;
    }
    if (mantissa == 0)
        return false;
    bool negative_exponent = false;
    if (end < text.size() && (text[end] == 'e' || text[end] == 'E')) {
        size_t exponent = end + 1;
        if (exponent < text.size() && (text[exponent] == '+' || text[exponent] == '-')) {
            negative_exponent = text[exponent] == '-';
            ++exponent;
        }
        end = digits(exponent);
        if (end == exponent)
            return false; // the stream takes the 'e' and then cannot convert
    }
    double parsed = 0;
    const auto [stop, error] = std::from_chars(text.data() + begin, text.data() + end, parsed);
    if (error == std::errc::result_out_of_range) {
        if (!negative_exponent)
            return false;
        parsed = text[begin] == '-' ? -0.0 : 0.0; // underflow reads as zero
    } else if (error != std::errc() || stop != text.data() + end) {
        return false;
    }
    value = parsed;
    return true;
}

// The number after `letter` among the words of a move, or false.
bool move_value(std::string_view line, char letter, double& value) {
    for (size_t at = line.find(' '); at != std::string_view::npos; at = line.find(' ', at + 1)) {
        if (at + 1 < line.size() && line[at + 1] == letter) {
            const size_t next = line.find(' ', at + 1);
            const size_t from = at + 2;
            return leading_number(line.substr(from, next == std::string_view::npos
                                                        ? std::string_view::npos
                                                        : next - from),
                                  value);
        }
    }
    return false;
}

// The first value of a "; key = value[,value...]" configuration line.
bool config_value(std::string_view line, std::string_view key, double& value) {
    if (line.size() < key.size() + 5 || line.substr(0, 2) != "; " ||
        line.substr(2, key.size()) != key || line.substr(2 + key.size(), 3) != " = ")
        return false;
    return leading_number(line.substr(key.size() + 5), value);
}

// One line of the file (without its newline) into the running totals.
class FilamentScan {
public:
    void line(std::string_view line) {
        if (line.empty())
            return;
        if (line[0] == ';') {
            double value;
            if (config_value(line, "filament_diameter", value))
                filament_.diameter_mm = value;
            else if (config_value(line, "filament_density", value))
                filament_.density_g_per_cm3 = value;
            else if (config_value(line, "filament_cost", value))
                filament_.cost_per_kg = value;
            else if (config_value(line, "total layers count", value))
                filament_.layers = int(value);
            return;
        }
        line = line.substr(0, line.find(';'));
        const std::string_view command = line.substr(0, line.find(' '));
        if (command == "M82") {
            relative_ = false;
        } else if (command == "M83") {
            relative_ = true;
        } else if (command == "G92") {
            double value;
            if (move_value(line, 'E', value))
                e_ = value;
        } else if (command == "G0" || command == "G1" || command == "G2" || command == "G3") {
            double value, unused;
            if (!move_value(line, 'E', value))
                return;
            const double delta = relative_ ? value : value - e_;
            e_ = relative_ ? e_ + value : value;
            // Only a move that also goes somewhere lays filament down: an E-only
            // move primes or retracts in place.
            const bool moves = move_value(line, 'X', unused) || move_value(line, 'Y', unused) ||
                               command == "G2" || command == "G3";
            if (moves && delta > 0)
                filament_.extruded_mm += delta;
        }
    }
    const GCodeFilament& filament() const { return filament_; }

private:
    GCodeFilament filament_;
    bool relative_ = false;
    double e_ = 0;
};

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
    // Read in large blocks and cut into lines in place: a line string and a string
    // stream per number made this the longest step of a slice's summary.
    FilamentScan scan;
    std::vector<char> block(size_t(1) << 20);
    std::string carried;
    for (;;) {
        gcode.read(block.data(), std::streamsize(block.size()));
        const size_t n = size_t(gcode.gcount());
        if (n == 0)
            break;
        const char* p = block.data();
        const char* const end = p + n;
        while (p != end) {
            const char* q = static_cast<const char*>(std::memchr(p, '\n', size_t(end - p)));
            if (q == nullptr) {
                carried.append(p, end);
                break;
            }
            if (carried.empty()) {
                scan.line(std::string_view(p, size_t(q - p)));
            } else {
                carried.append(p, q);
                scan.line(carried);
                carried.clear();
            }
            p = q + 1;
        }
    }
    if (!carried.empty())
        scan.line(carried);
    return scan.filament();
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
