/*
 * Checks how painted pieces along a contour become coloured lines. The pieces lie on the first
 * side of a 10 mm square; merge_painted_lines gives one list per contour, and colour_contours
 * combines those lists with the same contours into lines for the whole outline. The last test
 * hands lists of lines directly to the run and smoothing functions.
 */
#include "engine/multimaterial/ContourColouring.hpp"

#include "testing/ScaledMillimetre.hpp"

#include <gtest/gtest.h>

#include <string>

namespace Plyvex {
namespace {

using testing_support::mm;

// A closed 10 mm square from the origin, counter-clockwise.
struct ColouringSquare {
    // `contours` points into `points`, so `points` must be declared first and keep its size; a
    // copied square would still refer to the points of its source.
    Points points{{0, 0}, {10 * mm, 0}, {10 * mm, 10 * mm}, {0, 10 * mm}};
    std::vector<GridContour> contours{{points.data(), points.data() + points.size(), false}};
};

PaintedPiece colouring_piece(double from_mm, double to_mm, int32_t color) {
    return {0, 0, Line(Point(int32_t(from_mm * mm), 0), Point(int32_t(to_mm * mm), 0)), color};
}

std::vector<int32_t> colouring_colours(const ColouredContour& contour) {
    std::vector<int32_t> out;
    for (const ContourPiece& piece : contour)
        out.push_back(piece.color);
    return out;
}

TEST(ContourColouring, PiecesOnALineSnapJoinAndClip) {
    struct Case {
        std::string name;
        std::vector<PaintedPiece> pieces;
        std::vector<PaintedPiece> merged;
    };
    // In the first case 0.05 moves to 0, 9.95 to 10 and the gap from 3 to 3.08 closes, leaving one
    // piece.
    const std::vector<Case> cases = {
        {"same colour across a 0.08 mm gap, ends snapped",
         {colouring_piece(0.05, 3, 1), colouring_piece(3.08, 9.95, 1)},
         {colouring_piece(0, 10, 1)}},
        {"other colour overlapping starts where the earlier piece ends",
         {colouring_piece(0, 6, 1), colouring_piece(5, 10, 2)},
         {colouring_piece(0, 6, 1), colouring_piece(6, 10, 2)}},
        {"piece inside an earlier one dropped",
         {colouring_piece(0, 5, 1), colouring_piece(1, 2, 2)},
         {colouring_piece(0, 5, 1)}},
        {"gap over 0.1 mm kept",
         {colouring_piece(0, 3, 1), colouring_piece(3.2, 10, 1)},
         {colouring_piece(0, 3, 1), colouring_piece(3.2, 10, 1)}},
    };
    for (const Case& c : cases) {
        ColouringSquare square;
        std::vector<PaintedPiece> pieces = c.pieces;
        const auto merged = merge_painted_lines(square.contours, pieces);
        ASSERT_EQ(merged.size(), 1u) << c.name;
        EXPECT_EQ(merged[0], c.merged) << c.name;
    }
}

TEST(ContourColouring, ContoursTakeColoursAndShortPiecesMerge) {
    ColouringSquare square;
    // The first side in colour 1 with a 0.15 mm stretch of colour 2 inside.
    std::vector<PaintedPiece> pieces = {colouring_piece(0, 4.9, 1), colouring_piece(4.9, 5.05, 2),
                                        colouring_piece(5.05, 10, 1)};
    const auto merged = merge_painted_lines(square.contours, pieces);
    const std::vector<ColouredContour> coloured = colour_contours(square.contours, merged);
    ASSERT_EQ(coloured.size(), 1u);
    // The side comes back as a single line once the short stretch has taken colour 1; the zeros
    // are the three unpainted sides.
    EXPECT_EQ(colouring_colours(coloured[0]), (std::vector<int32_t>{1, 0, 0, 0}));
    EXPECT_EQ(coloured[0][0].line, Line(Point(0, 0), Point(10 * mm, 0)));

    // Unpainted contours stay colour 0, line by line.
    const auto plain = colour_contours(square.contours, {{}});
    EXPECT_EQ(colouring_colours(plain[0]), (std::vector<int32_t>{0, 0, 0, 0}));
}

TEST(ContourColouring, RunsWrapAndShortRunsTakeTheLongNeighbour) {
    const auto line_of = [](double length_mm) {
        return Line(Point(0, 0), Point(int32_t(length_mm * mm), 0));
    };
    ColouredContour contour = {{line_of(5), 1}, {line_of(5), 2}, {line_of(5), 2}, {line_of(5), 1}};
    const auto runs = colour_runs(contour);
    ASSERT_EQ(runs.size(), 2u);
    EXPECT_EQ(runs[0], (std::pair<size_t, size_t>(1, 2)));
    EXPECT_EQ(runs[1], (std::pair<size_t, size_t>(3, 0)));
    EXPECT_DOUBLE_EQ(run_length(contour, runs[1]), 10. * mm);

    ColouredContour shortish = {
        {line_of(5), 1}, {line_of(0.15), 2}, {line_of(5), 3}, {line_of(5), 3}};
    smooth_contour_colours(shortish);
    // The short line takes colour 1 from the 5 mm before it, although the colour 3 run after it is
    // 10 mm long.
    EXPECT_EQ(colouring_colours(shortish), (std::vector<int32_t>{1, 1, 3, 3}));

    // Two lines of 0.2 mm together between lines of one colour take it.
    ColouredContour pair = {
        {line_of(5), 2}, {line_of(0.2), 1}, {line_of(0.2), 3}, {line_of(5), 2}, {line_of(5), 4}};
    smooth_contour_colours(pair);
    EXPECT_EQ(colouring_colours(pair), (std::vector<int32_t>{2, 2, 2, 2, 4}));
}

} // namespace
} // namespace Plyvex
