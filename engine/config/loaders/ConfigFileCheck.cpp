#include "engine/config/loaders/ConfigFileCheck.hpp"

#include "engine/config/Exception.hpp"
#include "engine/utils/FileChecks.hpp"

#include <boost/format.hpp>

#include <filesystem>

namespace Plyvex {

void refuse_unreadable_file(const std::string& path, uintmax_t max_bytes, const char* kind,
                            const char* kept_for) {
    refuse_non_regular_file(path);
    if (max_bytes == 0)
        return;
    std::error_code ec;
    const uintmax_t size = std::filesystem::file_size(path, ec);
    if (!ec && size > max_bytes)
        throw FileIOError((boost::format("%1% %2% is %3% bytes, more than the limit of %4% bytes "
                                         "(%5% MiB) %6%") %
                           kind % path % size % max_bytes % (max_bytes / (1024 * 1024)) % kept_for)
                              .str());
}

void refuse_unreadable_config_file(const std::string& path, uintmax_t max_bytes) {
    refuse_unreadable_file(path, max_bytes, "Configuration file", "for presets and settings");
}

} // namespace Plyvex
