#pragma once

// The engine's G-code analyser behind the export's interface: it reads the file as it is
// written, is finished with post-processing on, and hands its result to the caller.

#include "engine/gcode/ExportAnalyser.hpp"
#include "engine/gcode/GCodeProcessor.hpp"
#include "engine/gcode/GCodeProcessorResult.hpp"
#include "engine/gcode/TimeOpLog.hpp"

#include <memory>

namespace Plyvex {

class ProcessorAnalyser : public ExportAnalyser {
public:
    // `result` (may be null) receives the finished analysis; the moves are kept only when
    // it asks for them.
    explicit ProcessorAnalyser(GCodeProcessorResult* result) : result_(result) {}

    void start(const Print& print, const std::string& temporary_path, bool silent_mode) override;
    void analyse(std::string_view text) override { processor_.analyse_text(text); }
    std::unique_ptr<TextAhead> read_ahead(std::string_view text) const override;
    void analyse_ahead(std::string_view text, const TextAhead* ahead) override;
    bool printable() const override;
    void mark_unprintable(const std::string& bed_type_name, unsigned extruder_id) override;
    void finish(int timelapse_warning_code, bool traditional_timelapse_supported,
                float filament_used, float flush_time) override;
    bool syncs_rewrite() const override { return true; }
    bool defers_timing() const override { return true; }
    void begin_deferred_timing() override;
    void end_deferred_timing() override;
    void read_elapsed() override { log_->read_elapsed(); }
    std::unique_ptr<DeferredTiming> take_timing() override;
    std::vector<float> run_timing(DeferredTiming& timing) override;
    ExportAnalysisTotals totals() const override;
    float elapsed_time() override { return processor_.elapsed_print_time(); }
    double extruded_volume() const override { return processor_.extruded_volume_total(); }
    std::vector<double> used_filament() const override {
        return processor_.used_filament_per_tool();
    }
    // Moves the analysis's moves, arc points and line ends into the caller's result:
    // the analyser's own result keeps the rest.
    void publish(const std::string& path, std::optional<bool> object_labels) override;
    bool export_once() const override { return result_ && result_->release_written_layers; }

    const GCodeProcessor& processor() const { return processor_; }

private:
    GCodeProcessor processor_;
    GCodeProcessorResult* result_;
    // What the processor records while the timing is deferred.
    std::unique_ptr<TimeOpLog> log_;
};

} // namespace Plyvex
