#include "tools/slicecli/SettingsList.hpp"

#include <stratum/ParameterMeta.h>

#include <algorithm>
#include <vector>

namespace slicecli {

namespace {

// Multi-line defaults (G-code templates) stay on their setting's line.
std::string one_line(const std::string& text) {
    std::string line;
    for (char c : text) {
        if (c == '\n')
            line += "\\n";
        else if (c != '\r')
            line += c;
    }
    return line.empty() ? "\"\"" : line;
}

} // namespace

size_t list_settings(std::ostream& out, const std::string& pattern) {
    stratum::ParameterMetaMap metas;
    stratum::parseMetasMap(metas);
    std::vector<const stratum::ParameterMeta*> listed;
    for (const auto& [key, meta] : metas)
        if (key.find(pattern) != std::string::npos)
            listed.push_back(meta.get());
    std::sort(listed.begin(), listed.end(),
              [](const auto* a, const auto* b) { return a->name < b->name; });
    for (const stratum::ParameterMeta* meta : listed) {
        out << meta->name << "  " << meta->type << "  default " << one_line(meta->default_value);
        if (meta->unit.find_first_not_of(' ') != std::string::npos)
            out << "  unit " << meta->unit;
        if (!meta->minimum_value.empty())
            out << "  min " << meta->minimum_value;
        if (!meta->maximum_value.empty())
            out << "  max " << meta->maximum_value;
        if (!meta->options.empty()) {
            out << "  one of ";
            for (size_t k = 0; k < meta->options.size(); ++k)
                out << (k ? "|" : "") << meta->options[k].first;
        }
        out << "\n";
    }
    return listed.size();
}

} // namespace slicecli
