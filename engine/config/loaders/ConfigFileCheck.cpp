#include "engine/config/loaders/ConfigFileCheck.hpp"

#include "engine/config/Exception.hpp"
#include "engine/utils/FileChecks.hpp"

#include <boost/format.hpp>

#include <filesystem>

namespace Plyvex {

void refuse_unreadable_config_file(const std::string& path, uintmax_t max_bytes) {
    refuse_non_regular_file(path);
    if (max_bytes == 0)
        return;
    std::error_code ec;
    const uintmax_t size = std::filesystem::file_size(path, ec);
    if (!ec && size > max_bytes)
        throw FileIOError((boost::format("Configuration file %1% is %2% bytes, more than the "
                                         "limit of %3% bytes (%4% MiB) for presets and settings") %
                           path % size % max_bytes % (max_bytes / (1024 * 1024)))
                              .str());
}

} // namespace Plyvex
