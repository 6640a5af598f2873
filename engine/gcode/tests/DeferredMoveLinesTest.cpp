/*
 * Checks that text with deferred records in it, once passed through render_deferred_moves, equals
 * byte for byte the text written directly. The tests build two strings side by side, one with the
 * deferring calls and one with the plain writers. Moves and tags are compared one at a time and
 * then as a long text, so a record is tried both alone and between neighbours. Escaped text and
 * feed rates go through the same rendering step.
 */
#include "engine/gcode/DeferredMoveLines.hpp"
#include "engine/config/static/PrintConfig.hpp"
#include "engine/gcode/GCodeEmitter.hpp"
#include "engine/gcode/MoveLineBuilder.hpp"

#include <gtest/gtest.h>

#include <limits>
#include <optional>

namespace Plyvex {
namespace {

// The reference form of a move. The optional is tested for presence and not for its value, so an E
// of 0 still goes to append_e, while nullopt gives a line with no E at all.
std::string deferred_plain_line(double x, double y, std::optional<double> e) {
    MoveLineBuilder line("G1");
    line.append_xy(x, y);
    if (e)
        line.append_e(*e);
    return line.finish_line();
}

TEST(DeferredMoveLines, RenderAsTheBuilderWritesThem) {
    struct Case {
        double x, y;
        std::optional<double> e;
    };
    // The values sit where number formatting is touchy: half a thousandth on either side of zero,
    // ties in the last digit, very large numbers, and an E of 0 next to a missing E.
    const Case cases[] = {
        {68.417, 132.354, 0.03297},      {0, 0, std::nullopt}, {-0.0005, 0.0005, -0.8},
        {123.4565, -123.4565, 1.234565}, {1e12, -1e12, 1e9},   {0.1, 0.2, 0},
        {100, 250.0004, std::nullopt},
    };
    std::string records = "; start\n";
    std::string expected = records;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.x) + " " + std::to_string(c.y));
        std::string one;
        if (c.e)
            append_deferred_move(one, c.x, c.y, *c.e);
        else
            append_deferred_move(one, c.x, c.y);
        EXPECT_EQ(render_deferred_moves(std::move(one)), deferred_plain_line(c.x, c.y, c.e));
        // A case without E gets a plain line before it, while the third to sixth cases all have an
        // E, so their four records stand back to back.
        records += c.e ? "" : "M106 S255\n";
        expected += c.e ? "" : "M106 S255\n";
        if (c.e)
            append_deferred_move(records, c.x, c.y, *c.e);
        else
            append_deferred_move(records, c.x, c.y);
        expected += deferred_plain_line(c.x, c.y, c.e);
    }
    // No line break here: the text after the last record has to be copied even when it is an
    // unfinished line.
    records += "; end";
    expected += "; end";
    EXPECT_EQ(render_deferred_moves(std::move(records)), expected);
}

TEST(DeferredMoveLines, TextKeepsItsOwnMarkerBytes) {
    const std::string plain = "G1 X1\n";
    EXPECT_EQ(render_deferred_moves(std::string(plain)), plain);
    EXPECT_EQ(render_deferred_moves(std::string()), "");

    // A template's text with the marker byte anywhere, also twice in a row and at the end.
    const std::string custom = std::string("\x01M117 a\x01\x01 b\n") + '\x01';
    std::string escaped = custom;
    // Only the template's text is escaped, and before it is joined to the rest. Escaping the
    // joined text would also hit the marker of the move recorded just above it.
    escape_deferred_markers(escaped);
    std::string text = "; before\n";
    append_deferred_move(text, 1.5, 2.5, 0.25);
    text += escaped;
    append_deferred_move(text, 3, 4);
    EXPECT_EQ(render_deferred_moves(std::move(text)),
              "; before\nG1 X1.5 Y2.5 E.25\n" + custom + "G1 X3 Y4\n");
}

TEST(DeferredMoveLines, TagLinesRenderAsWrittenPlainly) {
    const float values[] = {0.45f, 0.2f,  1e-5f,   1234567.f,
                            0.f,   -3.5f, 3.4e38f, std::numeric_limits<float>::infinity()};
    std::string records = "; start\n";
    std::string expected = records;
    for (const float value : values)
        for (const ReservedTag tag : {ReservedTag::Width, ReservedTag::Height}) {
            SCOPED_TRACE(std::to_string(value));
            std::string one;
            append_deferred_tag_line(one, tag, value);
            std::string plain;
            append_tag_line(plain, tag, value);
            EXPECT_EQ(render_deferred_moves(std::move(one)), plain);
            append_deferred_tag_line(records, tag, value);
            // A move follows each tag record, so the two kinds of record alternate through 16
            // pairs (8 values, 2 tags).
            append_deferred_move(records, 1, 2, 0.5);
            expected += plain + "G1 X1 Y2 E.5\n";
        }
    EXPECT_EQ(render_deferred_moves(std::move(records)), expected);
}

TEST(DeferredMoveLines, FeedRatesRenderAsTheEmitterWritesThemPlainly) {
    struct Case {
        double f;
        const char* comment;
        const char* marker;
        bool comments;
    };
    const Case cases[] = {
        {1800, "", "", false},
        {1800.0004, "", ";_EXTRUDE_SET_SPEED", false},
        {0.5, "a comment", "", false},
        // A comment that is written keeps the line plain.
        {0.5, "a comment", ";_WIPE", true},
        // Held to the machine's highest speed.
        {1e9, "", "", false},
    };
    // The flag is shared beyond this test, so it is put back at the end. The checks in between are
    // EXPECTs, which do not leave the function early.
    const bool saved = comment_gcode_lines;
    PrintConfig config;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.f) + " " + c.comment + c.marker);
        comment_gcode_lines = c.comments;
        std::string texts[2];
        for (const bool defer : {false, true}) {
            GCodeEmitter writer;
            writer.configure_from_print(config);
            writer.defer_move_lines = defer;
            // The bool is the index: texts[0] is written plainly, texts[1] deferred. A new writer
            // for each keeps the first run's state out of the second.
            std::string& out = texts[defer];
            out = "G1 X1\n";
            writer.emit_feedrate(out, c.f, c.comment, c.marker);
            out += "M400\n";
            out = render_deferred_moves(std::move(out));
        }
        EXPECT_EQ(texts[1], texts[0]);
    }
    comment_gcode_lines = saved;
}

} // namespace
} // namespace Plyvex
