// Clipping results held to the exact answer of their inputs (ExactFill): the
// filled region the inputs' winding numbers select, its outline and its area
// in rational arithmetic. Each case is a reduced input on which the engine
// once returned a wrong region.

#include "engine/geometry/clipper/Clipper.hpp"
#include "engine/geometry/clipper/tests/ExactFill.hpp"
#include "engine/geometry/clipper/tests/PathFixtures.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace Plyvex::ClipperLib {
namespace {

struct ExactCase {
    const char* what;
    Paths subject;
    Paths clip;
    ClipType type;
    FillRule fill;
    uint32_t options;
    int32_t sample_step; // grid of the sample points of the winding check
};

// The case's result; a failed run fails the test.
Paths clipped(const ExactCase& c) {
    return test::clip_closed(c.subject, c.clip, c.type, c.fill, c.options);
}

void expect_exact_answer(const ExactCase& c) {
    SCOPED_TRACE(c.what);
    oracle::Run run;
    run.subject = c.subject;
    run.clip = c.clip;
    run.type = c.type;
    run.subject_fill = run.clip_fill = c.fill;
    const Paths out = clipped(c);
    EXPECT_EQ(oracle::first_wrong_point(run, out, c.sample_step, 0.5), std::nullopt);
    const oracle::ExactFill fill = oracle::exact_fill(run);
    EXPECT_EQ(oracle::first_departure(run, fill, out, {1.0}), std::nullopt);
    if (c.options & ClipperEngine::option_strictly_simple) {
        EXPECT_EQ(oracle::not_strictly_simple(out), std::nullopt);
    }
}

// The signed areas of the result's rings, smallest first.
std::vector<double> sorted_ring_areas(const ExactCase& c) {
    std::vector<double> areas;
    for (const Path& p : clipped(c))
        areas.push_back(path_signed_area(p));
    std::sort(areas.begin(), areas.end());
    return areas;
}

struct NamedPaths {
    const char* what;
    Paths subject;
};

// Each subject's union under the non-zero rule, plain and strictly simple.
template <size_t N>
void expect_non_zero_unions(const NamedPaths (&cases)[N]) {
    for (const NamedPaths& c : cases)
        for (const uint32_t options : {0u, ClipperEngine::option_strictly_simple})
            expect_exact_answer(
                {c.what, c.subject, {}, ClipType::Union, FillRule::NonZero, options, 1});
}

// Long edges of two shapes that nearly coincide, as where a wall and the
// infill of a CAD model meet: the union must not keep a zero-width needle of
// the wrong fill between them.
TEST(ClipperExactAnswer, NearlyCoincidentLongEdges) {
    const ExactCase cases[] = {
        // The second shape's side runs through vertices within a unit of the
        // first's edge, on its inner side: the edges leave their common
        // vertex in an order rounding cannot tell.
        {"edges leaving one vertex within a unit of each other",
         {{{-731141, 291914},
           {46177269, -101958589},
           {61652545, -116864575},
           {17297994, -20180950}},
          {{4031622, -16927541},
           {42870429, -101588000},
           {46177269, -101958589},
           {30610088, -68025396},
           {14901712, -33784429},
           {-731141, 291914}}},
         {},
         ClipType::Union,
         FillRule::Positive,
         0,
         1 << 20},
        // Vertices of one side fall on both sides of the other edge: the
        // edges cross where their rounded positions still agree.
        {"edges crossing where their rounded positions agree",
         {{{805594, -83730},
           {3604769, -5897005},
           {6401232, -11704652},
           {9226711, -17572553},
           {12094863, -23529079},
           {19517936, -18285152},
           {10644686, 142649}},
          {{735649, -6985667}, {9756599, -25720209}, {12094865, -23529081}, {805594, -83730}}},
         {},
         ClipType::Union,
         FillRule::Positive,
         0,
         1 << 18},
        // Two edges 60 mm long, 3 units apart at one end and crossing in the
        // middle: the crossing belongs where the exact lines meet, not
        // millions of units along them where rounding first shows it.
        {"edges crossing at a shallow angle",
         {{{-13720291, 12942427},
           {-20561441, 29126956},
           {-40649521, 37563179},
           {-35015118, 61044826},
           {174085, 883425}},
          {{174083, 883425}, {-35015115, 61044827}, {-12430261, 33882990}}},
         {},
         ClipType::Union,
         FillRule::Negative,
         0,
         1 << 20},
        // Long, nearly vertical slivers whose crossings round above the
        // scanbeam that finds them.
        {"a crossing rounded above the scanbeam stays in it",
         {{{15, 263261},
           {7, 145009},
           {9, 187890},
           {9, 115631},
           {6, 102873},
           {19, 325911},
           {6, 112963}},
          {{18, 254761},
           {19, 306701},
           {8, 137889},
           {12, 187221},
           {19, 293044},
           {16, 299247},
           {3, 47200}}},
         {},
         ClipType::Union,
         FillRule::EvenOdd,
         0,
         1},
    };
    for (const ExactCase& c : cases)
        expect_exact_answer(c);
}

// A thin triangle whose long sides leave their vertices within half a unit of
// each other: where the rounded positions agree, joining the sides as if they
// coincided cut off the triangle's whole area.
TEST(ClipperExactAnswer, ThinTriangleKeepsItsArea) {
    const Path thin{{86, 78}, {160, 144}, {81, 74}};
    for (const uint32_t options : {0u, ClipperEngine::option_strictly_simple})
        expect_exact_answer(
            {"the thin triangle", {thin}, {}, ClipType::Union, FillRule::NonZero, options, 1});

    // Where it came from: a union of two triangles whose result, united
    // again, lost the thin triangle it holds.
    const Paths pair{{{32, 48}, {64, 0}, {208, 144}}, {{160, 144}, {0, 0}, {32, 32}}};
    expect_exact_answer(
        {"the union it came from", pair, {}, ClipType::Union, FillRule::Negative, 0, 1});
    Clipper first(0);
    for (const Path& p : pair)
        first.AddPath(p, PathRole::Subject, true);
    Paths once;
    ASSERT_TRUE(
        first.execute_to_paths(ClipType::Union, once, FillRule::Negative, FillRule::Negative));
    ASSERT_EQ(once.size(), 2u);
    expect_exact_answer(
        {"the union united again", once, {}, ClipType::Union, FillRule::NonZero, 0, 1});
}

// A ring that runs through its own vertices and edges again: the union splits
// it into rings, and each must bound what its orientation says.
TEST(ClipperExactAnswer, SelfTouchingRings) {
    // Rounded crossings leave one vertex of the ring split off at (10,30)
    // just inside the other piece; that vertex alone made an outline of area
    // 69 a clockwise hole, so the result summed to -9 where the fill is 126.3.
    const Path ring{{15, 5},  {10, 30}, {5, 20},  {10, 30}, {15, 25}, {25, 0},
                    {10, 25}, {5, 20},  {15, 25}, {10, 30}, {5, 20},  {15, 10}};
    const ExactCase cases[] = {
        {"a split piece with one vertex across the other",
         {ring},
         {},
         ClipType::Union,
         FillRule::NonZero,
         0,
         1},
        {"the same, strictly simple",
         {ring},
         {},
         ClipType::Union,
         FillRule::NonZero,
         ClipperEngine::option_strictly_simple,
         1},
    };
    for (const ExactCase& c : cases)
        expect_exact_answer(c);
}

// A real layer: the hull of a polyhedron (openscad's issue1089b test model)
// cut 2.5 mm above its lowest point. Two nearly coplanar facets leave the
// slice with a lobe 14 units long whose edges cross near (-17503200,
// 8046700); a union must not hand that ring back as it came, not even a
// strictly simple one.
TEST(ClipperExactAnswer, SlicedRingWithACrossingLobe) {
    const Path ring{
        {-13367800, 4660960}, {-12903757, 4360228}, {-12316500, 3979726}, {-11774841, 3630910},
        {-11256800, 3297308}, {-10643693, 2972895}, {-10188800, 2732158}, {-9784884, 2521408},
        {-9133510, 2181569},  {-8777337, 2029526},  {-8061160, 1723924},  {-7294731, 1416776},
        {-7000920, 1299008},  {-6724172, 1209079},  {-5925150, 949453},   {-5278790, 767907},
        {-4861240, 650541},   {-4426983, 553463},   {-3782930, 409357},   {-3342532, 338172},
        {-2716630, 237023},   {-2262490, 181061},   {-1636700, 104109},   {-727141, 65391},
        {-569287, 58652},     {-410539, 55100},     {511367, 34386},      {1125416, 81107},
        {1579850, 115850},    {1746027, 129122},    {2659060, 201969},    {3546708, 373583},
        {3738080, 410571},    {3934845, 449697},    {4803770, 622347},    {5027111, 688087},
        {5880460, 939247},    {6545676, 1150980},   {6943360, 1277564},   {7635753, 1551699},
        {8016820, 1702677},   {14118194, 4308235},  {21246000, 7352227},  {21246000, 7352228},
        {21227396, 7621355},  {21110514, 9312236},  {-1927066, 9111910},  {-17431914, 8975912},
        {-17493464, 8173603}, {-17503200, 8046689}, {-17503200, 8046703}, {-17406998, 7960394},
        {-16512600, 7158240}, {-15715272, 6473931}, {-15464500, 6258707}, {-15171397, 6032492},
        {-14423200, 5455041}, {-13772566, 4965472}};
    ASSERT_NE(oracle::not_strictly_simple({ring}), std::nullopt);
    for (const uint32_t options : {0u, ClipperEngine::option_strictly_simple})
        expect_exact_answer(
            {"the sliced ring", {ring}, {}, ClipType::Union, FillRule::NonZero, options, 1 << 18});
}

// Even-odd fill where edges of different shapes coincide exactly: the edges
// along a shared side count once each, and the region between must not flip.
TEST(ClipperExactAnswer, EvenOddOnCoincidentEdges) {
    const Paths subject{{{0, 0}, {8, 0}, {0, -2}}, {{0, 0}, {3, 0}, {0, -4}}};
    const Paths clip{{{0, 0}, {1, 0}, {0, -1}}};
    for (const uint32_t options : {0u, ClipperEngine::option_strictly_simple})
        expect_exact_answer({"three triangles on one corner and one edge", subject, clip,
                             ClipType::Union, FillRule::EvenOdd, options, 1});
}

// A ring crossing itself four times near one spot: the strictly simple result
// must not keep two of its pieces crossing there.
TEST(ClipperExactAnswer, StrictlySimpleAroundNearbyCrossings) {
    const Path ring{{208, 144}, {48, 0}, {96, 16}, {0, 80}, {0, 0}, {224, 80}};
    const ExactCase cases[] = {
        {"exclusive or with nothing",
         {ring},
         {},
         ClipType::Xor,
         FillRule::EvenOdd,
         ClipperEngine::option_strictly_simple,
         1},
        {"union",
         {ring},
         {},
         ClipType::Union,
         FillRule::EvenOdd,
         ClipperEngine::option_strictly_simple,
         1},
    };
    for (const ExactCase& c : cases)
        expect_exact_answer(c);
}

// One ring run three times over the same lines: the strictly simple result
// splits it where it runs back along its own edges, and the piece it splits
// off there lies on the rest's outline only. That piece must stay an outline
// running counter-clockwise, not a clockwise hole.
TEST(ClipperExactAnswer, StrictlySimpleSplitOfARepeatedRing) {
    const Path ring{{0, 64}, {224, 0},   {0, 16},   {208, 176}, {0, 64},  {224, 0},
                    {0, 16}, {208, 176}, {96, 160}, {0, 64},    {224, 0}, {0, 16}};
    for (const ClipType type : {ClipType::Xor, ClipType::Union})
        expect_exact_answer({"the repeated ring",
                             {ring},
                             {},
                             type,
                             FillRule::EvenOdd,
                             ClipperEngine::option_strictly_simple,
                             1});
}

// A triangle and a self-crossing ring that share one edge, run the same way:
// under exclusive or the shared edge leaves a zero-width channel whose sides
// the ring's other edges cross at rounded points. One side bent there and the
// other ran straight, so the strictly simple result kept two edges crossing.
// The answer is two outlines and the small triangle between the crossings as
// a hole.
TEST(ClipperExactAnswer, StrictlySimpleChannelAlongACoincidentEdge) {
    const Paths subject{{{0, 64}, {208, 0}, {0, 192}}};
    const Paths clip{{{0, 192}, {208, 0}, {208, 208}, {112, 32}, {192, 112}, {0, 0}}};
    expect_exact_answer({"the shared edge", subject, clip, ClipType::Xor, FillRule::NonZero,
                         ClipperEngine::option_strictly_simple, 1});

    EXPECT_EQ(sorted_ring_areas({"the shared edge", subject, clip, ClipType::Xor, FillRule::NonZero,
                                 ClipperEngine::option_strictly_simple, 1}),
              (std::vector<double>{-246.5, 2304, 11234.5}));
}

// Rings that run back along their own edges, so that a join splits a large
// outline off the rest at rounded crossings; some of those crossings round to
// just inside a thin part of the rest. Counting such vertices took the large
// piece for a hole of the rest and turned it clockwise (a winding of -1 where
// the fill is 1), in plain and strictly simple runs alike.
TEST(ClipperExactAnswer, SplitOutlineKeepsItsOrientation) {
    const Path fan{{112, 176}, {176, 80},  {0, 0}, {16, 0}, {112, 192}, {0, 0},
                   {224, 96},  {112, 176}, {0, 0}, {16, 0}, {224, 96}};
    const struct {
        const char* what;
        Paths subject;
        ClipType type;
    } cases[] = {
        {"a fan of nearly coincident edges", {fan}, ClipType::Union},
        {"a ring over one edge three times",
         {{{192, 0},
           {176, 48},
           {0, 64},
           {192, 64},
           {0, 0},
           {144, 32},
           {192, 64},
           {0, 0},
           {0, 64},
           {192, 64},
           {96, 32}}},
         ClipType::Union},
        {"a ring closing over its first edge, minus nothing",
         {{{0, 0}, {192, 64}, {48, 112}, {0, 0}, {144, 48}, {64, 112}, {0, 112}, {128, 96}}},
         ClipType::Difference},
    };
    for (const auto& c : cases)
        for (const uint32_t options : {0u, ClipperEngine::option_strictly_simple})
            expect_exact_answer({c.what, c.subject, {}, c.type, FillRule::EvenOdd, options, 1});

    EXPECT_EQ(sorted_ring_areas({"the fan", {fan}, {}, ClipType::Union, FillRule::EvenOdd, 0, 1}),
              (std::vector<double>{648, 744, 10112.5}));
}

// A ring that runs back along one of its edges, so that a join splits off
// the lobes it made around the edge's end: the tip of a long spike and a
// small piece near its foot. The lobes bound filled area (305.5 units) but
// less than their perimeter, and a rounded crossing on the spike, which the
// piece passes twice, lies just inside a thin part of the rest; taken for a
// sliver, the piece was placed by its vertices, became a hole of the rest and
// turned clockwise (a winding of -1 where the fill is 1).
TEST(ClipperExactAnswer, SplitPieceWithAThinLobeKeepsItsOrientation) {
    const Paths subject{
        {{208, 32}, {144, 32}, {0, 64}, {176, 112}, {0, 32}, {48, 208}, {0, 16}, {0, 64}},
        {{0, 0}, {160, 112}, {0, 64}}};
    for (const uint32_t options : {0u, ClipperEngine::option_strictly_simple})
        expect_exact_answer({"a ring with a long spike over a triangle",
                             subject,
                             {},
                             ClipType::Union,
                             FillRule::EvenOdd,
                             options,
                             1});
}

// A vertex within half a unit of an edge, outside it, with an edge from
// there up to a vertex on that edge's line: the rounded X of the two edges
// agree at the vertex. Its edges were put on the inner side of the other
// edge and crossed it at once, and the union cut the other edge short there,
// gaining the sliver between (16 to 40 units of area), or, where both edges
// belong to one path, losing the spike between them (24 units). In the last
// case the vertex ends a pair of coincident edges of one path that cross the
// other edge, and the edges from there meet it at its top: the crossing was
// never made, and a triangle beyond came out as a hole (144 units).
TEST(ClipperExactAnswer, VertexWithinAUnitOfAnotherEdgeKeepsItsSide) {
    const NamedPaths cases[] = {
        {"the pieces of a self-crossing path's union",
         {{{176, 240}, {127, 174}, {112, 112}}, {{127, 174}, {128, 176}, {0, 0}}}},
        {"the pieces of a union of two paths",
         {{{112, 176}, {16, 0}, {240, 0}}, {{21, 10}, {0, 0}, {16, 0}}}},
        {"the triangle's edge ends on the middle of the other",
         {{{0, 0}, {64, 128}, {128, 0}}, {{32, 65}, {32, 64}, {0, 40}}}},
        {"one path running back beside its own edge", {{{48, 144}, {32, 32}, {33, 42}, {16, 0}}}},
        {"a union's ring through a vertex beside its own edge, united again",
         {{{75, 117},
           {112, 176},
           {21, 10},
           {21, 9},
           {0, 0},
           {16, 0},
           {21, 9},
           {21, 10},
           {112, 176},
           {112, 192},
           {75, 117},
           {0, 0},
           {21, 9}}}},
    };
    expect_non_zero_unions(cases);
}

// A ring that passes one vertex three times and runs a unit-long vertical
// edge there both ways. A long edge of the ring starts at the vertical's
// foot too and passes less than half a unit left of its top, where their
// rounded X agree. Edges of one path that start at one point took that
// rounded order, the long edge right of the vertical, and the union lost the
// thin triangle between them (33.5 units of area). The second case splits
// the ring's edges over a triangle and a ring that share the vertical.
TEST(ClipperExactAnswer, EdgesStartingAtOnePointTakeTheirExactOrder) {
    const NamedPaths cases[] = {
        {"one path",
         {{{67, 144},
           {96, 208},
           {67, 145},
           {67, 144},
           {80, 128},
           {16, 32},
           {67, 144},
           {67, 145},
           {0, 0}}}},
        {"a triangle and a ring",
         {{{67, 145}, {67, 144}, {96, 208}}, {{16, 32}, {67, 144}, {67, 145}, {0, 0}}}},
    };
    expect_non_zero_unions(cases);
}

// Edges of one path that meet at a shallow angle and whose rounded X agree
// at the top of a scanbeam: their crossing was found only in the next
// scanbeam and put at its bottom, (107, 160) for lobes that meet at
// (112, 168), and where several such crossings lie close together the
// strictly simple result joined the wrong pieces and kept two edges crossing.
TEST(ClipperExactAnswer, StrictlySimpleCrossingsWithinOnePath) {
    const Path lobes{{16, 0}, {144, 224}, {240, 160}, {128, 192}, {0, 0}};
    const ExactCase cases[] = {
        {"two lobes",
         {lobes},
         {},
         ClipType::Xor,
         FillRule::EvenOdd,
         ClipperEngine::option_strictly_simple,
         1},
        {"a cluster of crossings, non-zero",
         {{{32, 0}, {64, 112}, {0, 96}, {192, 0}, {16, 128}, {112, 176}, {16, 32}}},
         {},
         ClipType::Union,
         FillRule::NonZero,
         ClipperEngine::option_strictly_simple,
         1},
        {"a cluster of crossings, even-odd",
         {{{32, 48}, {96, 112}, {32, 0}, {112, 128}, {48, 32}, {0, 96}, {128, 0}}},
         {},
         ClipType::Union,
         FillRule::EvenOdd,
         ClipperEngine::option_strictly_simple,
         1},
    };
    for (const ExactCase& c : cases)
        expect_exact_answer(c);

    // The lobes meet at (112, 168).
    EXPECT_EQ(sorted_ring_areas(cases[0]), (std::vector<double>{1344, 2112}));
}

// The same crossings in plain runs. The lobes' positive union kept (107, 160)
// for their crossing and lost 64 units of area. A figure eight whose long,
// nearly parallel edges cross at (1, 50000000) has a vertex of another edge at
// 25500000, where their rounded X agree: the crossing came 24.5 mm along them
// from where they meet, under every fill rule.
TEST(ClipperExactAnswer, CrossingsWithinOnePathAreFoundInTheirScanbeam) {
    const ExactCase lobes{"two lobes, positive union",
                          {{{16, 0}, {144, 224}, {240, 160}, {128, 192}, {0, 0}}},
                          {},
                          ClipType::Union,
                          FillRule::Positive,
                          0,
                          1};
    expect_exact_answer(lobes);
    EXPECT_EQ(sorted_ring_areas(lobes), (std::vector<double>{1344}));

    const Path eight{{0, 0},        {2, 100000000}, {10000000, 100000000}, {11000000, 25500000},
                     {10000000, 0}, {1, 0},         {1, 100000000},        {-10000000, 100000000},
                     {-10000000, 0}};
    for (const FillRule fill :
         {FillRule::EvenOdd, FillRule::NonZero, FillRule::Positive, FillRule::Negative}) {
        SCOPED_TRACE(int(fill));
        const Paths out =
            clipped({"a long figure eight", {eight}, {}, ClipType::Union, fill, 0, 1});
        ASSERT_FALSE(out.empty());
        for (const Path& ring : out)
            EXPECT_NE(std::find(ring.begin(), ring.end(), Point{1, 50000000}), ring.end());
        EXPECT_EQ(oracle::first_needle(out), std::nullopt);
    }
}

// A union's ring that comes back along a horizontal to a vertex it passed
// before, and leaves it upward along an edge just right of the one it first
// left by: the horizontal runs right to left, and its end put the next edge
// left of that one. The two were found crossing only at the next scanbeam,
// at its bottom, (120, 224) for edges that meet at (125, 234), and uniting
// the union again gained 42.5 units of area.
TEST(ClipperExactAnswer, HorizontalEndingLeftwardKeepsTheOrderAbove) {
    const ExactCase first{
        "a self-crossing path, even-odd",
        {{{176, 240}, {32, 224}, {80, 48}, {128, 240}, {16, 0}, {64, 48}, {128, 240}, {0, 0}}},
        {},
        ClipType::Union,
        FillRule::EvenOdd,
        0,
        1};
    expect_exact_answer(first);
    expect_exact_answer(
        {"its union, united again", clipped(first), {}, ClipType::Union, FillRule::NonZero, 0, 1});
}

// Edges of one path that leave one vertex take their places in the active list
// from the edges that came in, not from where they go. Nearly parallel ones
// whose rounded X agree at the next scanbeam top were left in that order,
// and their crossing, at the vertex itself, came a scanbeam late: one lobe of
// a ring through the vertex twice came out turned round (area 10.5 of 25.5),
// and beside another ring the late crossing left a winding of -1.
TEST(ClipperExactAnswer, EdgesLeavingOneVertexTakeTheirExactOrder) {
    const ExactCase cases[] = {
        {"two lobes through one vertex",
         {{{128, 240}, {44, 60}, {125, 234}, {128, 240}, {130, 235}, {143, 195}}},
         {},
         ClipType::Union,
         FillRule::NonZero,
         0,
         1},
        {"a ring through one vertex twice, touching another",
         {{{128, 16}, {208, 162}, {33, 16}, {25, 8}, {12, 4}, {16, 0}},
          {{25, 8}, {26, 9}, {96, 32}, {48, 16}, {26, 9}, {16, 0}}},
         {},
         ClipType::Union,
         FillRule::NonZero,
         0,
         1},
    };
    for (const ExactCase& c : cases)
        expect_exact_answer(c);
}

// Three edges leave one vertex: two of a ring that passes it twice, one of
// them bound far left, and one of a thin triangle. The group of edges to
// reorder formed around the far-bound edge and the triangle's and stopped at
// the ring's other edge, at the group's highest X, as that edge is not nearly
// parallel to the far-bound one beside it; but the sort put the triangle's
// edge there, and the ring's edge belongs left of it. Their crossing came a
// scanbeam late, at (120, 224) for edges that meet at (125, 234), and the
// union gained 39 units of area.
TEST(ClipperExactAnswer, CrossingGroupTakesEdgesAtItsOuterX) {
    expect_exact_answer({"a ring through one vertex twice and a thin triangle",
                         {{{62, 115},
                           {125, 234},
                           {128, 240},
                           {143, 195},
                           {130, 235},
                           {128, 240},
                           {125, 234},
                           {32, 224}},
                          {{128, 240}, {125, 234}, {44, 60}}},
                         {},
                         ClipType::Union,
                         FillRule::NonZero,
                         0,
                         1});
}

} // namespace
} // namespace Plyvex::ClipperLib
