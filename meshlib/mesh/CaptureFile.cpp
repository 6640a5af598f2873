// Opening, versioning and handing over capture files of recorded requests.
#include "facetweave/CaptureFile.h"

#include <cstdint>
#include <fstream>

#include "scrivo/KVLog.h"

namespace facetweave {

// Layout: a raw 32-bit version in the machine's byte order, then whatever save() emits. An
// existing file is emptied on opening; if opening fails, the error is logged and nothing is
// written.
void writeCaptureFile(const std::string& path, wqglobal::Serializeable& record) {
    std::fstream out(path, std::ios::out | std::ios::binary | std::ios::trunc);
    if (!out.is_open()) {
        scrivo::KVLog::Instance().error("kvndSave error. [{}]", path);
        return;
    }
    const std::int32_t version = record.version();
    out.write(reinterpret_cast<const char*>(&version), sizeof version);
    record.save(out, nullptr);
}

bool readCaptureFile(const std::string& path, wqglobal::Serializeable& record,
                     wqglobal::Tracer* tracer) {
    std::fstream in(path, std::ios::in | std::ios::binary);
    if (!in.is_open()) {
        scrivo::KVLog::Instance().error("kvndSave error. [{}]", path);
        return false;
    }
    std::int32_t version = -1;
    if (!in.read(reinterpret_cast<char*>(&version), sizeof version)) {
        // A short read may have overwritten part of version, so -1 is restored. load() still runs,
        // on a stream already in its failed state, and decides the result.
        version = -1;
    }
    return record.load(in, version, tracer);
}

} // namespace facetweave
