// The versioned files of a baseline series and the file operations they need.

#include "baseline/BaselineFiles.hpp"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <vector>

namespace kvbaseline {

namespace fs = std::filesystem;

bool directory_exists(const std::string& path) {
    return fs::is_directory(fs::path(path));
}

bool file_exists(const std::string& path) {
    return fs::is_regular_file(fs::path(path));
}

bool create_directories(const std::string& path) {
    if (fs::is_directory(fs::path(path)))
        return false;
    return fs::create_directories(fs::path(path));
}

// Anything already at the path, a directory included, gives false and is left untouched.
bool create_file(const std::string& path) {
    const fs::path target(path);
    if (fs::exists(target))
        return false;
    // A bare file name has no parent, and there is then nothing to create.
    if (target.has_parent_path())
        fs::create_directories(target.parent_path());
    { std::ofstream created(target, std::ios::binary); }
    // The stream reports a failed open without throwing, so this check decides the result; the
    // inner block has closed the file by then.
    return fs::is_regular_file(target);
}

bool remove_file(const std::string& path) {
    if (!fs::is_regular_file(fs::path(path)))
        return false;
    return fs::remove(fs::path(path));
}

// Peels "cube.002.kvbl" down to "cube" and "002". Versions 1, 2, 3 give 3, while 1, 2, 4 give 0;
// no match also gives 0.
int latest_version(const std::string& directory, const std::string& name) {
    std::vector<long> versions;
    for (const fs::directory_entry& entry : fs::directory_iterator(fs::path(directory))) {
        const fs::path file = entry.path().filename();
        if (file.extension() != ".kvbl")
            continue;
        const fs::path numbered = file.stem();
        if (numbered.stem() != name || numbered.extension().empty())
            continue;
        const std::string digits = numbered.extension().string().substr(1);
        if (digits.size() != 3)
            continue;
        // Only a whole decimal number is a version.
        errno = 0;
        char* end = nullptr;
        const long value = std::strtol(digits.c_str(), &end, 10);
        if (end == digits.c_str() || *end != '\0' || errno == ERANGE)
            return 0;
        versions.push_back(value);
    }
    // Directory order is unspecified, so the run can only be checked once sorted.
    std::sort(versions.begin(), versions.end());
    for (size_t i = 0; i < versions.size(); ++i)
        if (versions[i] != long(i + 1))
            return 0;
    return int(versions.size());
}

// For version 7 of "cube" the file is "cube.007.kvbl". The name is not checked here, and a rooted
// one would replace the directory when joined.
std::string versioned_file_path(const std::string& directory, const std::string& name,
                                int version) {
    char digits[16];
    std::snprintf(digits, sizeof digits, "%03d", version);
    return (fs::path(directory) / (name + "." + digits + ".kvbl")).string();
}

bool is_plain_baseline_name(const std::string& name) {
    // The explicit length 3 keeps the NUL in the set.
    if (name.find_first_of(std::string("/\\\0", 3)) != std::string::npos)
        return false;
    // Refuses two dots anywhere, so "a..b" fails too.
    if (name.find("..") != std::string::npos)
        return false;
    // "C:name" is relative to a drive's own folder on the host's platform.
    return !(name.size() >= 2 && name[1] == ':');
}

} // namespace kvbaseline
