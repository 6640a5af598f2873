/*
 * Feeds fixed G-code lines, texts and files to the reader and compares what comes back: the words
 * of a line, its raw text, the position kept between lines and the offsets of line ends. Single
 * lines go through a helper around split_line, whole texts through parse_text, or through
 * split_text and parse_split_text, which must agree with it. File tests write a file first and
 * parse it by path. A reader carries its position from one parse into the next, and a callback
 * runs before its own line's move is applied; the expected positions depend on both.
 */
#include "engine/gcode/GCodeReader.hpp"
#include "engine/config/tests/ConfigFileFixture.hpp"
#include "engine/utils/Exception.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <charconv>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace Plyvex {
namespace {

using ReaderLine = GCodeReader::GCodeLine;

// One input line and the outcome expected of it. The words must list every axis word the reader
// accepts, because the expected mask is built from them. other_word adds the bit for valid words
// whose letter is not an axis, such as S200.
struct WordCase {
    const char* text;
    const char* command;
    std::vector<std::pair<GCodeAxis, float>> words;
    bool other_word;
};

// The text is copied into a buffer of its exact size, so any read past the end trips
// AddressSanitizer.
ReaderLine split(GCodeReader& reader, std::string_view text, std::string_view* command = nullptr,
                 size_t* consumed = nullptr) {
    std::unique_ptr<char[]> exact(new char[text.size()]);
    std::copy(text.begin(), text.end(), exact.get());
    ReaderLine line;
    std::string_view cmd;
    const char* next = reader.split_line(exact.get(), exact.get() + text.size(), line, cmd);
    // The buffer is freed when this function returns, so the caller gets an offset into the text
    // and not a pointer.
    if (consumed)
        *consumed = size_t(next - exact.get());
    if (command)
        *command = line.command();
    return line;
}

// The command runs to the first blank, so G1X10 is one command without words. A lower-case letter,
// a letter without a number and a number with other characters behind it (x10, X, X5*77) are
// dropped one by one: after X10a the Y2 on the same line still counts.
TEST(GCodeReaderSplit, WordsOfALine) {
    const WordCase cases[] = {
        {"G1 X10.5 Y-3 E.25 ;perimeter",
         "G1",
         {{GCodeAxis::X, 10.5f}, {GCodeAxis::Y, -3.f}, {GCodeAxis::E, .25f}},
         false},
        {"G1 X.5 Y-.8 Z100 F1e3",
         "G1",
         {{GCodeAxis::X, .5f}, {GCodeAxis::Y, -.8f}, {GCodeAxis::Z, 100.f}, {GCodeAxis::F, 1000.f}},
         false},
        {"G1X10", "G1X10", {}, false},
        {"G1 x10", "G1", {}, false},
        {"G1 X10a Y2", "G1", {{GCodeAxis::Y, 2.f}}, false},
        {"G1 X", "G1", {}, false},
        {"G1 X5*77", "G1", {}, false},
        // Non-finite numbers are not positions.
        {"G1 Xinf Ynan Z1e40 E-infinity F2", "G1", {{GCodeAxis::F, 2.f}}, false},
        {"  G2\tI1 J-2 P3 ; X9",
         "G2",
         {{GCodeAxis::I, 1.f}, {GCodeAxis::J, -2.f}, {GCodeAxis::P, 3.f}},
         false},
        {"M104 S200 T1", "M104", {}, true},
        {"M104 S ;", "M104", {}, false},
        {";TYPE:Outer wall", "", {}, false},
        {"", "", {}, false},
    };
    for (const WordCase& c : cases) {
        SCOPED_TRACE(c.text);
        GCodeReader reader;
        std::string_view command;
        const ReaderLine line = split(reader, c.text, &command);
        EXPECT_EQ(command, c.command);
        EXPECT_EQ(line.raw(), c.text);
        // Comparing the whole mask also catches words that should have been rejected. For G1 X10a
        // Y2 it has to equal the Y bit alone, and for G1 x10 it has to be 0.
        uint32_t mask = c.other_word ? ReaderLine::other_word_bit : 0;
        for (const auto& [axis, value] : c.words) {
            mask |= ReaderLine::axis_bit(axis);
            EXPECT_FLOAT_EQ(line.value(axis), value);
        }
        EXPECT_EQ(line.mask(), mask);
    }
}

// std::from_chars is the reference, since it rounds the decimal text straight to the nearest
// float. For example, 16777217 is 2^24 + 1, midway between the floats 16777216 and 16777218, and
// the tie goes to the even one, 16777216.
TEST(GCodeReaderSplit, NumbersReadAsTheNearestFloat) {
    // Halfway cases between two floats, more digits than a double holds, and the long
    // extrusion values of big prints, beside a sweep of usual coordinates.
    std::vector<std::string> numbers = {"16777217",
                                        "33554434",
                                        "-16777217.0",
                                        "0.1",
                                        "-0.000",
                                        "25680.12345",
                                        "9999999.99",
                                        "123456789012",
                                        "0.100000000000000005551",
                                        "7.0000005",
                                        "1.00000017881393432617187500001"};
    // The remainder keeps the sign of i, so the sweep covers both signs, and the product stays
    // below 159 million, which fits an int. For i = 1 the sum is 7.919 + 0.03125, written by
    // to_string with six decimals as 7.950250.
    for (int i = -20000; i <= 20000; ++i)
        numbers.push_back(std::to_string(i * 7919 % 3000000 / 1000.0 + i * 0.03125));
    for (const std::string& number : numbers) {
        SCOPED_TRACE(number);
        float expected = 0;
        std::from_chars(number.data(), number.data() + number.size(), expected);
        GCodeReader reader;
        const ReaderLine line = split(reader, "G1 X" + number + " Y1");
        ASSERT_TRUE(line.has(GCodeAxis::X));
        // Bits are compared because EXPECT_FLOAT_EQ accepts floats up to four units in the last
        // place apart, and because == cannot tell -0.0 from 0.0, which matters for the input
        // -0.000.
        EXPECT_EQ(std::bit_cast<uint32_t>(line.value(GCodeAxis::X)),
                  std::bit_cast<uint32_t>(expected));
    }
}

// next is the offset at which the following line starts. After the five characters of G1 X1, a
// line feed or a lone CR gives 6 and a CRLF gives 7. A NUL is not consumed, so the scan stays on
// it at 5. The raw text leaves out the line end but keeps a comment.
TEST(GCodeReaderSplit, LineEndsAndRawText) {
    struct Case {
        std::string text;
        std::string raw;
        size_t next;
    };
    const Case cases[] = {
        {"G1 X1\nG1", "G1 X1", 6},
        {"G1 X1\r\nG1", "G1 X1", 7},
        {"G1 X1\rG1", "G1 X1", 6},
        {"G1 X1 ; c\n", "G1 X1 ; c", 10},
        {std::string("G1 X1\0G1", 8), "G1 X1", 5},
        {"G1 X1", "G1 X1", 5},
        {"G1 X1\r", "G1 X1", 6},
        {"\n", "", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        GCodeReader reader;
        size_t next = 0;
        EXPECT_EQ(split(reader, c.text, nullptr, &next).raw(), c.raw);
        EXPECT_EQ(next, c.next);
    }
    // The scan stops at the end it is given, also inside a number.
    GCodeReader reader;
    // The view covers G1 X1 only, and the helper copies just those five characters, so the 2 of
    // the literal is not in the buffer and the value must be 1.
    const ReaderLine cut = split(reader, std::string_view("G1 X12", 5));
    EXPECT_FLOAT_EQ(cut.value(GCodeAxis::X), 1.f);
}

// The G92 line sees the 3 left by G0 X3, and the G3 line sees the 0 that G92 set. X stays 1
// through G01 X5 and g1 X6, so these spellings do not count as moves. G4 is no move either: its P7
// does not reach the position, while the I4 of G3 does.
TEST(GCodeReaderPosition, MovesUpdateThePositionAfterTheCallback) {
    GCodeReader reader;
    std::vector<float> x_seen;
    reader.parse_text(
        "G1 X1 Y2 F300\nG01 X5\ng1 X6\nG4 P7\nG0 X3\nG92 X0 E0\nG3 I4 X8\n",
        [&](GCodeReader& r, const ReaderLine&) { x_seen.push_back(r.position(GCodeAxis::X)); });
    EXPECT_EQ(x_seen, (std::vector<float>{0, 1, 1, 1, 1, 3, 0}));
    EXPECT_FLOAT_EQ(reader.position(GCodeAxis::X), 8);
    EXPECT_FLOAT_EQ(reader.position(GCodeAxis::I), 4);
    EXPECT_FLOAT_EQ(reader.position(GCodeAxis::Y), 2);
    EXPECT_FLOAT_EQ(reader.position(GCodeAxis::F), 300);
    EXPECT_FLOAT_EQ(reader.position(GCodeAxis::P), 0);
}

// The 7 set before the parse reads as 0 in the first callback, whose line has an E word. The
// second line has none and still shows the .5 left by the first; the third has one and shows 0
// again. The end position is 1.5 and not 2, so the amounts are not summed.
TEST(GCodeReaderPosition, RelativeExtrusionStartsEachLineFromZero) {
    GCodeReader reader;
    GCodeConfig config;
    config.use_relative_e_distances.value = true;
    reader.take_config(config);
    reader.set_position(GCodeAxis::E, 7);
    std::vector<float> seen;
    reader.parse_text("G1 X1 E.5\nG1 X2\nG1 X3 E1.5\n", [&](GCodeReader& r, const ReaderLine&) {
        seen.push_back(r.position(GCodeAxis::E));
    });
    EXPECT_EQ(seen, (std::vector<float>{0, .5f, 0}));
    EXPECT_FLOAT_EQ(reader.position(GCodeAxis::E), 1.5f);
}

// A stop takes effect after the line in hand: the third line's move is still applied, which leaves
// X at 3, and the fourth line gets no callback.
TEST(GCodeReaderText, CallbackStopsTheParseAndNulEndsTheText) {
    GCodeReader reader;
    int calls = 0;
    reader.parse_text("G1 X1\nG1 X2\nG1 X3\nG1 X4\n", [&](GCodeReader& r, const ReaderLine&) {
        if (++calls == 3)
            r.stop_parsing();
    });
    EXPECT_EQ(calls, 3);
    EXPECT_FLOAT_EQ(reader.position(GCodeAxis::X), 3);

    // The same reader parses again here, so a stop must not outlast the parse it was requested in.
    // The explicit length is needed because a view made from the literal alone would end at the
    // embedded NUL. The empty line still gets its callback.
    std::vector<std::string> raws;
    reader.parse_text(std::string_view("G1 X1\n\nG1 X2\0G1 X3\n", 20),
                      [&](GCodeReader&, const ReaderLine& line) { raws.push_back(line.raw()); });
    EXPECT_EQ(raws, (std::vector<std::string>{"G1 X1", "", "G1 X2"}));
}

// What a parse hands its callback, line by line: the line, its words and the position
// before it.
std::vector<std::string> parse_record(GCodeReader& reader, std::string_view text,
                                      const GCodeReader::SplitText* split, int stop_after = -1) {
    // The entries hold floats as bit patterns, so they match only if the values are identical,
    // including the sign of zero. Values are read for axes without a bit in the mask too, so unset
    // values must agree as well.
    std::vector<std::string> record;
    const auto callback = [&](GCodeReader& r, const ReaderLine& line) {
        std::string entry =
            line.raw() + "|" + std::string(line.command()) + "|" + std::to_string(line.mask());
        for (size_t a = 0; a < gcode_axis_count; ++a)
            entry += " " + std::to_string(std::bit_cast<uint32_t>(line.value(GCodeAxis(a)))) + "@" +
                     std::to_string(std::bit_cast<uint32_t>(r.position(GCodeAxis(a))));
        record.push_back(entry);
        // The default of -1 never matches, because the record already holds at least one entry
        // here.
        if (int(record.size()) == stop_after)
            r.stop_parsing();
    };
    if (split)
        reader.parse_split_text(text, *split, callback);
    else
        reader.parse_text(text, callback);
    // The last line's move shows up only after the parse, so the final position goes into the
    // record too.
    for (size_t a = 0; a < gcode_axis_count; ++a)
        record.push_back(std::to_string(reader.position(GCodeAxis(a))));
    return record;
}

// The direct parse is the reference for the split one. split_text is static and takes no
// configuration, so its result cannot depend on the extrusion mode; the reader has to apply that
// mode while it replays the split.
TEST(GCodeReaderText, ASplitTextReadsAsTheText) {
    const std::string_view texts[] = {
        "G1 X1 Y2 F300\nG1 X1.25 E.5 ; wall\nG92 E0\nG3 I4 J-1 X8 Y2 E.1\n",
        "G1 X1\r\nG1 X2\rG1 X3\n\n  \t G1\tX4 Y5\n; comment only\nM104 S200\nT1\n",
        // Bad and halfway words, a NUL, no line feed at the end.
        std::string_view("G1 Xa X5 Y1e3 Z16777217 E-0 F1e40\nG1 X2\0G1 X3\n", 46),
        "G1 X.00000001 Y123456789012345.6 E0.1\nG1 X1",
        "",
    };
    GCodeConfig relative;
    relative.use_relative_e_distances.value = true;
    for (const std::string_view text : texts)
        for (const bool relative_e : {false, true}) {
            SCOPED_TRACE(std::string(text) + (relative_e ? " (relative E)" : ""));
            GCodeReader direct;
            GCodeReader ahead;
            if (relative_e) {
                direct.take_config(relative);
                ahead.take_config(relative);
            }
            // A start other than zero makes the two modes give different records: with relative
            // extrusion the 3 is dropped at the first line that has an E word.
            direct.set_position(GCodeAxis::E, 3);
            ahead.set_position(GCodeAxis::E, 3);
            const GCodeReader::SplitText split = GCodeReader::split_text(text);
            // Feeds are counted over the whole text, also behind a NUL: the third text has two,
            // although parsing ends before the second. Lone CRs do not count.
            EXPECT_EQ(split.line_feeds(), size_t(std::count(text.begin(), text.end(), '\n')));
            // The two arguments may be evaluated in either order. Each call moves only its own
            // reader, so the order does not matter.
            EXPECT_EQ(parse_record(ahead, text, &split), parse_record(direct, text, nullptr));
            // Read twice, the position carries over alike.
            EXPECT_EQ(parse_record(ahead, text, &split), parse_record(direct, text, nullptr));
            // The same split serves a third time, now with a stop in the first callback, after
            // which both readers must stand at the same position.
            EXPECT_EQ(parse_record(ahead, text, &split, 1), parse_record(direct, text, nullptr, 1));
        }
}

// Queries see only the words the scan accepts: Xa does not hide the X5 behind it, the T1 in the
// comment is not found, and Xinf gives no value. Letters are matched by case.
TEST(GCodeReaderLine, WordQueriesAndRewrites) {
    GCodeReader reader;
    ReaderLine line = split(reader, "G1 Xa X5 S7 ; T1");
    EXPECT_TRUE(line.has_word('S'));
    EXPECT_FALSE(line.has_word('T'));
    EXPECT_FALSE(line.has_word('s'));
    float value = 0;
    ASSERT_TRUE(line.word_value('X', value));
    EXPECT_FLOAT_EQ(value, 5);
    EXPECT_FALSE(line.word_value('T', value));
    EXPECT_FALSE(split(reader, "G1 Xinf").word_value('X', value));

    // An absent word goes in right behind the command, and leading blanks stay; a present word is
    // replaced where it stands. With 0 decimals the point is left out as well. 3.25 at one decimal
    // becomes 3.2, because 3.25 is exact in binary and the tie goes to the even digit.
    struct Case {
        const char* text;
        GCodeAxis axis;
        double value;
        int decimals;
        const char* raw;
        const char* command;
    };
    const Case cases[] = {
        {"G1 X1 Y2", GCodeAxis::Z, 0.4, 5, "G1 Z0.40000 X1 Y2", "G1"},
        {"G1 X1 Y2", GCodeAxis::X, 3.25, 1, "G1 X3.2 Y2", "G1"},
        {"G1 X1 Y2 E3", GCodeAxis::E, 0.5, 3, "G1 X1 Y2 E0.500", "G1"},
        // A comment glued to the number goes with it.
        {"G1 X1 Y2;c", GCodeAxis::Y, 7, 1, "G1 X1 Y7.0", "G1"},
        {"G28", GCodeAxis::Z, 1, 0, "G28 Z1", "G28"},
        {"  G1 X1", GCodeAxis::F, 60, 0, "  G1 F60 X1", "G1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        ReaderLine rewritten = split(reader, c.text);
        rewritten.rewrite_word(c.axis, c.value, c.decimals);
        EXPECT_EQ(rewritten.raw(), c.raw);
        EXPECT_TRUE(rewritten.has(c.axis));
        // The line keeps the number it was given, not the rounded text: after X3.2 has been
        // written it still reports 3.25.
        EXPECT_FLOAT_EQ(rewritten.value(c.axis), float(c.value));
        EXPECT_EQ(rewritten.command(), c.command);
    }
}

class GCodeReaderFile : public ConfigFileTest {
protected:
    // Returns the raw text of the lines in file order. parse_file always gets a vector for the
    // line-end offsets; a local one takes them when the caller does not ask for them.
    std::vector<std::string> parsed_lines(const std::string& path,
                                          std::vector<size_t>* ends = nullptr) {
        GCodeReader reader;
        std::vector<std::string> lines;
        std::vector<size_t> local_ends;
        EXPECT_TRUE(reader.parse_file(
            path, [&](GCodeReader&, const ReaderLine& line) { lines.push_back(line.raw()); },
            ends ? ends : &local_ends));
        return lines;
    }
};

TEST_F(GCodeReaderFile, LineEndsOfEveryKindGiveTheSameLines) {
    const std::vector<std::string> expected = {"G1 X1", "", "  M104 S200", "G1 X2 ; last"};
    std::vector<size_t> lf_ends, crlf_ends, cr_ends;
    // parse_file drops the blanks in front of a line, so M104 comes back without its indent.
    // split_line keeps them, and so does for_each_raw_line further down, which also leaves the N1
    // in place.
    EXPECT_EQ(parsed_lines(write("lf.gcode", "G1 X1\n\n  M104 S200\nG1 X2 ; last"), &lf_ends),
              (std::vector<std::string>{"G1 X1", "", "M104 S200", "G1 X2 ; last"}));
    EXPECT_EQ(parsed_lines(write("crlf.gcode", "G1 X1\r\n\r\n  M104 S200\r\nG1 X2 ; last\r\n"),
                           &crlf_ends),
              parsed_lines(write("lf2.gcode", "G1 X1\n\n  M104 S200\nG1 X2 ; last\n")));
    EXPECT_EQ(parsed_lines(write("cr.gcode", "G1 X1\r\r  M104 S200\rG1 X2 ; last\r"), &cr_ends),
              parsed_lines(write("lf3.gcode", "G1 X1\n\n  M104 S200\nG1 X2 ; last\n")));
    EXPECT_EQ(lf_ends, (std::vector<size_t>{6, 7, 19}));
    EXPECT_EQ(crlf_ends, (std::vector<size_t>{7, 9, 22, 36}));
    EXPECT_TRUE(cr_ends.empty());

    GCodeReader reader;
    std::vector<std::string> raw;
    EXPECT_TRUE(
        reader.for_each_raw_line(write("raw.gcode", "N1 G1\r\n  X\n"),
                                 [&](const char* b, const char* e) { raw.emplace_back(b, e); }));
    EXPECT_EQ(raw, (std::vector<std::string>{"N1 G1", "  X"}));
}

// The line number goes together with the blanks around it, for N and n alike, so G1 is found as
// the command. The *77 stays attached to X5 and spoils that word, hence the first mask of 0.
TEST_F(GCodeReaderFile, LineNumbersAreDropped) {
    GCodeReader reader;
    std::vector<std::string> commands;
    std::vector<uint32_t> masks;
    std::vector<size_t> ends;
    reader.parse_file(
        write("numbered.gcode", "N123 G1 X5*77\n  n7  G1 X6\nG1 X7\n"),
        [&](GCodeReader&, const ReaderLine& line) {
            commands.emplace_back(line.command());
            masks.push_back(line.mask());
        },
        &ends);
    EXPECT_EQ(commands, (std::vector<std::string>{"G1", "G1", "G1"}));
    EXPECT_EQ(masks, (std::vector<uint32_t>{0, ReaderLine::axis_bit(GCodeAxis::X),
                                            ReaderLine::axis_bit(GCodeAxis::X)}));
    EXPECT_FLOAT_EQ(reader.position(GCodeAxis::X), 7);
}

TEST_F(GCodeReaderFile, LinesAcrossChunkBoundaries) {
    // The offsets below need a chunk_size of at least 17. The second line starts at chunk - 9, so
    // the first boundary falls inside its number, after G1 X12345, and its feed ends at chunk +
    // 11.
    const size_t chunk = GCodeFileLines::chunk_size;
    // A line that spans the first boundary, a CRLF split by the second, and a last line
    // without an end.
    std::string text(chunk - 10, ';');
    text += "\nG1 X1234567890.5 Y2\n";
    const std::string spanning_end = text;
    text.append(2 * chunk - 1 - text.size(), 'c');
    // Cutting at 2 * chunk - 6 puts the feed there and M106 in the next four bytes. The CR is then
    // the last byte of the second chunk and its LF the first of the third. If they were taken as
    // two line ends, an extra empty line would make six lines instead of five.
    text = text.substr(0, 2 * chunk - 6) + "\nM106\r\nG1 X3";
    ASSERT_EQ(text[2 * chunk - 1], '\r');
    std::vector<size_t> ends;
    const std::vector<std::string> lines = parsed_lines(write("big.gcode", text), &ends);
    ASSERT_EQ(lines.size(), 5u);
    EXPECT_EQ(lines[1], "G1 X1234567890.5 Y2");
    EXPECT_EQ(lines[3], "M106");
    EXPECT_EQ(lines[4], "G1 X3");
    EXPECT_EQ(ends,
              (std::vector<size_t>{chunk - 9, spanning_end.size(), 2 * chunk - 5, 2 * chunk + 1}));
}

TEST_F(GCodeReaderFile, UnopenableFileThrows) {
    GCodeReader reader;
    std::vector<size_t> ends;
    // Both ways of reading a file report one that cannot be opened by throwing, not by returning
    // false.
    EXPECT_THROW(reader.parse_file(
                     path("missing.gcode"), [](GCodeReader&, const ReaderLine&) {}, &ends),
                 FileIOError);
    EXPECT_THROW(reader.for_each_raw_line(path("missing.gcode"), [](const char*, const char*) {}),
                 FileIOError);
}

} // namespace
} // namespace Plyvex
