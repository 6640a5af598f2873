#include "engine/config/loaders/ConfigFileCheck.hpp"

#include "engine/config/Exception.hpp"

#include <boost/format.hpp>

#include <filesystem>

namespace Plyvex {

void refuse_unreadable_config_file(const std::string& path, uintmax_t max_bytes) {
    std::error_code ec;
    const auto status = std::filesystem::status(path, ec);
    if (ec || !std::filesystem::exists(status))
        return;
    if (!std::filesystem::is_regular_file(status))
        throw FileIOError((boost::format("Not a regular file: %1%") % path).str());
    if (max_bytes == 0)
        return;
    const uintmax_t size = std::filesystem::file_size(path, ec);
    if (!ec && size > max_bytes)
        throw FileIOError((boost::format("Configuration file %1% is %2% bytes, more than the "
                                         "limit of %3% bytes (%4% MiB) for presets and settings") %
                           path % size % max_bytes % (max_bytes / (1024 * 1024)))
                              .str());
}

} // namespace Plyvex
