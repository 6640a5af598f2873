#pragma once
// The print's status callback during a slice: progress and status texts go to
// the host's tracer, which is asked after each forwarded report whether to
// stop; the need-support warning goes to the tracer (scene road) or into the
// run's warnings (print road).

#include <wqglobal/Tracer.h>

#include "engine/print/PrintBase.hpp"

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <string>

namespace stratum {

struct SliceWarning;

inline constexpr const char* user_cancelled_text = "User Cancelled";

class StatusBridge {
public:
    // The engine id of the model object of a print object, 0 for none.
    using ModelObjectLookup = std::function<uint64_t(uint64_t print_object_id)>;

    // Scene road: warnings go to the tracer (may be null: nothing is reported).
    StatusBridge(wqglobal::Tracer* tracer, ModelObjectLookup model_object_id);
    // Print road: warnings go into `warnings`, whether or not there is a tracer.
    StatusBridge(wqglobal::Tracer* tracer, ModelObjectLookup model_object_id,
                 std::map<std::string, SliceWarning>& warnings);

    // One report. Progress below the highest forwarded so far is dropped; a
    // forwarded one reaches the tracer as a fraction with its text, and a stop
    // request then ends the slice ("User Cancelled", no object): as
    // VxSliceException on the scene road, as Plyvex::SlicingError on the print
    // road. Reports may come from several threads at once.
    void report(const Plyvex::PrintBase::SlicingStatus& status);

private:
    wqglobal::Tracer* tracer_;
    ModelObjectLookup model_object_id_;
    std::map<std::string, SliceWarning>* warnings_ = nullptr;
    std::atomic<int32_t> last_percent_{0};
    std::mutex mutex_;
};

} // namespace stratum
