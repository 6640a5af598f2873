#pragma once

// The G-code analyser as the export sees it: it reads every text as it is written, then
// times and post-processes the finished file. The export runs without one (the text only
// goes to the file), so the analyser plugs in here instead of being named by the writer.

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace Plyvex {

class Print;

// What the print statistics take from a finished analysis.
struct ExportAnalysisTotals {
    // Seconds of the normal and the silent time mode.
    float normal_time = 0;
    float silent_time = 0;
    // (extruder id, mm³) of the model, the wipe tower and the flushes; the first table is
    // the one the statistics keep per extruder.
    std::vector<std::pair<size_t, double>> model_volumes;
    std::vector<std::pair<size_t, double>> wipe_tower_volumes;
    std::vector<std::pair<size_t, double>> flush_volumes;
};

// What an analyser works out from a text before its turn to read it.
class TextAhead {
public:
    virtual ~TextAhead() = default;
};

// The timing of texts an analyser read without timing them (ExportAnalyser::take_timing).
class DeferredTiming {
public:
    virtual ~DeferredTiming() = default;
};

class ExportAnalyser {
public:
    virtual ~ExportAnalyser() = default;

    // A fresh analysis configured from the print, for the file being written at
    // `temporary_path`; `silent_mode` enables the silent time estimate.
    virtual void start(const Print& print, const std::string& temporary_path, bool silent_mode) = 0;
    // The next written text, in file order.
    virtual void analyse(std::string_view text) = 0;
    // The part of reading `text` that needs nothing read before it, done ahead on any thread
    // while earlier texts are read; null when the analyser does nothing ahead.
    virtual std::unique_ptr<TextAhead> read_ahead(std::string_view /*text*/) const {
        return nullptr;
    }
    // Reads the next text as analyse(text) does, given what read_ahead gave for it (may be
    // null).
    virtual void analyse_ahead(std::string_view text, const TextAhead* /*ahead*/) { analyse(text); }
    // Whether the analyser can read texts on one thread while another times the texts read
    // before (begin_deferred_timing).
    virtual bool defers_timing() const { return false; }
    // From here to end_deferred_timing the texts read are not timed as they are read: each
    // take_timing hands over the timing of what was read since the last one, and run_timing
    // runs the timings in the order taken, on another thread than the reading while later
    // texts are read. Meanwhile nothing but analyse, analyse_ahead, extruded_volume,
    // read_elapsed and take_timing is called on the reading side. Only where defers_timing().
    virtual void begin_deferred_timing() {}
    virtual void end_deferred_timing() {}
    // The elapsed time (elapsed_time) as it stands after what was read so far, given by the
    // run_timing of the timing it falls in.
    virtual void read_elapsed() {}
    virtual std::unique_ptr<DeferredTiming> take_timing() { return nullptr; }
    // The elapsed times read in `timing`, in order.
    virtual std::vector<float> run_timing(DeferredTiming& /*timing*/) { return {}; }
    // Whether the plate suits the print so far, and the record that it does not.
    virtual bool printable() const = 0;
    virtual void mark_unprintable(const std::string& bed_type_name, unsigned extruder_id) = 0;
    // After the last text: computes the times and rewrites the file at the temporary path
    // with its time and progress lines.
    virtual void finish(int timelapse_warning_code, bool traditional_timelapse_supported,
                        float filament_used, float flush_time) = 0;
    // Whether finish() writes that file anew and syncs what it wrote: the first writing
    // then need not wait for the disk.
    virtual bool syncs_rewrite() const { return false; }
    virtual ExportAnalysisTotals totals() const = 0;
    // While the layers are written: seconds of print time so far, and mm³ extruded so far
    // by all tools (a total that never falls), from which each layer's flow follows.
    virtual float elapsed_time() { return 0; }
    virtual double extruded_volume() const { return 0; }
    // mm of filament each tool (by id) used in what was read so far; empty when the analyser
    // does not follow the filament.
    virtual std::vector<double> used_filament() const { return {}; }
    // Hands the finished analysis to the caller's result, named after the final path;
    // `object_labels` (when given) tells whether the file declares its objects.
    virtual void publish(const std::string& path, std::optional<bool> object_labels) = 0;
    // The caller exports the print once and keeps nothing of it: the export may free each
    // layer once written (engine/print/WrittenLayerRelease.hpp).
    virtual bool export_once() const { return false; }
};

} // namespace Plyvex
