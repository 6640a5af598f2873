/*
 * Delivers progress and step warnings to the status callback, or to standard output and the log
 * when none is set. Both reporting methods run the callback while they hold m_status_mutex, so
 * reports from several threads arrive one at a time. The mutex is recursive, so a callback may
 * report again on its own thread without a deadlock.
 */
#include "engine/print/PrintBase.hpp"

#include "engine/config/options/ConfigOptionScalars.hpp"
#include "engine/slicing/Flow.hpp"
#include "engine/utils/LogLine.hpp"

#include <cstdio>

namespace Plyvex {

PrintBase::PrintBase() : m_placeholder_parser(&m_full_print_config) {
    // The parser was given the address of m_full_print_config, which is declared ahead of it and
    // so is built first and destroyed last.
    m_cancel_status.store(0, std::memory_order_seq_cst);
    // Templates read line-width options as widths in mm, which only the flow code knows.
    m_placeholder_parser.set_line_width_resolver(
        [](const std::string& key, const ConfigOptionFloatOrPercent& option,
           const ConfigOptionResolver& config,
           uint32_t extruder) { return Flow::resolve_line_width(key, option, config, extruder); });
}

void PrintBase::report_status(int32_t percent, const std::string& message, uint32_t flags,
                              int32_t warning_step) const {
    // Object steps run side by side (support) and report from several threads.
    std::scoped_lock lock(m_status_mutex);
    if (m_status_callback) {
        SlicingStatus status;
        status.percent = percent;
        status.text = message;
        status.flags = flags;
        status.warning_step = warning_step;
        m_status_callback(status);
    } else {
        log_line_printf("Percent %d: %s\n", percent, message.c_str());
    }
}

void PrintBase::status_update_warnings(int32_t step, int32_t level, const std::string& message,
                                       const ObjectBase* object, int32_t notification_type) const {
    std::scoped_lock lock(m_status_mutex);
    // mark_table_step_done sends an empty message when stale warnings were dropped; the callback
    // gets it, while the log branch leaves it out.
    if (m_status_callback) {
        SlicingStatus status;
        status.percent = -1;
        status.text = message;
        status.flags = object ? UPDATE_PRINT_OBJECT_STEP_WARNINGS : UPDATE_PRINT_STEP_WARNINGS;
        status.warning_object_id = object ? object->id() : id();
        status.warning_step = step;
        status.notification_type = notification_type;
        status.warning_level = level;
        m_status_callback(status);
    } else if (!message.empty()) {
        scrivo::KVLog::Instance().warn("Print warning: {}", message);
    }
}

} // namespace Plyvex
