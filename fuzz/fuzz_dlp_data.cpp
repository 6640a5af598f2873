// Feeds arbitrary bytes (an int32 version, then the block) to the resin
// result record's reader, then asks the record for its statistics. A refused
// block must leave the record as it was; an accepted one holds only
// coordinates the clipper takes. Crashes, sanitizer reports and huge
// allocations are faults.

#include "facetweave/DLPData.h"

#include <scrivo/KVLog.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "fuzz/FuzzInputFile.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static Plyvex::FuzzInputFile file = [] {
        scrivo::KVLog::Instance().set_sink([](scrivo::Level, const std::string&) {});
        return Plyvex::FuzzInputFile(".dlp");
    }();
    const std::string& path = file.write(data, size);
    std::fstream in(path, std::ios::in | std::ios::binary);
    std::int32_t version = -1;
    if (!in.read(reinterpret_cast<char*>(&version), 4)) {
        version = -1;
    }
    facetweave::DLPData record;
    record.layerList().push_back({50000, {{{0, 0}, {1000, 0}, {0, 1000}}}});
    std::ostringstream before;
    record.writeBlock(before);
    if (!record.load(in, version, nullptr)) {
        std::ostringstream after;
        record.writeBlock(after);
        if (after.str() != before.str())
            std::abort();
        return 0;
    }
    for (const facetweave::DLPLayer& layer : record.layerList())
        for (const ClipperLib::Path& p : layer.paths)
            for (const ClipperLib::IntPoint& q : p)
                if (q.X > ClipperLib::hiRange || q.X < -ClipperLib::hiRange ||
                    q.Y > ClipperLib::hiRange || q.Y < -ClipperLib::hiRange)
                    std::abort();
    facetweave::SliceInfo info;
    record.calculateVolumeAreas(info);
    if (info.layerInfos.size() != record.layerList().size())
        std::abort();
    return 0;
}
