// Feeds arbitrary bytes to the stage dump reader as a slice-height dump. Whatever it reads
// must be all or nothing: the heights are either left as they were or are exactly the
// count and values the file holds. Crashes, sanitizer reports and huge allocations are
// faults.

#include "engine_api/DumpFile.hpp"

#include <scrivo/KVLog.h>

#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>

namespace {

// The reader takes a folder: one per process, removed with its file when the process ends
// normally, so runs leave nothing behind in the temporary folder.
struct ScratchFolder {
    std::filesystem::path path =
        std::filesystem::temp_directory_path() / ("plyvex_fuzz_kvnd_" + std::to_string(::getpid()));
    ScratchFolder() {
        scrivo::KVLog::Instance().set_sink([](scrivo::Level, const std::string&) {});
        std::filesystem::create_directories(path);
    }
    ~ScratchFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(path, ignored);
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const ScratchFolder scratch;
    const std::filesystem::path& directory = scratch.path;
    std::ofstream(directory / "slices_zs_0", std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    const std::vector<float> before{-1.f};
    std::vector<float> heights = before;
    stratum::loadSliceHeights(0, heights, directory.string());
    if (heights == before)
        return 0;
    int32_t count = 0;
    if (size < 8)
        std::abort();
    std::memcpy(&count, data + 4, 4);
    if (count <= 0 || heights.size() != size_t(count) || 8 + size_t(count) * 4 > size ||
        std::memcmp(heights.data(), data + 8, size_t(count) * 4) != 0)
        std::abort();
    return 0;
}
