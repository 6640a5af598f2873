#pragma once

// The state of every step of a print or of a print object: state, timestamp
// and the warnings raised by the step's latest run, plus the step running now.
// The owning print's state mutex guards a table; the operations here expect
// the caller to hold it, except record_warning, which takes it itself.

#include "engine/print/PrintStep.hpp"
#include "engine/utils/Exception.hpp"

#include <algorithm>
#include <array>
#include <cstdint>
#include <mutex>
#include <span>
#include <string>
#include <utility>
#include <vector>

namespace Plyvex {

// The next value of the process-wide step timestamp counter shared by all
// tables; the first value handed out is 1.
uint64_t next_step_timestamp();

struct PrintStepWarning {
    // 0 warning, 1 critical.
    int32_t level = 0;
    // Raised again during the latest run of the step.
    bool current = false;
    std::string message;
    // 0: warnings are told apart by their text.
    int32_t message_id = 0;
};

template <class Step, size_t N>
class PrintStateTable {
public:
    struct Entry {
        PrintStepState state = PrintStepState::Fresh;
        uint64_t timestamp = 0;
        std::vector<PrintStepWarning> warnings;
    };

    const Entry& entry(Step step) const { return m_entries.at(index(step)); }
    bool is_done(Step step) const { return entry(step).state == PrintStepState::Done; }
    // -1 when no step runs.
    int32_t active_step() const { return m_active_step; }

    // False, and nothing changes, for a done step. Otherwise the step starts
    // anew: its warnings are no longer current and it becomes the active step.
    bool start(Step step) {
        Entry& e = m_entries.at(index(step));
        if (e.state == PrintStepState::Done)
            return false;
        e.state = PrintStepState::Started;
        e.timestamp = next_step_timestamp();
        clear_current(e);
        m_active_step = int32_t(index(step));
        return true;
    }

    // Marks the step done and drops the warnings not raised again since it
    // started (the others keep their order). `dropped` tells whether any went.
    uint64_t finish(Step step, bool& dropped) {
        Entry& e = m_entries.at(index(step));
        e.state = PrintStepState::Done;
        e.timestamp = next_step_timestamp();
        m_active_step = -1;
        const size_t before = e.warnings.size();
        std::erase_if(e.warnings, [](const PrintStepWarning& w) { return !w.current; });
        dropped = e.warnings.size() != before;
        return e.timestamp;
    }

    // Back to fresh; true when the step was not. The warnings stay, no longer
    // current, and no step is active any more.
    bool reset(Step step) { return reset(std::span<const Step>(&step, 1)); }

    // Exactly the listed steps; when any changed, the warnings of all listed
    // steps are no longer current and no step is active.
    bool reset(std::span<const Step> steps) {
        bool any = false;
        for (Step step : steps) {
            Entry& e = m_entries.at(index(step));
            if (e.state != PrintStepState::Fresh) {
                e.state = PrintStepState::Fresh;
                e.timestamp = next_step_timestamp();
                any = true;
            }
        }
        if (any) {
            for (Step step : steps)
                clear_current(m_entries.at(index(step)));
            m_active_step = -1;
        }
        return any;
    }

    // Records a warning of the active step under `mutex`: one with the same
    // id (or, for id 0, an id-0 warning with the same text) is updated and
    // made current, any other is appended. Returns the active step and
    // whether the caller must report the warning: false only when an equal
    // warning was current already. Throws LogicError when no step runs.
    std::pair<int32_t, bool> record_warning(int32_t level, const std::string& message,
                                            int32_t message_id, std::mutex& mutex) {
        std::scoped_lock lock(mutex);
        if (m_active_step < 0)
            throw LogicError("A warning was raised while no step was running: " + message);
        std::vector<PrintStepWarning>& warnings = m_entries[size_t(m_active_step)].warnings;
        auto it = std::find_if(warnings.begin(), warnings.end(), [&](const PrintStepWarning& w) {
            return message_id != 0 ? w.message_id == message_id
                                   : w.message_id == 0 && w.message == message;
        });
        if (it == warnings.end()) {
            warnings.push_back({level, true, message, message_id});
            return {m_active_step, true};
        }
        if (it->message == message && it->level == level) {
            const bool was_current = it->current;
            it->current = true;
            return {m_active_step, !was_current};
        }
        it->message = message;
        it->level = level;
        it->current = true;
        return {m_active_step, true};
    }

private:
    static size_t index(Step step) { return size_t(step); }
    static void clear_current(Entry& e) {
        for (PrintStepWarning& w : e.warnings)
            w.current = false;
    }

    std::array<Entry, N> m_entries;
    int32_t m_active_step = -1;
};

} // namespace Plyvex
