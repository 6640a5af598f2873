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

// The sum of the comma-separated values after `key` at the start of `line`; false when the
// line is not that one.
bool list_total(std::string_view line, std::string_view key, double& total) {
    if (!line.starts_with(key))
        return false;
    total = 0;
    std::string_view rest = line.substr(key.size());
    while (!rest.empty()) {
        const size_t comma = rest.find(',');
        double value = 0;
        if (leading_number(rest.substr(0, comma), value))
            total += value;
        if (comma == std::string_view::npos)
            break;
        rest.remove_prefix(comma + 1);
    }
    return true;
}

// One line of the file (without its newline) into the figures.
class FilamentScan {
public:
    void line(std::string_view line) {
        if (line.empty() || line[0] != ';')
            return;
        if (line.back() == '\r')
            line.remove_suffix(1);
        // The layer change tag of either dialect of reserved tags.
        if (line == ";LAYER_CHANGE" || line == "; CHANGE_LAYER") {
            ++filament_.layers;
            return;
        }
        double total = 0;
        if (list_total(line, "; filament used [mm] = ", total))
            filament_.extruded_mm = total;
        else if (list_total(line, "; filament used [g] = ", total))
            filament_.grams = total;
        else if (list_total(line, "; filament cost = ", total))
            filament_.cost = total;
    }
    const GCodeFilament& filament() const { return filament_; }

private:
    GCodeFilament filament_;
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
    // Read in large blocks and cut into lines in place: a line string per line made this the
    // longest step of a slice's summary.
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

SliceSummary summarise_gcode(const std::string& path, bool per_layer,
                             std::vector<std::vector<std::pair<int, float>>> time_lists) {
    SliceSummary summary;
    summary.output = path;
    {
        std::ifstream in(path);
        summary.filament = read_gcode_filament(in);
    }
    if (time_lists.empty())
        stratum::process_file(path, time_lists);
    if (time_lists.size() < 3 || time_lists[2].empty())
        return summary;
    summary.timed = true;
    summary.print_seconds = time_lists[2][0].second;
    for (const auto& [code, seconds] : time_lists[0]) {
        std::string name = stratum::extrusionRoleName(code);
        if (!name.empty())
            summary.features.emplace_back(std::move(name), seconds);
    }
    if (per_layer)
        summary.layer_seconds = time_lists[1];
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
    // The file weighs the filament only when its density is given: no weight means
    // "not given", not a weightless filament.
    if (filament.grams > 0) {
        out << ", " << fixed(filament.grams, 2) << " g";
        if (filament.cost > 0)
            out << ", cost " << fixed(filament.cost, 2);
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
