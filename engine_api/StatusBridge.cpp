#include "engine_api/StatusBridge.hpp"

#include <stratum/VxSliceException.h>

#include "engine_api/SliceWarning.hpp"

#include "engine/slicing/SlicingExceptions.hpp"

namespace stratum {

namespace {

constexpr int32_t need_support_notification = 2;
constexpr int32_t critical_warning_level = 1;

} // namespace

std::string need_support_warning_text(const std::string& text) {
    const size_t mark = text.find('#');
    if (mark == std::string::npos)
        return text;
    return text.substr(0, mark) + ": " + text.substr(mark + 1);
}

StatusBridge::StatusBridge(wqglobal::Tracer* tracer, ModelObjectLookup model_object_id)
    : tracer_(tracer), model_object_id_(std::move(model_object_id)) {}

StatusBridge::StatusBridge(wqglobal::Tracer* tracer, ModelObjectLookup model_object_id,
                           std::map<std::string, SliceWarning>& warnings)
    : tracer_(tracer), model_object_id_(std::move(model_object_id)), warnings_(&warnings) {}

void StatusBridge::report(const Plyvex::PrintBase::SlicingStatus& status) {
    report_progress(status);
    // A step that drops its stale warnings reports an empty text.
    if (status.percent < 0 && !status.text.empty())
        report_warning(status);
}

void StatusBridge::report_progress(const Plyvex::PrintBase::SlicingStatus& status) {
    // Stale progress is dropped without waiting for the reports in flight.
    if (!tracer_ || status.percent < last_percent_.load())
        return;
    std::lock_guard lock(mutex_);
    if (status.percent < last_percent_.load())
        return;
    last_percent_.store(status.percent);
    tracer_->progress(float(double(float(status.percent)) * 0.01));
    tracer_->message(status.text.c_str());
    if (tracer_->interrupt()) {
        if (warnings_)
            throw Plyvex::SlicingError(user_cancelled_text, 0);
        throw VxSliceException(user_cancelled_text, 0);
    }
}

bool StatusBridge::stop_requested() {
    if (!tracer_)
        return false;
    std::lock_guard lock(mutex_);
    return tracer_->interrupt();
}

void StatusBridge::report_warning(const Plyvex::PrintBase::SlicingStatus& status) {
    const uint64_t object_id = model_object_id_ ? model_object_id_(status.warning_object_id) : 0;
    // A print that cannot be printed must not pass for a slice that worked.
    if (status.warning_level >= critical_warning_level)
        throw VxSliceException(status.text, object_id);
    const bool need_support = status.notification_type == need_support_notification;
    const std::string text = need_support ? need_support_warning_text(status.text) : status.text;
    std::lock_guard lock(mutex_);
    if (warnings_) {
        if (need_support) {
            (*warnings_)[need_support_warning_key] = {text, int64_t(object_id)};
            return;
        }
        // Each other warning keeps its own entry; a repeated one replaces itself.
        std::string key = slicing_warning_key;
        for (int n = 2; warnings_->count(key) && (*warnings_)[key].message != text; ++n)
            key = std::string(slicing_warning_key) + "_" + std::to_string(n);
        (*warnings_)[key] = {text, int64_t(object_id)};
    } else if (tracer_) {
        tracer_->objectWarning(need_support ? need_support_warning_key : slicing_warning_key, text,
                               object_id);
    }
}

} // namespace stratum
