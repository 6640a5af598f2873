#pragma once
// The host's callback object: long operations of stratum and facetweave
// report progress and texts through it and ask it whether to stop.
// The host implements it; the operations keep the host's slot order.

#include <cstdint>
#include <map>
#include <string>

namespace wqglobal {

// A keyed notice the host collected during a slice.
struct TracerNotice {
    std::string message;
    std::uint64_t objectId = 0; // engine object id
};

class Tracer {
public:
    // Progress as a fraction from 0 to 1.
    virtual void progress(float fraction) = 0;
    // True asks the running operation to stop.
    virtual bool interrupt() = 0;
    virtual void message(const char* text) = 0;
    virtual void failed(const char* text) = 0;
    virtual int noticeCount() { return 0; }
    virtual std::map<std::string, TracerNotice> notices() { return {}; }
    // A warning about one model object, e.g. the key "SlicingNeedSupportOn".
    virtual void objectWarning(const std::string& /*key*/, const std::string& /*text*/,
                               std::uint64_t /*objectId*/) {}

    virtual ~Tracer() = default;
};

} // namespace wqglobal
