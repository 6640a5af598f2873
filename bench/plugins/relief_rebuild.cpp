// A 10-character DejaVu Sans relief placed on a 20 mm cube: a text write
// through the relief tool (undo step, glyph outlines from the font file, text
// mesh rebuilt in place, new model mesh) beside facetweave's own build of the
// same outlines (glyph solids, placement, placed mesh). The ratio of the two
// times is what the tool adds around the text mesh.

#include "embossa/FontMeshWrapper.h"
#include "embossa/ReliefCommand.h"
#include "hubcore/Kernel.h"
#include "hubcore/KernelUI.h"
#include "hubcore/Scene.h"
#include "testhost/PluginHost.h"
#include "testhost/tests/HostScene.hpp"

#include <benchmark/benchmark.h>

#include <QFile>

#include <memory>

namespace {

// Measures a text change made through the relief command and, separately, the bare mesh build for
// the same two strings. Both benchmarks swap between the strings, so each iteration works on a
// text other than the one before. The first sets up a host scene with a cube, a relief and an undo
// stack, and must take them down again because that host state is global. The second uses only the
// cube mesh and outlines prepared in advance.
const char* const dejavuSans = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
const QString texts[2] = {QStringLiteral("Plyvex 10A"), QStringLiteral("Plyvex 10B")};

void BM_ReliefTextWrite(benchmark::State& state) {
    PluginHost::ensureApplication();
    if (!QFile::exists(dejavuSans)) {
        state.SkipWithError("fonts-dejavu-core is not installed");
        return;
    }
    halverin_kernel::resetHost();
    halverin_kernel::ModelGroup* group = halverin_kernel::addModelGroup(1);
    halverin_kernel::ModelN* cube =
        halverin_kernel::addModelN(group, 11, "cube", host_scene::cube20());
    ReliefCommand command;
    getKernelUI()->addToolCommand(&command, orbiquick::LEFT_TOOLBAR_PAINT, orbiquick::RELIEF);
    halverin_kernel::selectModelN(cube, false, false);
    command.execute();
    halverin_kernel::FontMeshWrapper* relief = command.operateMode()->currentRelief();
    relief->config()->font = QString::fromLatin1(dejavuSans);
    // Starts with the second string because the loop writes the first one first; the same text
    // would make the first write no change.
    relief->config()->text = texts[1];
    relief->updateOutline();
    halverin_kernel::selectModelN(relief->model(), false, false);
    // The 2 and the point (10, 10, 20) are also what BM_FontMeshBuild passes to FontTransform, so
    // both texts sit at the same spot on the cube.
    command.operateMode()->applyPlacement(relief->model(), cube, 2, QVector3D(10, 10, 20), 0);
    QUndoStack* stack = halverin_kernel::getKernel()->modelSpaceUndo()->undoStack();
    // QUndoStack accepts a new limit only while it is empty, so the clear comes first. The limit
    // of 4 then keeps the stack from growing with the number of iterations.
    stack->clear();
    stack->setUndoLimit(4);
    int turn = 0;
    for (auto _ : state) {
        command.setText(texts[turn]);
        turn = 1 - turn;
        benchmark::DoNotOptimize(relief->model()->facetCount());
    }
    // The command is a local object, so the operation mode is unset and the undo steps are dropped
    // before it goes out of scope.
    halverin_kernel::setVisOperationMode(nullptr);
    stack->clear();
    halverin_kernel::resetHost();
}
BENCHMARK(BM_ReliefTextWrite)->Unit(benchmark::kMillisecond);

void BM_FontMeshBuild(benchmark::State& state) {
    PluginHost::ensureApplication();
    if (!QFile::exists(dejavuSans)) {
        state.SkipWithError("fonts-dejavu-core is not installed");
        return;
    }
    const auto cube = host_scene::cube20();
    halverin_kernel::FontConfig config;
    config.font = QString::fromLatin1(dejavuSans);
    config.fontSize = 10;
    const QRawFont font = halverin_kernel::FontMeshWrapper::loadFont(config.font);
    // Both outline sets are made ahead of the loop, so loading the font and extracting glyphs are
    // not in this time, while the tool's write includes its outline work.
    facetweave::OutlineGroups outlines[2];
    for (int i = 0; i < 2; ++i) {
        config.text = texts[i];
        outlines[i] = halverin_kernel::FontMeshWrapper::outlines(font, config);
    }
    int turn = 0;
    for (auto _ : state) {
        facetweave::FontMesh text(2.0f, 0.0f, 0.0f);
        text.CreateFontMesh(outlines[turn], trimesh::vec3(0, 0, -1), trimesh::vec3(0, -1, 0), true,
                            true);
        text.FontTransform(cube.get(), 2, trimesh::vec3(10, 10, 20), false);
        // Takes ownership of the built mesh, so each iteration frees its own.
        std::unique_ptr<trimesh::TriMesh> placed(text.getFontMesh());
        benchmark::DoNotOptimize(placed->faces.size());
        turn = 1 - turn;
    }
}
BENCHMARK(BM_FontMeshBuild)->Unit(benchmark::kMillisecond);

} // namespace
