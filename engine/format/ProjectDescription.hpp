#pragma once

// The project's description records a Model carries: who designed it, what it
// is called and which profile it was published with. Plain texts, shared by
// pointer; the project reader fills them and the project writer stores them.

#include <map>
#include <string>

namespace Plyvex {

struct ModelDesignInfo {
    std::string design_id;
    std::string designer;
    std::string designer_user_id;
};

struct ModelInfo {
    std::string cover_file;
    std::string license;
    std::string description;
    std::string copyright;
    std::string model_name;
    std::string origin;
    std::map<std::string, std::string> metadata_items;
};

struct ModelProfileInfo {
    std::string profile_title;
    std::string profile_cover;
    std::string profile_description;
    std::string profile_user_id;
    std::string profile_user_name;
};

} // namespace Plyvex
