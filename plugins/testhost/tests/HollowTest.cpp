// The hollowing tool: the voxel library's shell, the job (failures per
// model, the fill ratio's range, meshes replaced only on success), the mode's
// run and clip animation, the command, and the plug-in in the host.
#include "carvell/HollowCommand.h"
#include "carvell/HollowJob.h"
#include "carvell/HollowOperateMode.h"
#include "common/ToolFrame.h"
#include "hubcore/CallLog.h"
#include "hubcore/Kernel.h"
#include "hubcore/KernelUI.h"
#include "hubcore/ModelGroup.h"
#include "hubcore/ModelN.h"
#include "hubcore/Scene.h"
#include "testhost/PluginHost.h"
#include "testing/RecordingTracer.hpp"
#include "voxkit/HollowMesh.h"

#include <facetweave/MeshVolume.h>
#include <trimesh/TriMesh.h>

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QJsonObject>
#include <QThreadPool>

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <memory>

namespace {

using halverin_kernel::ModelN;

// An axis-aligned box from `low` to `high`, faces wound outwards.
std::shared_ptr<trimesh::TriMesh> hollow_box(const trimesh::vec3& low, const trimesh::vec3& high) {
    // Corner i takes the high value on x, y or z where its bit 0, 1 or 2 is set. Corner 5 (binary
    // 101) is high x, low y, high z. The face table below depends on this numbering.
    auto mesh = std::make_shared<trimesh::TriMesh>();
    for (int i = 0; i < 8; ++i)
        mesh->vertices.emplace_back((i & 1) ? high[0] : low[0], (i & 2) ? high[1] : low[1],
                                    (i & 4) ? high[2] : low[2]);
    // Two triangles for each side, in the order low z, high z, low y, high y, low x, high x. The
    // first, 0-2-1, has its normal along -z, out of the box; swapping two indices would turn a
    // face inwards.
    const int faces[12][3] = {{0, 2, 1}, {1, 2, 3}, {4, 5, 6}, {5, 7, 6}, {0, 1, 4}, {1, 5, 4},
                              {2, 6, 3}, {3, 6, 7}, {0, 4, 2}, {2, 4, 6}, {1, 3, 5}, {3, 7, 5}};
    for (const auto& f : faces)
        mesh->faces.emplace_back(f[0], f[1], f[2]);
    return mesh;
}

// One corner sits at the origin, so the bounds are 0 and `size` on each axis. The tests' expected
// tops and extents count on that.
std::shared_ptr<trimesh::TriMesh> hollow_cube(float size) {
    return hollow_box(trimesh::vec3(0, 0, 0), trimesh::vec3(size, size, size));
}

// Each directed edge is matched by the same edge the other way: the surface
// is closed and consistently wound.
bool hollow_closed(const trimesh::TriMesh& mesh) {
    // Keyed by (from, to), so the direction counts. Two neighbours wound alike enter their shared
    // edge twice in the same direction, which shows as a count of 2.
    std::map<std::pair<int, int>, int> edges;
    for (const auto& f : mesh.faces)
        for (int k = 0; k < 3; ++k)
            ++edges[{f[k], f[(k + 1) % 3]}];
    // A missing reverse edge means a hole or a turned face. A mesh without faces passes, so
    // callers need another check that there is a surface at all.
    for (const auto& [edge, count] : edges)
        if (count != 1 || edges.count({edge.second, edge.first}) != 1)
            return false;
    return true;
}

// Runs the event loop until `done` holds or ten seconds have passed.
bool hollow_wait(const std::function<bool()>& done) {
    // Processing events, rather than sleeping, lets queued signals and timers of this thread run
    // while it waits.
    QElapsedTimer clock;
    clock.start();
    while (!done() && clock.elapsed() < 10000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    // Asked once more after the loop, so a condition met during the last round of events still
    // counts when the time is up.
    return done();
}

// A wall of 2 in a cube of 20 leaves a hollow of 16, hence an ideal shell volume of 8000 - 4096 =
// 3904.
TEST(VoxkitStandIn, ShellIsTheSurfaceAndItsInwardOffsetTurnedInside) {
    auto cube = hollow_cube(20.0f);
    voxkit::HollowingParameter parameter;
    parameter.thickness = 2.0;
    parameter.precision = 0.5;
    testing_support::RecordingTracer tracer;
    std::unique_ptr<trimesh::TriMesh> shell(
        voxkit::hollowMeshAndFill(cube.get(), parameter, &tracer));
    ASSERT_NE(shell, nullptr);
    // Two plain boxes have 12 faces each. More than 24 therefore means the inner surface is not
    // just a smaller copy of the cube.
    EXPECT_GT(shell->faces.size(), 24u);
    EXPECT_TRUE(hollow_closed(*shell));
    // The inner surface faces the hollow: the shell encloses the cube less
    // the 16 mm hollow, within a voxel (0.5 mm) all round.
    const float volume = facetweave::getMeshTotalVolume(shell.get());
    // The limits are about 3508 and 4276, on either side of the ideal 3904.
    EXPECT_GT(volume, 8000.0f - 16.5f * 16.5f * 16.5f);
    EXPECT_LT(volume, 8000.0f - 15.5f * 15.5f * 15.5f);
    // Starts at 8 because the cube's own corners are expected first, in front of the inner
    // surface's vertices. The inner wall lies at 2 and 18, and half a unit of tolerance gives 1.5
    // and 18.5.
    for (std::size_t i = 8; i < shell->vertices.size(); ++i)
        for (int axis = 0; axis < 3; ++axis) {
            EXPECT_GT(shell->vertices[i][axis], 1.5f) << i;
            EXPECT_LT(shell->vertices[i][axis], 18.5f) << i;
        }
    // Later tests read the shell's bounds directly, so the result has to arrive with its box
    // already computed.
    EXPECT_TRUE(shell->bbox.valid);
    EXPECT_EQ(tracer.progress_values.back(), 1.0f);
    EXPECT_TRUE(tracer.failures.empty());
    // The caller's mesh is left as it was.
    EXPECT_EQ(cube->faces.size(), 12u);
}

TEST(VoxkitStandIn, ReturnsNullWhenItCannotHollow) {
    auto cube = hollow_cube(20.0f);
    trimesh::TriMesh empty;
    auto broken = hollow_cube(20.0f);
    // The cube's vertices are numbered 0 to 7, so 8 is the first index past the end.
    broken->faces.back()[2] = 8;
    struct NullCase {
        const char* what;
        trimesh::TriMesh* mesh;
        double thickness;
        int stopAfter;
    };
    // Each case spoils one thing and keeps the rest usable, so a null result can be traced to that
    // one cause. The stop case has a good mesh and a good wall.
    const NullCase cases[] = {
        {"no mesh", nullptr, 2.0, 0},
        {"no faces", &empty, 2.0, 0},
        {"face index out of range", broken.get(), 2.0, 0},
        {"zero wall", cube.get(), 0.0, 0},
        {"negative wall", cube.get(), -1.0, 0},
        {"wall not a number", cube.get(), std::numeric_limits<double>::quiet_NaN(), 0},
        {"stop asked", cube.get(), 2.0, 1},
    };
    // A fresh parameter and tracer for each case keep one case's stop count or wall from reaching
    // the next.
    for (const NullCase& c : cases) {
        voxkit::HollowingParameter parameter;
        parameter.thickness = c.thickness;
        testing_support::RecordingTracer tracer(c.stopAfter);
        EXPECT_EQ(voxkit::hollowMeshAndFill(c.mesh, parameter, &tracer), nullptr) << c.what;
    }

    // The injected failure hits the second call only.
    voxkit::HollowingParameter parameter;
    parameter.thickness = 1.0;
    // Set only after the loop above. Counting starts here, so the calls made for the null cases do
    // not use up the injected failure.
    voxkit::injectFailureAtCall(2);
    // No tracer is passed in these calls, so the library must also work without one. The third
    // call shows that the failure does not stick.
    for (int call = 1; call <= 3; ++call) {
        std::unique_ptr<trimesh::TriMesh> shell(
            voxkit::hollowMeshAndFill(cube.get(), parameter, nullptr));
        EXPECT_EQ(shell == nullptr, call == 2) << call;
    }
}

// Three equal cubes in one group of the in-memory host, for tests that drive the job directly or
// build on this scene.
class Hollow : public ::testing::Test {
protected:
    // The application must exist before the host is used. The reset and the cleared injection make
    // each test independent of what ran before it.
    void SetUp() override {
        PluginHost::ensureApplication();
        halverin_kernel::resetHost();
        voxkit::injectFailureAtCall(0);
        group = halverin_kernel::addModelGroup(1);
        for (int i = 0; i < 3; ++i) {
            // Each model gets a mesh of its own, and the shared pointer is kept. Tests compare
            // pointers, so an equal copy would still count as a replacement.
            originals[i] = hollow_cube(20.0f);
            models[i] = halverin_kernel::addModelN(group, 11 + i, QStringLiteral("m%1").arg(i),
                                                   originals[i]);
        }
    }
    // The pool is drained first, so a task still running there does not meet a host that has just
    // been reset.
    void TearDown() override {
        QThreadPool::globalInstance()->waitForDone(10000);
        voxkit::injectFailureAtCall(0);
        halverin_kernel::resetHost();
    }

    // A job over the three models, run step by step on this thread.
    struct Run {
        QStringList failures;
        QList<bool> finished;
    };
    // Calls work and then successed in that order, without a thread pool, so the outcome is
    // complete on return. The lambda refers to the local `run` and stays connected as long as the
    // job lives, so give each call a fresh job.
    Run runJob(HollowJob& job) {
        Run run;
        QObject::connect(&job, &HollowJob::finished, [&run](bool ok) { run.finished.append(ok); });
        orbibase::Progressor progressor;
        job.work(&progressor);
        // Called even when models failed: failures are collected in the progressor, and the flag
        // sent with finished tells whether the batch counts as done.
        job.successed(&progressor);
        run.failures = progressor.failures();
        return run;
    }

    // Raw pointers to objects the host hands out; the fixture never deletes them.
    halverin_kernel::ModelGroup* group = nullptr;
    ModelN* models[3] = {};
    std::shared_ptr<trimesh::TriMesh> originals[3];
};

TEST_F(Hollow, JobReplacesOnlyTheModelsThatWereHollowed) {
    // The third model stands elsewhere in the world: its shell comes back in
    // its own coordinates.
    QMatrix4x4 moved;
    moved.translate(100.0f, 0.0f, 5.0f);
    models[2]->setGlobalMatrix(moved);
    HollowJob job;
    job.setThickness(2.0f);
    for (ModelN* model : models)
        job.addModel(model);
    // The library is called once per model in the order they were added, so the second call
    // belongs to models[1].
    voxkit::injectFailureAtCall(2);
    const Run run = runJob(job);

    // One failed model gives one message, yet the job still finishes true because the other two
    // have shells.
    EXPECT_EQ(run.failures, QStringList{"HollowJob failed!"});
    EXPECT_EQ(run.finished, QList<bool>{true});
    // The first number is the size of the batch: two of the three models. One log entry means both
    // were replaced in a single call.
    EXPECT_EQ(halverin_kernel::callsStartingWith("replaceModelNMeshes"),
              QStringList{"replaceModelNMeshes 2 1"});
    EXPECT_EQ(models[1]->globalMesh(false), originals[1]);
    for (int i : {0, 2}) {
        SCOPED_TRACE(i);
        std::shared_ptr<trimesh::TriMesh> shell = models[i]->globalMesh(false);
        ASSERT_NE(shell, originals[i]);
        EXPECT_GT(shell->faces.size(), 24u) << "the cube and its hollow";
        // For the moved model, a shell left in world coordinates would start at x = 100 and reach
        // z = 25 instead of 20.
        EXPECT_NEAR(shell->bbox.min[0], 0.0f, 1e-4f);
        EXPECT_NEAR(shell->bbox.max[0], 20.0f, 1e-4f);
        EXPECT_NEAR(shell->bbox.max[2], 20.0f, 1e-4f);
        EXPECT_EQ(models[i]->getSerialName(), QStringLiteral("m%1").arg(i));
    }
    // The batch is one undo step.
    halverin_kernel::getKernel()->modelSpaceUndo()->undo();
    // A single undo must bring back both replaced meshes, and as the very same objects. The failed
    // model never changed.
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(models[i]->globalMesh(false), originals[i]) << i;
}

// The fill as the job asks it by default: a lattice over half the hollow,
// joined to the wall in one closed surface.
TEST_F(Hollow, JobWithTheFillOnFillsHalfTheHollow) {
    // The ratio is left unset here, so the expected volume below rests on the job's default of one
    // half.
    HollowJob job;
    job.setThickness(2.0f);
    job.setFillEnabled(true);
    job.addModel(models[0]);
    const Run run = runJob(job);
    EXPECT_TRUE(run.failures.isEmpty());
    EXPECT_EQ(run.finished, QList<bool>{true});
    const std::shared_ptr<trimesh::TriMesh> shell = models[0]->globalMesh(false);
    ASSERT_NE(shell, originals[0]);
    EXPECT_TRUE(hollow_closed(*shell));
    // The 20 mm cube less half its 16 mm hollow.
    const float hollow = 16.0f * 16.0f * 16.0f;
    // Expected is 8000 - 2048 = 5952, give or take 5 percent of the hollow, about 205.
    EXPECT_NEAR(facetweave::getMeshTotalVolume(shell.get()), 8000.0f - 0.5f * hollow,
                0.05f * hollow);
}

TEST_F(Hollow, JobWhoseEveryModelFailsFinishesFalseAndChangesNothing) {
    struct FailCase {
        const char* what;
        bool singular;
        int injectedCall;
    };
    for (const FailCase& c : {FailCase{"voxel library gives no mesh", false, 1},
                              FailCase{"singular world matrix", true, 0}}) {
        SCOPED_TRACE(c.what);
        // Without this, a replacement logged by an earlier case would be blamed on the current
        // one.
        halverin_kernel::clearCallLog();
        QMatrix4x4 flat;
        // A zero z scale leaves the matrix without an inverse. The other case scales by one, which
        // is the identity, so only the injected failure acts there.
        flat.scale(1.0f, 1.0f, c.singular ? 0.0f : 1.0f);
        models[0]->setGlobalMatrix(flat);
        HollowJob job;
        job.setThickness(2.0f);
        job.addModel(models[0]);
        voxkit::injectFailureAtCall(c.injectedCall);
        const Run run = runJob(job);
        EXPECT_EQ(run.failures, QStringList{"HollowJob failed!"});
        // When no model succeeds the batch is not sent at all. That differs from a job without
        // models, which sends an empty one and finishes true.
        EXPECT_EQ(run.finished, QList<bool>{false});
        EXPECT_TRUE(halverin_kernel::callsStartingWith("replaceModelNMeshes").isEmpty());
        EXPECT_EQ(models[0]->globalMesh(false), originals[0]);
    }
}

// The bad matrix sits on the middle model, so the test shows that work goes on after a failure as
// well as before it.
TEST_F(Hollow, SingularMatrixFailsItsOwnModelOnly) {
    QMatrix4x4 flat;
    flat.scale(0.0f, 1.0f, 1.0f);
    models[1]->setGlobalMatrix(flat);
    HollowJob job;
    job.setThickness(2.0f);
    for (ModelN* model : models)
        job.addModel(model);
    const Run run = runJob(job);
    EXPECT_EQ(run.failures, QStringList{"HollowJob failed!"});
    EXPECT_EQ(run.finished, QList<bool>{true});
    EXPECT_EQ(models[1]->globalMesh(false), originals[1]);
    EXPECT_NE(models[0]->globalMesh(false), originals[0]);
    EXPECT_NE(models[2]->globalMesh(false), originals[2]);
}

// The null model is dropped without a failure. With nothing to do, the job still sends a batch of
// size 0 and reports success.
TEST_F(Hollow, JobWithoutModelsSucceedsWithAnEmptyBatch) {
    HollowJob job;
    job.addModel(nullptr);
    const Run run = runJob(job);
    EXPECT_TRUE(run.failures.isEmpty());
    EXPECT_EQ(run.finished, QList<bool>{true});
    EXPECT_EQ(halverin_kernel::callsStartingWith("replaceModelNMeshes"),
              QStringList{"replaceModelNMeshes 0 1"});
}

// Mesh and matrix are both taken when addModel is called, so edits to the scene before the job
// runs must not reach it.
TEST_F(Hollow, JobHollowsTheMeshAsItWasWhenAdded) {
    HollowJob job;
    job.setThickness(2.0f);
    job.addModel(models[0]);
    // The scene changes after the job was handed its models.
    models[0]->setMesh(hollow_cube(5.0f));
    QMatrix4x4 moved;
    moved.translate(0.0f, 0.0f, 50.0f);
    models[0]->setGlobalMatrix(moved);
    const Run run = runJob(job);
    EXPECT_EQ(run.finished, QList<bool>{true});
    const std::shared_ptr<trimesh::TriMesh> shell = models[0]->globalMesh(false);
    // A mesh read late would end at x = 5. A shell brought back through the inverse of the later
    // matrix would start at z = -50.
    EXPECT_NEAR(shell->bbox.max[0], 20.0f, 1e-4f);
    EXPECT_NEAR(shell->bbox.min[2], 0.0f, 1e-4f);
}

TEST_F(Hollow, FillRatioOutsideItsRangeIsIgnored) {
    struct RatioCase {
        float set;
        float kept;
    };
    for (const RatioCase& c :
         {RatioCase{0.04f, 0.5f}, RatioCase{1.5f, 0.5f}, RatioCase{2.0f, 0.5f},
          RatioCase{0.05f, 0.05f}, RatioCase{1.0f, 1.0f}, RatioCase{0.3f, 0.3f}}) {
        // A new job each time, since a rejected value keeps the previous ratio and a reused job
        // would no longer hold the default.
        HollowJob job;
        job.setFillRatio(c.set);
        EXPECT_EQ(job.fillRatio(), c.kept) << c.set;
        EXPECT_EQ(job.parameter().fillRatio, c.kept) << c.set;
    }
    // The mode keeps what the panel says; only the job applies the range.
    HollowOperateMode mode;
    mode.setFillRatio(2.0f);
    EXPECT_EQ(mode.getFillRatio(), 2.0f);
}

// Pins the record's binary layout as well as its values, so reordering fields or changing their
// types fails here even if the code still compiles.
TEST_F(Hollow, ParameterRecordAtItsOffsets) {
    HollowJob job;
    job.setThickness(1.5f);
    job.setFillEnabled(true);
    job.setFillRatio(0.25f);
    const voxkit::HollowingParameter parameter = job.parameter();
    unsigned char bytes[sizeof(voxkit::HollowingParameter)];
    std::memcpy(bytes, &parameter, sizeof(bytes));
    // The argument `value` only fixes the type to read; its content is overwritten. Copying bytes
    // avoids reading through a pointer of the wrong type.
    auto read = [&bytes](std::size_t offset, auto value) {
        std::memcpy(&value, bytes + offset, sizeof(value));
        return value;
    };
    const double doubles[] = {1.5, 0.5, 0.0, 1.0, 1.0};
    // Five doubles fill offsets 0 to 39, with the wall of 1.5 first.
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(read(std::size_t(8 * i), 0.0), doubles[i]) << 8 * i;
    // One byte is checked at 40 and the 32-bit integer starts at 44; bytes 41 to 43 are not
    // compared.
    EXPECT_EQ(bytes[40], 1);
    EXPECT_EQ(read(44, std::int32_t()), 0);
    const float floats[] = {1.0f, 0.25f, 1.0f, 5.0f, 5.0f};
    // Five floats start at 48, so the ratio of 0.25 set above is found at 48 + 4 = 52.
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(read(std::size_t(48 + 4 * i), 0.0f), floats[i]) << 48 + 4 * i;
}

class HollowMode : public Hollow {
protected:
    // The base fixture has to run first, since it creates the models used here. The selection is
    // made before the command is executed.
    void SetUp() override {
        Hollow::SetUp();
        // m0 and m1 on the plate, m2 hidden by the user; m1 is not selected.
        models[2]->setVisibility(false);
        command = std::make_unique<HollowCommand>();
        halverin_kernel::selectModelN(models[0], false, false);
        command->execute();
        mode = command->operateMode();
    }
    // The command goes before the base fixture resets the host, so its clean-up still finds the
    // scene in place. `mode` must not be used after that.
    void TearDown() override {
        command.reset();
        Hollow::TearDown();
    }

    // Waits for the job and, after a success, for the animation's end.
    bool finishRun() {
        // Both conditions are needed. Nothing animates before the job ends, so the second alone
        // could hold at once. The first reads the call log, which must be cleared before a further
        // run or the old entry would match.
        return hollow_wait([this] {
            return !halverin_kernel::callsStartingWith("setAutoResetOperateMode 1").isEmpty() &&
                   !mode->animating();
        });
    }

    std::unique_ptr<HollowCommand> command;
    HollowOperateMode* mode = nullptr;
};

TEST_F(HollowMode, RunIsolatesTheSelectionThenClipsDownInThirtyFiveTicks) {
    ASSERT_NE(mode, nullptr);
    EXPECT_EQ(mode->moveModeValue(), 2);
    EXPECT_TRUE(mode->attached());
    // The second round hollows the shell made by the first and shows that a run leaves the mode
    // ready for another.
    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE(run);
        halverin_kernel::clearCallLog();
        // The checks that follow are made before this test runs the event loop, so they see the
        // state set up by the call itself.
        command->hollow(2.0f, 0.3f, true);
        // While the job runs only the selection shows and the host keeps the mode.
        EXPECT_FALSE(models[1]->isVisible());
        EXPECT_TRUE(models[0]->isVisible());
        EXPECT_FALSE(getKernelUI()->autoResetOperateMode());
        EXPECT_EQ(mode->topHeight(), 20.0f);
        ASSERT_TRUE(finishRun());

        // 34 clipping ticks from the top down, then one that ends it.
        const QStringList clips = halverin_kernel::callsStartingWith("setModelEffectClipMaxZ");
        ASSERT_EQ(clips.size(), 35);
        EXPECT_EQ(clips.front(), "setModelEffectClipMaxZ 20");
        EXPECT_EQ(clips.back(), "setModelEffectClipMaxZSceneTop");
        // Index 33 is the last call with a height. Steps of 0.03 * 20 = 0.6 fit the limits: 33 of
        // them below 20 leave 0.2, and one more would pass zero.
        const float lastClip = clips[33].section(' ', 1).toFloat();
        EXPECT_GT(lastClip, 0.0f);
        EXPECT_LT(lastClip, 0.03f * 20.0f);
        // The run shows again what it hid itself, but must not reveal a model the user had hidden.
        EXPECT_TRUE(models[1]->isVisible());
        EXPECT_FALSE(models[2]->isVisible());
        EXPECT_TRUE(getKernelUI()->autoResetOperateMode());
    }
    EXPECT_EQ(command->getThickness(), 2.0f);
    EXPECT_EQ(command->getFillRatio(), 0.3f);
    EXPECT_TRUE(command->isFillEnabled());
    EXPECT_GT(models[0]->globalMesh(false)->faces.size(), 24u);
    EXPECT_EQ(models[1]->globalMesh(false), originals[1]);
}

TEST_F(HollowMode, HiddenAndNonModelSelectionsAreNotHollowed) {
    // m2 is hidden and stands higher: it counts for the top only. m1 is a
    // support (type 1): not hollowed, not hidden.
    QMatrix4x4 raised;
    // Lifts the hidden cube so that its top is at 30 + 20 = 50, well above the visible ones at 20.
    // The top height expected below can come only from it.
    raised.translate(0.0f, 0.0f, 30.0f);
    models[2]->setGlobalMatrix(raised);
    models[1]->setModelNType(1);
    // Selects the whole group, so the support and the hidden model are left out by the run's own
    // filter and not by the selection.
    halverin_kernel::selectGroup(group, false);
    command->hollow(2.0f, 0.5f, false);
    EXPECT_EQ(mode->topHeight(), 50.0f);
    EXPECT_TRUE(models[1]->isVisible());
    ASSERT_TRUE(finishRun());
    EXPECT_NE(models[0]->globalMesh(false), originals[0]);
    EXPECT_EQ(models[1]->globalMesh(false), originals[1]);
    EXPECT_EQ(models[2]->globalMesh(false), originals[2]);
}

TEST_F(HollowMode, FailedRunRestoresTheSceneAndShowsTheMessage) {
    // Only m0 is selected, so failing the first library call fails the entire job.
    voxkit::injectFailureAtCall(1);
    command->hollow(2.0f, 0.5f, false);
    ASSERT_TRUE(finishRun());
    EXPECT_EQ(mode->getMessageText(), QStringLiteral("Hollow failed"));
    EXPECT_EQ(halverin_kernel::callsStartingWith("requestQmlDialog"),
              QStringList{"requestQmlDialog HollowOperateMode messageDlg"});
    // No clipping call at all: the animation belongs to a successful run, which is also why the
    // wait above ends as soon as the job does.
    EXPECT_TRUE(halverin_kernel::callsStartingWith("setModelEffectClipMaxZ").isEmpty());
    EXPECT_TRUE(models[1]->isVisible());
    EXPECT_FALSE(models[2]->isVisible());
    EXPECT_EQ(models[0]->globalMesh(false), originals[0]);
}

TEST_F(HollowMode, EmptySelectionDoesNothing) {
    halverin_kernel::clearSelection();
    // Hiding m2 in the set-up may have left entries, so the log is emptied just before the call
    // being tested.
    halverin_kernel::clearCallLog();
    command->hollow(2.0f, 0.5f, false);
    EXPECT_TRUE(halverin_kernel::callsStartingWith("setVisibility").isEmpty());
    EXPECT_TRUE(halverin_kernel::callsStartingWith("setAutoResetOperateMode").isEmpty());
    EXPECT_TRUE(models[1]->isVisible());
}

TEST_F(HollowMode, DetachingStopsTheAnimationAndResetsTheClip) {
    command->hollow(2.0f, 0.5f, false);
    // Waits for the animation itself, not the end of the run, so the mode is detached in the
    // middle of clipping.
    ASSERT_TRUE(hollow_wait([this] { return mode->animating(); }));
    halverin_kernel::clearCallLog();
    halverin_kernel::setVisOperationMode(nullptr);
    EXPECT_FALSE(mode->animating());
    EXPECT_FALSE(mode->attached());
    // The full call name leaves out clips to a height. Exactly one reset is expected since the log
    // was cleared.
    EXPECT_EQ(halverin_kernel::callsStartingWith("setModelEffectClipMaxZSceneTop").size(), 1);
    // Visibility is restored by the next run's end only.
    EXPECT_FALSE(models[1]->isVisible());
}

TEST_F(Hollow, CommandReportsTheSelectionsShortestEdge) {
    HollowCommand hollowCommand;
    int notified = 0;
    QObject::connect(&hollowCommand, &HollowCommand::minLengthInSelectionmsChanged,
                     [&notified] { ++notified; });
    EXPECT_FALSE(hollowCommand.checkSelect());
    // With nothing selected the length is -1. It is read by property name, the way QML reaches it.
    EXPECT_EQ(hollowCommand.property("minLengthInSelectionms").toFloat(), -1.0f);
    EXPECT_EQ(hollowCommand.getThickness(), 2.0f);
    EXPECT_EQ(hollowCommand.orderindex, 4);

    // The shortest edges are 4 and 2, each on a different axis, so looking at only one direction
    // would give a wrong answer.
    models[0]->setMesh(hollow_box(trimesh::vec3(0, 0, 0), trimesh::vec3(10, 4, 30)));
    models[1]->setMesh(hollow_box(trimesh::vec3(0, 0, 0), trimesh::vec3(2, 50, 50)));
    halverin_kernel::selectModelN(models[0], false, false);
    // Exactly one notification per selection change; replacing the meshes beforehand sent none.
    EXPECT_EQ(notified, 1);
    EXPECT_TRUE(hollowCommand.checkSelect());
    EXPECT_EQ(hollowCommand.getMinLengthInSelectionms(), 4.0f);
    halverin_kernel::selectModelN(models[1], true, false);
    EXPECT_EQ(notified, 2);
    EXPECT_EQ(hollowCommand.getMinLengthInSelectionms(), 2.0f);

    hollowCommand.execute();
    HollowOperateMode* first = hollowCommand.operateMode();
    // Executing again must reuse the mode instead of making a second one, and it stays the host's
    // current mode.
    hollowCommand.execute();
    EXPECT_EQ(hollowCommand.operateMode(), first);
    EXPECT_EQ(halverin_kernel::visOperationMode(), first);
}

TEST(CarvellPlugin, LoadsAndRegistersTheHollowTool) {
    PluginHost::ensureApplication();
    halverin_kernel::resetHost();
    PluginHost::LoadedPlugin plugin(QStringLiteral("carvell"));
    ASSERT_TRUE(plugin.loaded()) << plugin.errorString().toStdString();
    EXPECT_EQ(plugin.loader().metaData().value("IID").toString(), "halverin.HollowPlugin");
    QObject* root = plugin.root();
    // A cast to the class's own name must give the same address. The interface cast is only
    // checked for non-null, because a second base may lie at another address within the object.
    EXPECT_EQ(root->qt_metacast("HollowPlugin"), static_cast<void*>(root));
    EXPECT_NE(root->qt_metacast("halverin_kernel::UIVisualTracer"), nullptr);
    ASSERT_NE(plugin.interface(), nullptr);
    EXPECT_EQ(plugin.interface()->name(), "HollowPlugin");
    EXPECT_EQ(plugin.interface()->info(), "HollowPlugin");

    plugin.interface()->initialize();
    const QList<ToolCommand*> tools =
        getKernelUI()->toolCommands(orbiquick::ToolCommandGroupType(1));
    ASSERT_EQ(tools.size(), 1);
    // A QPointer becomes null when its object is deleted, which lets the last check see the
    // command's end without touching freed memory.
    QPointer<ToolCommand> tool = tools.front();
    // Without a QObject parent the command is not deleted by the parent-child mechanism, so its
    // release has to be checked separately.
    EXPECT_EQ(tool->parent(), nullptr);
    EXPECT_EQ(tool->name(), "Hollow");
    EXPECT_EQ(tool->source(), "qrc:/hollow/hollow/info.qml");
    EXPECT_EQ(tool->orderindex, 4);
    EXPECT_EQ(getKernelUI()->toolType(tool), 13);
    EXPECT_EQ(tool->enabledIcon(), ::PluginFrame::hollowDarkIcons.enabled);
    // The icon follows the theme while the tool is registered, with no new initialize. The theme
    // numbered 2 also gets the light icons.
    halverin_kernel::setCurrentTheme(halverin_kernel::light);
    EXPECT_EQ(tool->enabledIcon(), ::PluginFrame::hollowLightIcons.enabled);
    halverin_kernel::setCurrentTheme(halverin_kernel::ThemeCategory(2));
    EXPECT_EQ(tool->enabledIcon(), ::PluginFrame::hollowLightIcons.enabled);

    // Unregistering empties the host's list first; only then is the root deleted, so the host no
    // longer lists a command that is gone.
    plugin.interface()->uninitialize();
    EXPECT_TRUE(getKernelUI()->toolCommands(orbiquick::ToolCommandGroupType(1)).isEmpty());
    // The root takes its command with it.
    delete root;
    EXPECT_TRUE(tool.isNull());
}

TEST(CarvellPlugin, NoToolWhenTheHostOffersNoHollowing) {
    PluginHost::ensureApplication();
    halverin_kernel::resetHost();
    // Must be set before initialize, where the tool would be registered. The plug-in itself still
    // loads.
    halverin_kernel::getKernel()->globalConst()->setHollowEnabled(false);
    PluginHost::LoadedPlugin plugin(QStringLiteral("carvell"));
    ASSERT_TRUE(plugin.loaded()) << plugin.errorString().toStdString();
    plugin.interface()->initialize();
    EXPECT_TRUE(getKernelUI()->toolCommands(orbiquick::ToolCommandGroupType(1)).isEmpty());
    // Must also work when initialize registered nothing. The reset after it keeps the disabled
    // setting from reaching later tests.
    plugin.interface()->uninitialize();
    halverin_kernel::resetHost();
}

} // namespace
