// Feeds the clipping engine closed paths drawn on a coarse grid, so that repeated
// vertices, coincident and overlapping edges and self-touching loops are common, under
// every clip type and fill rule. Each result must cover exactly the points the inputs'
// winding numbers select (FillOracle), and uniting a union again must keep its fill.
// A run the engine reports as failed is an answer; a wrong fill aborts.

#include "engine/geometry/clipper/tests/FillOracle.hpp"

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

bool execute(const oracle::Run& run, Paths& out) {
    Clipper clipper;
    for (const Path& p : run.subject)
        clipper.AddPath(p, PathRole::Subject, true);
    for (const Path& p : run.clip)
        clipper.AddPath(p, PathRole::Clip, true);
    return clipper.execute_to_paths(run.type, out, run.subject_fill, run.clip_fill);
}

void check(const oracle::Run& run, const Paths& result, const char* what) {
    if (const auto wrong = oracle::first_wrong_point(run, result, 4)) {
        std::fprintf(stderr, "%s: %s\n", what, wrong->c_str());
        std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2)
        return 0;
    const oracle::Run run = decode(data, size);
    Paths result;
    if (!execute(run, result))
        return 0;
    check(run, result, "clipping");
    if (run.type == ClipType::Union) {
        oracle::Run again;
        again.subject = result;
        Paths united;
        if (execute(again, united))
            check(again, united, "union of a union");
    }
    return 0;
}
