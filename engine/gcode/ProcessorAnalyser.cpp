/*
 * Runs the export's text through one G-code processor and passes on what it finds. A run begins
 * with start, takes the text in pieces, optionally split beforehand by read_ahead, and ends with
 * finish and publish. While timing is deferred the processor records into log_: take_timing gives
 * away the log filled so far and puts an empty one in its place, and run_timing plays a taken log
 * back on the same processor.
 */
#include "engine/gcode/ProcessorAnalyser.hpp"

#include "engine/print/Print.hpp"

#include <memory>
#include <utility>
#include <vector>

namespace Plyvex {

void ProcessorAnalyser::start(const Print& print, const std::string& temporary_path,
                              bool silent_mode) {
    // The reset comes before the settings below, so that they are not lost to whatever it clears.
    processor_.reset();
    processor_.configure(print.config());
    processor_.enable_stealth_mode(silent_mode);
    processor_.keep_moves(result_ != nullptr && result_->keep_moves);
    processor_.result().filename = temporary_path;
    // The export's first pass: only the rewritten copy is its output.
    processor_.rewrite_over_scratch(true);
}

namespace {

struct SplitAhead : TextAhead {
    explicit SplitAhead(GCodeReader::SplitText&& text) : split(std::move(text)) {}
    GCodeReader::SplitText split;
};

} // namespace

// The split depends on the text alone and reads no member, so it can be made before earlier text
// has been analysed.
std::unique_ptr<TextAhead> ProcessorAnalyser::read_ahead(std::string_view text) const {
    return std::make_unique<SplitAhead>(GCodeReader::split_text(text));
}

void ProcessorAnalyser::analyse_ahead(std::string_view text, const TextAhead* ahead) {
    // The cast gives null both for a null `ahead` and for another kind of TextAhead; either way
    // the text is then split here as usual.
    if (const auto* split = dynamic_cast<const SplitAhead*>(ahead))
        processor_.analyse_text(text, split->split);
    else
        processor_.analyse_text(text);
}

namespace {

struct LoggedTiming : DeferredTiming {
    explicit LoggedTiming(std::unique_ptr<TimeOpLog> recorded) : log(std::move(recorded)) {}
    std::unique_ptr<TimeOpLog> log;
};

} // namespace

void ProcessorAnalyser::begin_deferred_timing() {
    log_ = std::make_unique<TimeOpLog>();
    processor_.record_timing(log_.get());
}

void ProcessorAnalyser::end_deferred_timing() {
    // Recording is switched off before the log is run and freed, or the processor would be left
    // pointing at a destroyed log.
    processor_.record_timing(nullptr);
    // What was read after the last take (nothing, when every text's timing was taken).
    if (log_)
        processor_.run_time_log(*log_);
    log_.reset();
}

std::unique_ptr<DeferredTiming> ProcessorAnalyser::take_timing() {
    auto timing =
        std::make_unique<LoggedTiming>(std::exchange(log_, std::make_unique<TimeOpLog>()));
    // The processor still points at the log just handed out; without this, later text would be
    // recorded into a log the caller owns.
    processor_.record_timing(log_.get());
    return timing;
}

std::vector<float> ProcessorAnalyser::run_timing(DeferredTiming& timing) {
    return processor_.run_time_log(*dynamic_cast<LoggedTiming&>(timing).log);
}

bool ProcessorAnalyser::printable() const {
    return processor_.result().filament_printability.printable;
}

// A later call overwrites the detail and the filament of an earlier one.
void ProcessorAnalyser::mark_unprintable(const std::string& bed_type_name, unsigned extruder_id) {
    FilamentPrintability& printability = processor_.result().filament_printability;
    printability.printable = false;
    printability.detail = bed_type_name;
    printability.filament_id = int32_t(extruder_id);
}

void ProcessorAnalyser::finish(int timelapse_warning_code, bool traditional_timelapse_supported,
                               float filament_used, float flush_time) {
    processor_.result().timelapse_warning = timelapse_warning_code;
    processor_.result().traditional_timelapse_ok = traditional_timelapse_supported;
    processor_.finish(true, filament_used, flush_time);
}

// Works before or after publish, which copies the statistics and leaves them in place.
ExportAnalysisTotals ProcessorAnalyser::totals() const {
    const EstimateStatistics& s = processor_.result().statistics;
    ExportAnalysisTotals totals;
    totals.normal_time = s.modes[size_t(TimeMode::Normal)].time;
    totals.silent_time = s.modes[size_t(TimeMode::Stealth)].time;
    totals.model_volumes.assign(s.model_volume_per_tool.begin(), s.model_volume_per_tool.end());
    totals.wipe_tower_volumes.assign(s.wipe_tower_volume_per_tool.begin(),
                                     s.wipe_tower_volume_per_tool.end());
    totals.flush_volumes.assign(s.flush_volume_per_tool.begin(), s.flush_volume_per_tool.end());
    return totals;
}

void ProcessorAnalyser::publish(const std::string& path, std::optional<bool> object_labels) {
    if (!result_)
        return;
    // The moves, arc points and line ends are the bulk of the analysis (tens of MB
    // on a large print): handed over rather than copied, which would double the
    // export's peak memory. The analyser is done with them once published.
    GCodeProcessorResult& analysed = processor_.result();
    // Taken out before the assignment below, so that it copies empty lists.
    GCodeMoveList moves = std::exchange(analysed.moves, {});
    std::vector<Point3f> arc_points = std::exchange(analysed.arc_points, {});
    std::vector<size_t> line_end_offsets = std::exchange(analysed.line_end_offsets, {});
    *result_ = analysed;
    result_->moves = std::move(moves);
    result_->arc_points = std::move(arc_points);
    result_->line_end_offsets = std::move(line_end_offsets);
    // Set after the assignment, which brought along the temporary path given to start.
    result_->filename = path;
    // Without a value, the flag stays as the analysis left it.
    if (object_labels)
        result_->has_object_labels = *object_labels;
}

} // namespace Plyvex
