/*
 * Turns the engine's per-mode time statistics into lists of code and seconds for the host, and
 * turns such a role code back into the role's name. Both directions read the same role table, so a
 * change there alters the lists and the name lookup together.
 */
#include "engine_api/HostTimeLists.hpp"

#include <stratum/GCodeUtilities.h>

#include "engine/slicing/ExtrusionRole.hpp"

#include <array>

namespace stratum {

namespace {

// Host codes of the extrusion roles 1 to 19.
constexpr std::array<int, 20> role_codes = {0,  20, 1,  22, 23, 24, 25, 26, 27, 28,
                                            51, 29, 30, 31, 32, 33, 34, 35, 36, 37};

int move_type_code(Plyvex::MoveType type) {
    switch (type) {
    case Plyvex::MoveType::Retract:
        return 14;
    case Plyvex::MoveType::Travel:
        return 13;
    default:
        return int(type) + 40;
    }
}

} // namespace

std::vector<std::vector<std::pair<int, float>>>
host_time_lists(const Plyvex::ModeStatistics& mode) {
    std::vector<std::pair<int, float>> kinds;
    for (const auto& [type, time] : mode.time_by_move_type)
        if (time > 0)
            kinds.emplace_back(move_type_code(type), time);
    // Role 0 and roles beyond the table are left out. Role 2 goes out as code 1, role 10 as code
    // 51.
    for (const auto& [role, time] : mode.time_by_role)
        if (time > 0 && size_t(role) > 0 && size_t(role) < role_codes.size())
            kinds.emplace_back(role_codes[size_t(role)], time);
    std::vector<std::pair<int, float>> layers;
    // Layers without time stay in, so the numbering has no gaps: three layers are numbered -1, 0
    // and 1.
    for (size_t i = 0; i < mode.time_by_layer.size(); ++i)
        layers.emplace_back(int(i) - 1, mode.time_by_layer[i]);
    std::vector<std::vector<std::pair<int, float>>> lists;
    lists.push_back(std::move(kinds));
    lists.push_back(std::move(layers));
    lists.push_back({{0, mode.time}});
    return lists;
}

std::string extrusionRoleName(int code) {
    // Starting at 1 keeps the filler in slot 0 from matching, so code 0 gives an empty name, as an
    // unknown code does.
    for (size_t role = 1; role < role_codes.size(); ++role)
        if (role_codes[role] == code)
            return Plyvex::extrusion_role_name(Plyvex::ExtrusionRole(role));
    return {};
}

} // namespace stratum
