#pragma once

// What every print is: its own copy of the model, the configuration applied
// last with a template parser bound to it, the plate it slices, and the
// machinery of its steps (status reports, cancellation, the state mutex).
// PrintBaseWithState adds the step table of one kind of step.

#include "engine/config/DynamicPrintConfig.hpp"
#include "engine/config/options/Enumerations.hpp"
#include "engine/macro/PlaceholderParser.hpp"
#include "engine/model/Model.hpp"
#include "engine/model/ObjectBase.hpp"
#include "engine/print/PrintStateTable.hpp"
#include "engine/slicing/SlicingExceptions.hpp"

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <span>
#include <string>
#include <vector>

namespace Plyvex {

class PrintBase : public ObjectBase {
public:
    // One report to the status callback: progress, or a change of the
    // warnings of a step.
    struct SlicingStatus {
        // Percent done; -1 for a warning update.
        int32_t percent = 0;
        std::string text;
        // 0 for progress, or one of the two update flags below.
        uint32_t flags = 0;
        // The print's or the object's id for a warning update, else 0.
        uint64_t warning_object_id = 0;
        int32_t warning_step = -1;
        int32_t notification_type = 0;
        int32_t warning_level = 0;
    };
    static constexpr uint32_t UPDATE_PRINT_STEP_WARNINGS = 16;
    static constexpr uint32_t UPDATE_PRINT_OBJECT_STEP_WARNINGS = 32;

    using StatusCallback = std::function<void(const SlicingStatus&)>;
    using CancelCallback = std::function<void()>;

    PrintBase(const PrintBase&) = delete;
    PrintBase& operator=(const PrintBase&) = delete;
    ~PrintBase() override = default;

    virtual PrinterTechnology printer_technology() const = 0;
    // Resets every step and drops the objects.
    virtual void clear() = 0;
    virtual bool empty() const = 0;
    virtual std::vector<uint64_t> object_ids() const = 0;
    // Whether the G-code export step is done.
    virtual bool export_done() const = 0;

    const Model& model() const { return m_model; }
    Model& model() { return m_model; }
    const DynamicPrintConfig& full_print_config() const { return m_full_print_config; }
    const PlaceholderParser& placeholder_parser() const { return m_placeholder_parser; }
    PlaceholderParser& placeholder_parser() { return m_placeholder_parser; }
    int32_t plate_index() const { return m_plate_index; }
    void set_plate_index(int32_t index) { m_plate_index = index; }
    const std::string& plate_name() const { return m_plate_name; }
    void set_plate_name(const std::string& name) { m_plate_name = name; }

    // `format` expanded against `overrides` (may be null), "version", the
    // time variables, the object placeholders and, when `base` is not empty,
    // the input file names from it. The result is a bare file name (path
    // separators and ".." taken out of every name that reaches it), given
    // `extension` when it has none; empty when nothing names it. A template
    // the macro language rejects throws PlaceholderParserError.
    std::string expand_output_file_name(const std::string& format, const std::string& extension,
                                        const std::string& base,
                                        const DynamicConfig* overrides) const;

    void set_status_callback(StatusCallback callback) { m_status_callback = std::move(callback); }
    // Runs whenever a reset hits a step that had started or finished.
    void set_cancel_callback(CancelCallback callback) { m_cancel_callback = std::move(callback); }
    CancelCallback copy_cancel_callback() const { return m_cancel_callback; }

    // Asks the running steps to stop: every later step boundary and
    // raise_if_canceled throw CanceledException. The host cancels through the
    // status callback instead; this is for owners that drive a print alone.
    void cancel() { m_cancel_status.store(1); }
    bool canceled() const { return m_cancel_status.load() != 0; }
    // Throws CanceledException once the print is canceled.
    void raise_if_canceled() const {
        if (canceled())
            throw CanceledException();
    }

    // Guards the step tables of the print and of all its objects and their warnings.
    std::mutex& state_mutex() const { return m_state_mutex; }

    // Progress to the status callback; without one, "Percent %1%: %2%\n" on
    // standard output. Exceptions of the callback pass through.
    void report_status(int32_t percent, const std::string& message, uint32_t flags = 0,
                       int32_t warning_step = -1) const;
    // The warnings of a step of the print (object null) or of one of its
    // objects changed; without a callback a non-empty message is logged.
    void status_update_warnings(int32_t step, int32_t level, const std::string& message,
                                const ObjectBase* object, int32_t notification_type) const;

    // Start and finish of a step of this print's table or of one of its
    // objects' tables, under the state mutex. Both throw CanceledException,
    // changing nothing, once the print is canceled. Start is false for a done
    // step. Finish reports the step's warnings afresh (outside the mutex)
    // when it dropped stale ones, naming `object` when it is an object's step.
    template <class Step, size_t N>
    bool mark_table_step_started(PrintStateTable<Step, N>& table, Step step) {
        std::scoped_lock lock(m_state_mutex);
        raise_if_canceled();
        return table.start(step);
    }
    template <class Step, size_t N>
    uint64_t mark_table_step_done(PrintStateTable<Step, N>& table, Step step,
                                  const ObjectBase* object) {
        bool dropped = false;
        uint64_t timestamp;
        {
            std::scoped_lock lock(m_state_mutex);
            raise_if_canceled();
            timestamp = table.finish(step, dropped);
        }
        if (dropped)
            status_update_warnings(int32_t(step), 0, std::string(), object, 0);
        return timestamp;
    }

protected:
    PrintBase();

    Model m_model;
    DynamicPrintConfig m_full_print_config;
    PlaceholderParser m_placeholder_parser;
    int32_t m_plate_index = 0;
    std::string m_plate_name;
    StatusCallback m_status_callback;
    std::atomic<int32_t> m_cancel_status;
    CancelCallback m_cancel_callback = [] {};
    mutable std::mutex m_state_mutex;
    // Serialises the status callback; never held with the state mutex.
    mutable std::recursive_mutex m_status_mutex;
};

template <class Step, size_t N>
class PrintBaseWithState : public PrintBase {
public:
    using StepTable = PrintStateTable<Step, N>;

    bool is_step_done(Step step) const {
        std::scoped_lock lock(m_state_mutex);
        return m_state.is_done(step);
    }
    bool mark_step_started(Step step) { return mark_table_step_started(m_state, step); }
    uint64_t mark_step_done(Step step) { return mark_table_step_done(m_state, step, nullptr); }

    // The resets expect the caller to hold the state mutex. Each runs the
    // cancel callback when it changed anything.
    // One step alone; true when it was not fresh.
    bool reset_single_step(Step step) {
        const CancelCallback cancel = copy_cancel_callback();
        if (!m_state.reset(step))
            return false;
        cancel();
        return true;
    }
    // Exactly the listed steps; the callback runs once.
    bool reset_steps(std::span<const Step> steps) {
        const CancelCallback cancel = copy_cancel_callback();
        if (!m_state.reset(steps))
            return false;
        cancel();
        return true;
    }
    bool reset_all_steps() {
        std::array<Step, N> all;
        for (size_t i = 0; i < N; ++i)
            all[i] = Step(i);
        return reset_steps(all);
    }

    // Records a warning of the running step (see PrintStateTable).
    std::pair<int32_t, bool> record_warning(int32_t level, const std::string& message,
                                            int32_t message_id) {
        return m_state.record_warning(level, message, message_id, m_state_mutex);
    }

    // Read under the state mutex.
    const StepTable& step_table() const { return m_state; }

protected:
    PrintBaseWithState() = default;

    StepTable m_state;
};

} // namespace Plyvex
