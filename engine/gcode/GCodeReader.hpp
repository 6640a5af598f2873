#pragma once

// Splits G-code text into lines and words and follows the machine position that the moves
// read so far have reached. Commands other than G0 to G3 and G92 are left to the caller.

#include "engine/config/static/GCodeConfig.hpp"
#include "engine/gcode/GCodeFileLines.hpp"
#include "engine/utils/LogLine.hpp"

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace Plyvex {

class DynamicPrintConfig;

// The words whose values a line keeps.
enum class GCodeAxis : uint8_t { X, Y, Z, E, F, I, J, P };
inline constexpr size_t gcode_axis_count = 8;

class GCodeReader {
public:
    class GCodeLine {
    public:
        // The line as read, without its line end, comment included.
        const std::string& raw() const { return raw_; }
        // The first word of the line ("G1", "M104", "T0", ...).
        std::string_view command() const {
            return std::string_view(raw_).substr(command_begin_, command_size_);
        }
        bool has(GCodeAxis axis) const { return mask_ & axis_bit(axis); }
        float value(GCodeAxis axis) const { return values_[size_t(axis)]; }
        // Bit a set for each axis word found; `other_word_bit` for any other upper-case word.
        uint32_t mask() const { return mask_; }
        static constexpr uint32_t other_word_bit = 1u << gcode_axis_count;
        static constexpr uint32_t axis_bit(GCodeAxis axis) { return 1u << unsigned(axis); }

        // Whether a word starting with `letter` (case-sensitive) precedes the comment.
        bool has_word(char letter) const;
        // The number of the first such word that reads up to its end.
        bool word_value(char letter, float& value) const;
        // Sets an axis word to `value` in fixed notation: replaces its number, or inserts the
        // word right after the command. Words must be separated by blanks.
        void rewrite_word(GCodeAxis axis, double value, int decimals);

        void reset();

    private:
        friend class GCodeReader;
        std::string raw_;
        std::array<float, gcode_axis_count> values_{};
        uint32_t mask_ = 0;
        uint32_t command_begin_ = 0;
        uint32_t command_size_ = 0;
    };

    // The lines of a text split into words, up to its end or a NUL. Splitting reads no state
    // of the reader, so it can run ahead on another thread; parse_split_text then reads the
    // lines as parse_text reads the text.
    class SplitText {
    public:
        // Line feeds in the whole text, past a NUL too.
        size_t line_feeds() const { return line_feeds_; }

    private:
        friend class GCodeReader;
        struct Line {
            size_t begin = 0;
            size_t size = 0;
            std::array<float, gcode_axis_count> values{};
            uint32_t mask = 0;
            uint32_t command_begin = 0;
            uint32_t command_size = 0;
        };
        std::vector<Line> lines_;
        size_t line_feeds_ = 0;
    };

    GCodeReader() = default;

    // Applies every key of `config` that the G-code options know.
    void take_config(const DynamicPrintConfig& config);
    void take_config(const GCodeConfig& config) { config_ = config; }
    const GCodeConfig& config() const { return config_; }

    // Parses the line starting at `begin` into `line` (which the caller has reset) and hands
    // out its command; returns the start of the next line. Never reads at or past `end`.
    const char* split_line(const char* begin, const char* end, GCodeLine& line,
                           std::string_view& command);
    static SplitText split_text(std::string_view text);
    // G0 to G3 and G92 copy their words into the position.
    void track_position(const GCodeLine& line, std::string_view command);

    // The callback sees the position before the line.
    template <class Callback>
    void handle_line(const char* begin, const char* end, GCodeLine& line, Callback&& callback) {
        std::string_view command;
        split_line(begin, end, line, command);
        callback(*this, std::as_const(line));
        track_position(line, command);
    }

    // Every line of a text in memory, up to its end or a NUL; a callback may call
    // stop_parsing() to end the parse after its line.
    template <class Callback>
    void parse_text(std::string_view text, Callback&& callback) {
        parsing_ = true;
        const char* p = text.data();
        const char* const end = p + text.size();
        GCodeLine line;
        while (p != end && *p != '\0') {
            line.reset();
            std::string_view command;
            p = split_line(p, end, line, command);
            callback(*this, std::as_const(line));
            track_position(line, command);
            if (!parsing_)
                break;
        }
    }

    // The lines of `text`, which `split` holds split, as parse_text(text) would read them.
    template <class Callback>
    void parse_split_text(std::string_view text, const SplitText& split, Callback&& callback) {
        parsing_ = true;
        GCodeLine line;
        for (const SplitText::Line& entry : split.lines_) {
            line.raw_.assign(text.data() + entry.begin, entry.size);
            line.values_ = entry.values;
            line.mask_ = entry.mask;
            line.command_begin_ = entry.command_begin;
            line.command_size_ = entry.command_size;
            after_split(line);
            callback(*this, std::as_const(line));
            track_position(line, line.command());
            if (!parsing_)
                break;
        }
    }
    // Every line of a file, line numbers ("N123 ") dropped; `line_ends` (may be null) receives
    // the offset past every line feed. Throws FileIOError when the file cannot be opened; false
    // when a read fails.
    template <class Callback>
    bool parse_file(const std::string& path, Callback&& callback, std::vector<size_t>* line_ends) {
        if (line_ends)
            line_ends->clear();
        LogLine() << "Plyvex::GCodeReader::parse_file:  before parse_file " << path;
        GCodeFileLines lines(path, line_ends);
        parsing_ = true;
        GCodeLine line;
        std::string_view text;
        while (lines.next(text)) {
            text = drop_line_number(text);
            line.reset();
            handle_line(text.data(), text.data() + text.size(), line, callback);
            if (!parsing_)
                break;
        }
        LogLine() << "Plyvex::GCodeReader::parse_file:  finished parse_file " << path;
        return !lines.failed();
    }

    // Every line of a file as (begin, end), unparsed. Same failures as parse_file.
    template <class Callback>
    bool for_each_raw_line(const std::string& path, Callback&& callback) {
        GCodeFileLines lines(path);
        parsing_ = true;
        std::string_view text;
        while (lines.next(text)) {
            callback(text.data(), text.data() + text.size());
            if (!parsing_)
                break;
        }
        return !lines.failed();
    }

    void stop_parsing() { parsing_ = false; }
    bool parsing() const { return parsing_; }

    // The position reached by the moves read so far; it carries over between parses.
    float position(GCodeAxis axis) const { return position_[size_t(axis)]; }
    void set_position(GCodeAxis axis, float value) { position_[size_t(axis)] = value; }
    void reset_position() { position_ = {}; }

    // Echo every parsed line to standard output.
    bool verbose = false;

private:
    static std::string_view drop_line_number(std::string_view text);
    // The words of the line at `begin` into `line`, all but its raw text; returns the end
    // of the raw text.
    static const char* split_words(const char* begin, const char* end, GCodeLine& line);
    // What reading a split line does to the reader.
    void after_split(const GCodeLine& line) {
        if (line.has(GCodeAxis::E) && config_.use_relative_e_distances.value)
            position_[size_t(GCodeAxis::E)] = 0;
        if (verbose)
            echo(line);
    }
    static void echo(const GCodeLine& line);

    GCodeConfig config_;
    std::array<float, gcode_axis_count> position_{};
    bool parsing_ = false;
};

} // namespace Plyvex
