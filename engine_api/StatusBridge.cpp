#include "engine_api/StatusBridge.hpp"

#include <stratum/VxSliceException.h>

#include "engine_api/SliceWarning.hpp"

#include "engine/slicing/SlicingExceptions.hpp"

namespace stratum {

namespace {

constexpr int32_t need_support_notification = 2;
const char* const need_support_key = "SlicingNeedSupportOn";

} // namespace

StatusBridge::StatusBridge(wqglobal::Tracer* tracer, ModelObjectLookup model_object_id)
    : tracer_(tracer), model_object_id_(std::move(model_object_id)) {}

StatusBridge::StatusBridge(wqglobal::Tracer* tracer, ModelObjectLookup model_object_id,
                           std::map<std::string, SliceWarning>& warnings)
    : tracer_(tracer), model_object_id_(std::move(model_object_id)), warnings_(&warnings) {}

void StatusBridge::report(const Plyvex::PrintBase::SlicingStatus& status) {
    // Stale progress is dropped without waiting for the reports in flight.
    if (tracer_ && status.percent >= last_percent_.load()) {
        std::lock_guard lock(mutex_);
        if (status.percent >= last_percent_.load()) {
            last_percent_.store(status.percent);
            tracer_->progress(float(double(float(status.percent)) * 0.01));
            tracer_->message(status.text.c_str());
            if (tracer_->interrupt()) {
                if (warnings_)
                    throw Plyvex::SlicingError(user_cancelled_text, 0);
                throw VxSliceException(user_cancelled_text, 0);
            }
        }
    }
    if (status.percent < 0 && status.warning_level == 0 &&
        status.notification_type == need_support_notification) {
        const uint64_t object_id =
            model_object_id_ ? model_object_id_(status.warning_object_id) : 0;
        std::lock_guard lock(mutex_);
        if (warnings_)
            (*warnings_)[need_support_key] = {status.text, int64_t(object_id)};
        else if (tracer_)
            tracer_->objectWarning(need_support_key, status.text, object_id);
    }
}

} // namespace stratum
