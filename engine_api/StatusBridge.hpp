#pragma once
// The print's status callback during a slice: progress and status texts go to
// the host's tracer, which is asked after each forwarded report whether to
// stop; the engine's warnings go to the tracer (scene road) or into the run's
// warnings (print road), and a critical one ends the slice.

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
// The kind of the need-support warning, and of every other ordinary warning.
inline constexpr const char* need_support_warning_key = "SlicingNeedSupportOn";
inline constexpr const char* slicing_warning_key = "SlicingWarning";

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
    // road. An ordinary warning (level 0) reaches the host under its kind, the
    // need-support one under need_support_warning_key, any other under
    // slicing_warning_key (numbered on the print road when that kind already
    // holds another text); a critical one (level 1 and up: the print cannot be
    // printed) ends the slice as VxSliceException with its text and model
    // object. Reports may come from several threads at once.
    void report(const Plyvex::PrintBase::SlicingStatus& status);
    // Whether the host asks to stop (false without a tracer). The tracer is
    // asked under the same lock as for the reports, from any thread.
    bool stop_requested();

private:
    void report_progress(const Plyvex::PrintBase::SlicingStatus& status);
    void report_warning(const Plyvex::PrintBase::SlicingStatus& status);

    wqglobal::Tracer* tracer_;
    ModelObjectLookup model_object_id_;
    std::map<std::string, SliceWarning>* warnings_ = nullptr;
    std::atomic<int32_t> last_percent_{0};
    std::mutex mutex_;
};

// The need-support warning's text as a person reads it: the engine joins its
// title and its advice with "#", for hosts that show them apart.
std::string need_support_warning_text(const std::string& text);

} // namespace stratum
