// Feeds the clipping engine closed paths drawn on a coarse grid, so that repeated
// vertices, coincident and overlapping edges and self-touching loops are common, under
// every clip type and fill rule, plain and strictly simple. Each result must cover
// exactly the points the inputs' winding numbers select (FillOracle), so every ring
// has the orientation of what it bounds; its area must be the exact area of that fill
// (ExactFill, in rationals) within a unit per input vertex and what rounding its new
// vertices can move; a strictly simple result must not pass twice through a point
// nor have edges that cross beyond rounding; uniting a union again must keep its fill.
// No result may hold a needle (a zero-area spike: a vertex whose arms, both longer than
// 2 units, turn back with a sine below 1e-4); the inputs' vertices on this grid never turn
// so sharply. A run the engine reports as failed is an answer; a wrong result aborts.

#include "engine/geometry/clipper/tests/ExactFill.hpp"

#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace {

using namespace Plyvex::ClipperLib;

// First byte: clip type (bits 0-1), subject fill (bits 2-3), clip fill (bits 4-5).
// Then one byte per vertex on a 16 x 16 grid of step 16; 0xFF starts a new path,
// 0xFE starts a new path of the clip.
oracle::Run decode(const uint8_t* data, size_t size) {
    oracle::Run run;
    run.type = ClipType(data[0] & 3);
    run.subject_fill = FillRule((data[0] >> 2) & 3);
    run.clip_fill = FillRule((data[0] >> 4) & 3);
    Paths* target = &run.subject;
    Path path;
    auto flush = [&] {
        if (!path.empty())
            target->push_back(std::move(path));
        path.clear();
    };
    for (size_t i = 1; i < size && i < 128; ++i) {
        const uint8_t b = data[i];
        if (b == 0xFF || b == 0xFE) {
            flush();
            if (b == 0xFE)
                target = &run.clip;
            continue;
        }
        path.push_back({int32_t(b & 15) * 16, int32_t(b >> 4) * 16});
    }
    flush();
    return run;
}

bool execute(const oracle::Run& run, Paths& out, uint32_t options = 0) {
    Clipper clipper(options);
    for (const Path& p : run.subject)
        clipper.AddPath(p, PathRole::Subject, true);
    for (const Path& p : run.clip)
        clipper.AddPath(p, PathRole::Clip, true);
    return clipper.execute_to_paths(run.type, out, run.subject_fill, run.clip_fill);
}

void fail(const char* what, const std::string& why) {
    std::fprintf(stderr, "%s: %s\n", what, why.c_str());
    std::abort();
}

// Results checked for needles, and needles found: the fuzzer's final statistics show both.
size_t results_checked = 0;
size_t needles_found = 0;

void check(const oracle::Run& run, const oracle::ExactFill& fill, const Paths& result,
           const char* what) {
    if (const auto wrong = oracle::first_wrong_point(run, result, 8))
        fail(what, *wrong);
    if (const auto off = oracle::first_departure(run, fill, result, {INFINITY}))
        fail(what, *off);
    ++results_checked;
    if (const auto needle = oracle::first_needle(result)) {
        ++needles_found;
        fail(what, *needle);
    }
}

void report_needles() {
    std::fprintf(stderr, "stat::needle_checked_results: %zu\nstat::needles: %zu\n", results_checked,
                 needles_found);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool reporting = [] { return std::atexit(report_needles) == 0; }();
    (void)reporting;
    if (size < 2)
        return 0;
    const oracle::Run run = decode(data, size);
    const oracle::ExactFill fill = oracle::exact_fill(run);
    Paths result;
    if (execute(run, result)) {
        check(run, fill, result, "clipping");
        if (run.type == ClipType::Union) {
            oracle::Run again;
            again.subject = result;
            Paths united;
            if (execute(again, united))
                check(again, oracle::exact_fill(again), united, "union of a union");
        }
    }
    Paths simple;
    if (execute(run, simple, Plyvex::ClipperEngine::option_strictly_simple)) {
        check(run, fill, simple, "strictly simple clipping");
        if (const auto crossing = oracle::not_strictly_simple(simple))
            fail("strictly simple clipping", *crossing);
    }
    return 0;
}
