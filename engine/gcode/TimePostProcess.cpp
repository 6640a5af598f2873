#include "engine/gcode/GCodeProcessor.hpp"
#include "engine/gcode/ProgressText.hpp"
#include "engine/utils/Exception.hpp"
#include "engine/utils/ExclusiveFile.hpp"
#include "engine/utils/HugePageAllocator.hpp"
#include "engine/utils/LogLine.hpp"
#include "engine/utils/NumberText.hpp"
#include "engine/utils/RenameFile.hpp"
#include "engine/utils/WholeParallel.hpp"

#include <scrivo/KVLog.h>
#include <tbb/task_arena.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>

namespace Plyvex {

namespace {

constexpr const char* log_head = "Plyvex::GCodeProcessor::TimeProcessor::post_process";
// The file is read in windows cut after their last line feed; on several threads each window
// is shared out in parts of at least part_size bytes.
constexpr size_t read_size = 655360;
constexpr size_t part_size = size_t(64) << 10;
constexpr size_t flush_size = 65535;

// The command after leading blanks is `command`, followed by the end of the line, a blank,
// a line end or a comment.
bool is_command_line(std::string_view line, std::string_view command) {
    size_t i = 0;
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t'))
        ++i;
    if (line.substr(i, command.size()) != command)
        return false;
    i += command.size();
    if (i == line.size())
        return true;
    const char c = line[i];
    return c == '\t' || c == '\n' || c == '\r' || c == ' ' || c == ';';
}

// G1, G2 or G3 as the command.
bool is_motion_line(std::string_view line) {
    size_t i = 0;
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t'))
        ++i;
    if (line.size() - i < 2 || line[i] != 'G' || line[i + 1] < '1' || line[i + 1] > '3')
        return false;
    i += 2;
    if (i == line.size())
        return true;
    const char c = line[i];
    return c == '\t' || c == '\n' || c == '\r' || c == ' ' || c == ';';
}

// Lines of a text as they count in a file: every line end, and a last line without one.
int32_t line_count(std::string_view text) {
    int32_t lines = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\n')
            ++lines;
        else if (text[i] == '\r' && (i + 1 == text.size() || text[i + 1] != '\n'))
            ++lines;
    }
    if (!text.empty() && text.back() != '\n' && text.back() != '\r')
        ++lines;
    return lines;
}

std::string two_decimals(float value) {
    return float_to_string_decimal_point(value, 2);
}

struct FileClose {
    void operator()(std::FILE* file) const { std::fclose(file); }
};
using File = std::unique_ptr<std::FILE, FileClose>;

// The rewritten copy beside the input, created exclusively and owner-only: a link or
// file planted under its name is refused, never written through. Unless committed it
// is removed when it goes out of scope, so no failure leaves a partial file behind.
class TemporaryOutput {
public:
    explicit TemporaryOutput(std::string path) : path_(std::move(path)) {
        try {
            const int fd = create_exclusive_file(path_);
            file_.reset(::fdopen(fd, "wb"));
            if (!file_) {
                ::close(fd);
                std::remove(path_.c_str());
            }
        } catch (const FileIOError& error) {
            scrivo::KVLog::Instance().warn("{}: {}", log_head, error.what());
        }
    }
    ~TemporaryOutput() {
        if (file_ && !committed_) {
            file_.reset();
            std::remove(path_.c_str());
        }
    }
    TemporaryOutput(const TemporaryOutput&) = delete;
    TemporaryOutput& operator=(const TemporaryOutput&) = delete;

    bool is_open() const { return file_ != nullptr; }
    bool write(std::string_view text) {
        if (std::fwrite(text.data(), 1, text.size(), file_.get()) != text.size() ||
            std::ferror(file_.get()))
            return false;
        written_ += text.size();
        if (written_ - handed_on_ >= writeback_step)
            start_writeback();
        return true;
    }
    // Syncs and closes the file, true when every byte reached the disk; the file then
    // stays. On false it is removed.
    bool close_and_commit() {
        const bool ok = std::fflush(file_.get()) == 0 && !std::ferror(file_.get()) &&
                        ::fsync(::fileno(file_.get())) == 0;
        const bool closed = std::fclose(file_.get()) == 0;
        committed_ = ok && closed;
        if (!committed_)
            std::remove(path_.c_str());
        file_.release();
        return committed_;
    }
    const std::string& path() const { return path_; }

private:
    // Hands what was written so far to the disk without waiting for it, so that the sync at
    // the end waits only for the last part: syncing the whole of a 12 MB file took 25 ms,
    // after every other stage of the slice. A failure here shows again at the sync.
    void start_writeback() {
#if defined(__linux__)
        if (std::fflush(file_.get()) == 0)
            ::sync_file_range(::fileno(file_.get()), off_t(handed_on_),
                              off_t(written_ - handed_on_), SYNC_FILE_RANGE_WRITE);
#endif
        handed_on_ = written_;
    }

    static constexpr size_t writeback_step = size_t(1) << 20;

    std::string path_;
    File file_;
    bool committed_ = false;
    size_t written_ = 0;   // bytes
    size_t handed_on_ = 0; // bytes handed to the disk
};

struct LineOffset {
    uint32_t line = 0;
    int32_t delta = 0;
};

class PostProcessor {
public:
    PostProcessor(const TimeProcessor& times, TemporaryOutput* output,
                  std::vector<size_t>* line_ends, size_t layer_count, float filament_used,
                  float extra_seconds)
        : times_(times), output_(output), line_ends_(line_ends), layer_count_(layer_count),
          filament_used_(filament_used), extra_seconds_(extra_seconds),
          first_line_tag_(GCodeProcessor::tag_text(ReservedTag::FirstLinePlaceholder)),
          last_line_tag_(GCodeProcessor::tag_text(ReservedTag::LastLinePlaceholder)),
          time_tag_(GCodeProcessor::tag_text(ReservedTag::EstimatedTimePlaceholder)),
          layer_count_tag_(GCodeProcessor::tag_text(ReservedTag::LayerCountPlaceholder)) {
        for (size_t m = 0; m < time_mode_count; ++m) {
            const ModePlanner& planner = times_.planners[m];
            modes_[m].last_percent = 0;
            modes_[m].last_minutes = whole_minutes(planner.time);
            modes_[m].last_stop = modes_[m].last_minutes;
            modes_[m].cursor = planner.motion_line_times.begin();
        }
    }

    // One complete input line with its line end (none for a last line without one). The
    // line may stay referenced until release_input(), and by a part until it is absorbed.
    void handle_line(std::string_view line) {
        ++line_number_;
        std::string replacement;
        bool replaced = expand_placeholder(line, replacement);
        if (!replaced && !times_.disable_m73 && is_motion_line(line)) {
            const int32_t inserted = insert_progress(motion_ordinal_++);
            if (inserted > 0)
                add_offset(inserted);
        } else if (!replaced && times_.disable_m73 && is_command_line(line, "M73")) {
            replacement.clear();
            replaced = true;
        }
        if (replaced) {
            const int32_t delta = line_count(replacement) - line_count(line);
            if (delta != 0)
                add_offset(delta);
            append(replacement);
        } else {
            pass_line(line);
        }
    }

    // Copies the input lines still referenced: their buffer is about to change. A part
    // keeps them referenced, as pieces of its output, until it is absorbed.
    void release_input() {
        if (!output_) {
            if (!passed_.empty())
                pieces_.push_back({passed_.data(), 0, passed_.size()});
            kept_input_ += passed_.size();
            passed_ = {};
            return;
        }
        out_ += passed_;
        passed_ = {};
        if (out_.size() > flush_size)
            flush();
    }

    void finish() {
        const int64_t lines = int64_t(line_number_) + added_lines_ + 1;
        append("; gcode_lines = " + std::to_string(lines));
        flush();
    }

    // Whether a text can be handled in parts at once: the stops are announced by what was
    // announced before them, the progress lines by the motion line alone.
    bool parts_independent() const {
        return std::all_of(times_.planners.begin(), times_.planners.end(),
                           [](const ModePlanner& planner) {
                               return !planner.enabled || planner.stop_points.empty();
                           });
    }

    // Lines and motion lines (as handle_line counts them) of a text of whole lines.
    std::pair<uint32_t, uint64_t> count_lines(std::string_view text) const {
        uint32_t lines = 0;
        uint64_t motions = 0;
        for_each_line(text, [&](std::string_view line) {
            ++lines;
            motions += !times_.disable_m73 && is_motion_line(line);
        });
        return {lines, motions};
    }

    // The processor of the text that starts `lines` lines and `motions` motion lines after
    // this one's position, in the state this one would reach there; it keeps its output for
    // absorb(). Only where parts_independent().
    std::unique_ptr<PostProcessor> make_part(uint32_t lines, uint64_t motions) const {
        auto made = std::make_unique<PostProcessor>(times_, nullptr, nullptr, layer_count_,
                                                    filament_used_, extra_seconds_);
        PostProcessor& part = *made;
        part.line_ends_ = line_ends_ ? &part.own_line_ends_ : nullptr;
        part.line_number_ = line_number_ + lines;
        part.motion_ordinal_ = motion_ordinal_ + motions;
        part.modes_ = modes_;
        for (size_t m = 0; m < time_mode_count; ++m) {
            const ModePlanner& planner = times_.planners[m];
            if (!planner.enabled)
                continue;
            // The last motion line before the part that has a time gave the last progress
            // line (or matched it); of several entries of one motion line, the first counts.
            const auto& entries = planner.motion_line_times;
            const auto at = [&entries](uint64_t ordinal) {
                return std::lower_bound(
                    entries.begin(), entries.end(), ordinal,
                    [](const MotionLineTime& entry, uint64_t k) { return entry.motion_line < k; });
            };
            const auto from = at(motion_ordinal_);
            auto last = at(part.motion_ordinal_);
            ModeState& state = part.modes_[m];
            state.cursor = last;
            if (last == from)
                continue;
            --last;
            while (last != from && std::prev(last)->motion_line == last->motion_line)
                --last;
            state.last_percent = progress_percent(last->elapsed, planner.time);
            state.last_minutes = whole_minutes(planner.time - last->elapsed);
        }
        return made;
    }

    // The output of a part that follows this one's position (its input released, the input
    // it read still in place), as if its lines had been handled here.
    void absorb(const PostProcessor& part) {
        release_input();
        flush();
        if (line_ends_)
            for (const size_t end : part.own_line_ends_)
                line_ends_->push_back(written_ + end);
        // Gathered in out_ as the lines of this one are: written piece by piece, the runs
        // between two progress lines each cost a write of their own.
        for (const OutputPiece& piece : part.pieces_) {
            out_ += piece.input ? std::string_view(piece.input, piece.size)
                                : std::string_view(part.out_).substr(piece.begin, piece.size);
            if (out_.size() > flush_size)
                flush();
        }
        offsets_.insert(offsets_.end(), part.offsets_.begin(), part.offsets_.end());
        added_lines_ += part.added_lines_;
        line_number_ = part.line_number_;
        motion_ordinal_ = part.motion_ordinal_;
        modes_ = part.modes_;
    }

    // Calls `handle` with every line of a text, line end included: LF, CR LF or a lone CR
    // ends one, and a last line may have none.
    template <class Handle>
    static void for_each_line(std::string_view text, Handle&& handle) {
        const char* p = text.data();
        const char* const end = p + text.size();
        // Most files end lines with LF alone: then lines are found by the library's search.
        const bool has_cr = std::memchr(p, '\r', size_t(end - p)) != nullptr;
        while (p != end) {
            const char* q = p;
            if (has_cr)
                while (q != end && *q != '\n' && *q != '\r')
                    ++q;
            else if ((q = static_cast<const char*>(std::memchr(p, '\n', size_t(end - p)))) ==
                     nullptr)
                q = end;
            const char* next = q == end ? end : q + 1;
            if (q != end && *q == '\r' && next != end && *next == '\n')
                ++next;
            handle(std::string_view(p, size_t(next - p)));
            p = next;
        }
    }

    void shift(GCodeMoveList& moves) const {
        auto offset = offsets_.begin();
        int64_t shift = 0;
        for (GCodeMoveRecord& move : moves) {
            while (offset != offsets_.end() && offset->line <= move.line_no)
                shift += (offset++)->delta;
            move.line_no = uint32_t(int64_t(move.line_no) + shift);
        }
    }

private:
    struct ModeState {
        int32_t last_percent = 0;
        int32_t last_minutes = 0;
        int32_t last_stop = 0;
        decltype(ModePlanner::motion_line_times)::const_iterator cursor;
    };

    // A part's output in order: runs of input lines passed on unchanged, which it leaves in
    // the input instead of copying them (the copies of eight parts at once outweighed the
    // input), and runs of its own text in out_.
    struct OutputPiece {
        // The run's first byte in the input; null for a run of out_ from `begin`.
        const char* input = nullptr;
        size_t begin = 0;
        size_t size = 0;
    };

    // Bytes of output not written yet.
    size_t buffered() const { return out_.size() + kept_input_; }

    void add_offset(int32_t delta) {
        offsets_.push_back({line_number_, delta});
        added_lines_ += delta;
    }

    // Appends text of any number of lines, noting its line ends.
    void append(std::string_view text) {
        release_input();
        if (line_ends_) {
            const size_t base = written_ + buffered();
            const char* const begin = text.data();
            const char* const end = begin + text.size();
            for (const char* p = begin; (p = static_cast<const char*>(
                                             std::memchr(p, '\n', size_t(end - p)))) != nullptr;) {
                ++p;
                line_ends_->push_back(base + size_t(p - begin));
            }
        }
        if (!output_) {
            if (pieces_.empty() || pieces_.back().input)
                pieces_.push_back({nullptr, out_.size(), 0});
            pieces_.back().size += text.size();
        }
        out_ += text;
    }

    // Passes one input line on unchanged: most lines follow the previous one in the read
    // buffer and join its span, copied out as one block. A line feed can only be the line's
    // last character.
    void pass_line(std::string_view line) {
        if (passed_.data() + passed_.size() == line.data())
            passed_ = std::string_view(passed_.data(), passed_.size() + line.size());
        else {
            release_input();
            passed_ = line;
        }
        if (line_ends_ && !line.empty() && line.back() == '\n')
            line_ends_->push_back(written_ + buffered() + passed_.size());
    }

    void flush() {
        // A part keeps its output for absorb().
        if (!output_)
            return;
        write_out(out_);
        out_.clear();
    }

    void write_out(std::string_view text) {
        if (!output_->write(text))
            throw RuntimeError("Time estimator post process export failed.\nIs the disk full?\n");
        written_ += text.size();
    }

    // The four header placeholders; false for any other line, or a progress placeholder
    // without an enabled mode.
    bool expand_placeholder(std::string_view line, std::string& out) {
        // Every placeholder starts with '_': most lines are turned away by one character.
        if (line.size() < 3 || line[1] != '_')
            return false;
        const std::string_view tag = line.substr(1, line.size() - 2);
        const bool first = tag == first_line_tag_;
        const bool last = tag == last_line_tag_;
        if (first || last) {
            if (times_.disable_m73)
                return true;
            for (size_t m = 0; m < time_mode_count; ++m) {
                const ModePlanner& planner = times_.planners[m];
                if (!planner.enabled)
                    continue;
                out += first ? format_progress_line(planner.progress_mask, 0,
                                                    whole_minutes(planner.time))
                             : format_progress_line(planner.progress_mask, 100, 0);
                if (first && !planner.stop_points.empty()) {
                    const int32_t v = whole_minutes(planner.stop_points.front().elapsed);
                    out += format_stop_line(planner.stop_mask, std::to_string(v));
                    // The first motion line repeats no stop already announced here.
                    modes_[m].last_stop = v;
                }
            }
            return !out.empty();
        }
        if (tag == time_tag_) {
            for (size_t m = 0; m < time_mode_count; ++m)
                if (m == 0 || times_.planners[m].enabled)
                    append_statistics(m, out);
            return true;
        }
        if (tag == layer_count_tag_) {
            out = "; total layer number: " + std::to_string(layer_count_) + "\n";
            return true;
        }
        return false;
    }

    void append_statistics(size_t mode, std::string& out) const {
        const ModePlanner& planner = times_.planners[mode];
        const ModePlanner& normal = times_.planners[0];
        char text[128];
        out += "; total estimated time: " + seconds_to_dhms_text(planner.time) + "\n";
        std::snprintf(text, sizeof text, "; filament used [mm]: %0.2f\n", double(filament_used_));
        out += text;
        out += "; type_times_1 =  ";
        for (size_t t = 0; t < move_type_count; ++t)
            if (normal.time_per_move_type[t] > 0) {
                std::snprintf(text, sizeof text, "%zu,%f; ", t,
                              double(normal.time_per_move_type[t]));
                out += text;
            }
        out += "\n; type_times_2 =  ";
        for (size_t r = 0; r < extrusion_role_count; ++r)
            if (normal.time_per_role[r] > 0) {
                std::snprintf(text, sizeof text, "%zu,%f; ", r, double(normal.time_per_role[r]));
                out += text;
            }
        std::snprintf(text, sizeof text, "\n; type_times_3 =  %.3f\n", double(normal.time));
        out += text;
        if (GCodeProcessor::vendor_dialect)
            out += "; model printing time: " +
                   seconds_to_dhms_text(planner.time - planner.preparation_time) +
                   "; total estimated time: " + seconds_to_dhms_text(planner.time) + "\n";
        else
            out += "; estimated printing time (normal mode) = " +
                   seconds_to_dhms_text(extra_seconds_ + planner.time) + "\n";
    }

    // Progress lines ahead of the motion line with ordinal `k`; returns how many.
    int32_t insert_progress(uint64_t k) {
        int32_t inserted = 0;
        for (size_t m = 0; m < time_mode_count; ++m) {
            const ModePlanner& planner = times_.planners[m];
            if (!planner.enabled)
                continue;
            ModeState& state = modes_[m];
            const auto cache_end = planner.motion_line_times.end();
            while (state.cursor != cache_end && state.cursor->motion_line < k)
                ++state.cursor;
            if (state.cursor == cache_end || state.cursor->motion_line != k)
                continue;
            const float e = state.cursor->elapsed;
            const float total = planner.time;
            const int32_t p = progress_percent(e, total);
            const int32_t r = whole_minutes(total - e);
            if (p != state.last_percent || r != state.last_minutes) {
                append(format_progress_line(planner.progress_mask, p, r));
                state.last_percent = p;
                state.last_minutes = r;
                ++inserted;
            }
            inserted += insert_stop(planner, state, e);
        }
        return inserted;
    }

    // The minutes to the next stop, when they change, ahead of a motion line that starts at
    // `e` seconds.
    int32_t insert_stop(const ModePlanner& planner, ModeState& state, float e) {
        const auto& stops = planner.stop_points;
        const auto later_than = [&stops](float t) {
            return std::upper_bound(
                stops.begin(), stops.end(), t,
                [](float value, const MotionLineTime& stop) { return value < stop.elapsed; });
        };
        const auto stop = later_than(e);
        if (stop == stops.end())
            return 0;
        const int32_t v = whole_minutes(stop->elapsed - e);
        if (v == state.last_stop)
            return 0;
        if (v > 0) {
            append(format_stop_line(planner.stop_mask, std::to_string(v)));
            state.last_stop = v;
            return 1;
        }
        // Less than a minute to go: announced once, on the last motion line before the stop.
        bool last = std::next(state.cursor) == planner.motion_line_times.end();
        if (!last) {
            const float e2 = std::next(state.cursor)->elapsed;
            last = later_than(e2) != stop ||
                   (parse_double_decimal_point(two_decimals((stop->elapsed - e) / 60.f)) > 0 &&
                    parse_double_decimal_point(two_decimals((stop->elapsed - e2) / 60.f)) == 0);
        }
        if (!last)
            return 0;
        const std::string text = std::next(stop) == stops.end()
                                     ? std::to_string(v)
                                     : two_decimals((stop->elapsed - e) / 60.f);
        append(format_stop_line(planner.stop_mask, text));
        state.last_stop = v;
        return 1;
    }

    const TimeProcessor& times_;
    // Null for a part.
    TemporaryOutput* output_;
    // Null when the caller keeps no line ends.
    std::vector<size_t>* line_ends_;
    // A part's line ends, from the start of its output.
    std::vector<size_t> own_line_ends_;
    size_t layer_count_;
    float filament_used_;
    float extra_seconds_;
    std::array<ModeState, time_mode_count> modes_;
    std::string out_;
    // Of a part.
    std::vector<OutputPiece> pieces_;
    size_t kept_input_ = 0;
    // Input lines passed on since the last copy into out_ (or pieces_); they follow its text.
    std::string_view passed_;
    size_t written_ = 0;
    uint32_t line_number_ = 0;
    uint64_t motion_ordinal_ = 0;
    int64_t added_lines_ = 0;
    std::vector<LineOffset> offsets_;
    const std::string_view first_line_tag_;
    const std::string_view last_line_tag_;
    const std::string_view time_tag_;
    const std::string_view layer_count_tag_;
};

// The lines of `text` (whole lines, but for the file's last one), in parts at once when
// `in_parts`.
void handle_text(PostProcessor& processor, std::string_view text, bool in_parts) {
    const size_t parts = in_parts ? std::min(size_t(tbb::this_task_arena::max_concurrency()),
                                             text.size() / part_size)
                                  : 1;
    if (parts <= 1) {
        PostProcessor::for_each_line(text,
                                     [&](std::string_view line) { processor.handle_line(line); });
        processor.release_input();
        return;
    }
    // Parts of about equal size, each ending after a line feed.
    std::vector<std::string_view> texts;
    for (size_t begin = 0; begin < text.size();) {
        size_t end = std::min(text.size(), begin + text.size() / parts);
        if (end < text.size()) {
            const char* feed =
                static_cast<const char*>(std::memchr(text.data() + end, '\n', text.size() - end));
            end = feed ? size_t(feed - text.data()) + 1 : text.size();
        }
        texts.push_back(text.substr(begin, end - begin));
        begin = end;
    }
    std::vector<std::pair<uint32_t, uint64_t>> counts(texts.size());
    parallel_for_whole(size_t(0), texts.size(),
                       [&](size_t i) { counts[i] = processor.count_lines(texts[i]); });
    std::vector<std::unique_ptr<PostProcessor>> handlers;
    uint32_t lines = 0;
    uint64_t motions = 0;
    for (size_t i = 0; i < texts.size(); ++i) {
        handlers.push_back(processor.make_part(lines, motions));
        lines += counts[i].first;
        motions += counts[i].second;
    }
    parallel_for_whole(size_t(0), texts.size(), [&](size_t i) {
        PostProcessor& part = *handlers[i];
        PostProcessor::for_each_line(texts[i],
                                     [&](std::string_view line) { part.handle_line(line); });
        part.release_input();
    });
    for (const std::unique_ptr<PostProcessor>& part : handlers)
        processor.absorb(*part);
}

} // namespace

void TimeProcessor::post_process(const std::string& path, GCodeMoveList& moves,
                                 std::vector<size_t>* line_ends, size_t layer_count,
                                 float filament_used, float extra_seconds, bool scratch) const {
    File in(std::fopen(path.c_str(), "rb"));
    if (!in)
        throw RuntimeError("Time estimator post process export failed.\nCannot open file for "
                           "reading.\n");
    LogLine() << log_head << ":  before process " << path;
    TemporaryOutput output(path + ".postprocess");
    if (!output.is_open())
        throw RuntimeError("Time estimator post process export failed.\nCannot open file for "
                           "writing.\n");
    if (line_ends) {
        line_ends->clear();
        // A line end per 16 bytes covers generated G-code; the list grows past it if needed.
        std::error_code size_error;
        const auto bytes = std::filesystem::file_size(path, size_error);
        if (!size_error && line_ends->capacity() < bytes / 16) {
            line_ends->reserve(size_t(bytes / 16));
            advise_huge_pages(line_ends->data(), line_ends->capacity() * sizeof(size_t));
        }
    }
    PostProcessor processor(*this, &output, line_ends, layer_count, filament_used, extra_seconds);
    const bool in_parts =
        tbb::this_task_arena::max_concurrency() > 1 && processor.parts_independent();

    // The bytes read but not handled yet: the lines after the last line feed wait for the
    // next read.
    std::vector<char> buffer;
    size_t held = 0;
    for (;;) {
        buffer.resize(held + read_size);
        const size_t n = std::fread(buffer.data() + held, 1, read_size, in.get());
        if (std::ferror(in.get()))
            throw RuntimeError("Time estimator post process export failed.\nError while reading "
                               "from file.\n");
        const size_t size = held + n;
        size_t whole = size;
        if (n != 0) {
            const void* feed = ::memrchr(buffer.data(), '\n', size);
            if (!feed) {
                held = size;
                continue;
            }
            whole = size_t(static_cast<const char*>(feed) - buffer.data()) + 1;
        }
        handle_text(processor, std::string_view(buffer.data(), whole), in_parts);
        std::memmove(buffer.data(), buffer.data() + whole, size - whole);
        held = size - whole;
        if (n == 0)
            break;
    }
    buffer = {};
    processor.finish();
    bool committed = false;
    if (scratch) {
        // Removing a file of several MB took 1.5-2 ms: it goes while the sync waits for the
        // disk, and the rename then replaces nothing.
        parallel_invoke_whole(
            [&] {
                in.reset();
                std::remove(path.c_str());
            },
            [&] { committed = output.close_and_commit(); });
    } else {
        committed = output.close_and_commit();
        in.reset();
    }
    if (!committed)
        throw RuntimeError("Time estimator post process export failed.\nIs the disk full?\n");
    LogLine() << log_head << ":  after process " << path;

    processor.shift(moves);
    if (rename_file(output.path(), path)) {
        LogLine(scrivo::Level::error)
            << log_head << ":  Failed to rename the output G-code file from " << output.path()
            << " to " << path;
        throw RuntimeError("Failed to rename the output G-code file from " + output.path() +
                           " to " + path + "\nIs " + output.path() + " locked?\n");
    }
}

} // namespace Plyvex
