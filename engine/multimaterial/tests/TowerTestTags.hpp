#pragma once

// The plain tag set the G-code processor uses outside the vendor dialect,
// installed for the towers' tests.

#include "engine/multimaterial/TowerGCodeWriter.hpp"

namespace Plyvex {

inline std::string_view tower_test_plain_tag(TowerTag tag) {
    switch (tag) {
    case TowerTag::Role:
        return "TYPE:";
    case TowerTag::Height:
        return "HEIGHT:";
    case TowerTag::Width:
        return "WIDTH:";
    case TowerTag::Start:
        return " WIPE_TOWER_START";
    case TowerTag::End:
        return " WIPE_TOWER_END";
    }
    return "";
}

inline std::string_view tower_test_spaced_tag(TowerTag tag) {
    switch (tag) {
    case TowerTag::Role:
        return " FEATURE: ";
    case TowerTag::Height:
        return " LAYER_HEIGHT: ";
    case TowerTag::Width:
        return " LINE_WIDTH: ";
    default:
        return tower_test_plain_tag(tag);
    }
}

// Installs the plain set for the life of the fixture.
struct TowerTagsInstalled {
    TowerTagsInstalled() { set_tower_tag_source(&tower_test_plain_tag); }
    ~TowerTagsInstalled() { set_tower_tag_source(nullptr); }
};

} // namespace Plyvex
