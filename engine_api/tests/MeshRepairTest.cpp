#include "engine_api/MeshRepair.hpp"

#include "engine/model/Model.hpp"
#include "engine/utils/Exception.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace {

Plyvex::TriangleMesh mesh_repair_tetra(float size) {
    Plyvex::IndexedMesh mesh;
    // The largest x equals size, which lets a test tell a repaired volume of size 1 from the
    // originals of 10, 11 and 12.
    mesh.vertices = {{0, 0, 0}, {size, 0, 0}, {0, size, 0}, {0, 0, size}};
    mesh.indices = {{0, 2, 1}, {0, 1, 3}, {1, 2, 3}, {0, 3, 2}};
    return Plyvex::TriangleMesh(mesh);
}

// Records progress and lets a repairer wait until the host has seen a value.
class MeshRepairTracer : public wqglobal::Tracer {
public:
    void progress(float fraction) override {
        std::lock_guard lock(mutex);
        seen.push_back(fraction);
        changed.notify_all();
    }
    bool interrupt() override { return stop; }
    void message(const char*) override {}
    void failed(const char*) override {}

    // Compares only the latest value, which is enough while progress rises. There is no timeout,
    // so the fraction waited for must really be reported.
    void wait_for(float fraction) {
        std::unique_lock lock(mutex);
        changed.wait(lock, [&] { return !seen.empty() && seen.back() >= fraction; });
    }

    std::mutex mutex;
    std::condition_variable changed;
    std::vector<float> seen;
    // Set before the repair starts and not changed afterwards, so it is read without the lock.
    bool stop = false;
};

class MeshRepairTest : public ::testing::Test {
protected:
    void SetUp() override {
        object_ = model_.add_object();
        for (int i = 0; i < 3; ++i)
            object_->add_volume(mesh_repair_tetra(10.0f + float(i)));
    }
    // The repairer is global and its lambda captures locals of the test by reference, so it must
    // not outlive the test.
    void TearDown() override { stratum::set_volume_repairer(nullptr); }

    // The addresses show whether a volume still holds the same mesh object, without comparing
    // contents.
    std::vector<const Plyvex::TriangleMesh*> meshes() const {
        std::vector<const Plyvex::TriangleMesh*> out;
        for (const Plyvex::ModelVolume* volume : object_->volumes)
            out.push_back(volume->mesh_ptr().get());
        return out;
    }

    Plyvex::Model model_;
    Plyvex::ModelObject* object_ = nullptr;
};

TEST_F(MeshRepairTest, ThreeVolumesReportRisingProgressAndChangeTogether) {
    MeshRepairTracer tracer;
    int calls = 0;
    stratum::set_volume_repairer([&](const Plyvex::ModelVolume&,
                                     const stratum::RepairStatus& status,
                                     const stratum::RepairCancelCheck&) {
        // Hold the worker until the host has seen this volume's start.
        tracer.wait_for(float(calls * 100 / 3) / 100.0f);
        status("Repairing object by Windows service", 40);
        ++calls;
        return mesh_repair_tetra(1.0f);
    });
    const auto before = meshes();
    const uint64_t volume_id = object_->volumes[0]->id();
    std::string result = "stale";
    EXPECT_TRUE(stratum::windows_repair_object(*object_, -1, result, &tracer));
    EXPECT_EQ(result, "");
    EXPECT_EQ(calls, 3);
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_NE(meshes()[i], before[i]);
        EXPECT_FLOAT_EQ(object_->volumes[i]->mesh().bounds().max.x(), 1.0);
    }
    // A repaired volume also gets a new id, higher than the one it had.
    EXPECT_GT(object_->volumes[0]->id(), volume_id);

    for (float expected : {0.0f, 0.33f, 0.66f, 1.0f})
        EXPECT_NE(std::find(tracer.seen.begin(), tracer.seen.end(), expected), tracer.seen.end())
            << expected;
    EXPECT_TRUE(std::is_sorted(tracer.seen.begin(), tracer.seen.end()));
}

TEST_F(MeshRepairTest, FailuresKeepEveryVolumeAndGiveTheirText) {
    // Without the operating system's service.
    std::string result;
    EXPECT_TRUE(stratum::windows_repair_object(*object_, 1, result, nullptr));
    EXPECT_EQ(result, "Only Windows 10 is supported.");

    int calls = 0;
    stratum::set_volume_repairer([&](const Plyvex::ModelVolume&, const stratum::RepairStatus&,
                                     const stratum::RepairCancelCheck&) -> Plyvex::TriangleMesh {
        // The first volume has been repaired by the time the second throws. All three must still
        // hold their old meshes, so no result may be put in place before every repair has
        // succeeded.
        if (++calls == 2)
            throw Plyvex::RuntimeError("Repaired 3mf file contains more than one object");
        return mesh_repair_tetra(1.0f);
    });
    const auto before = meshes();
    EXPECT_TRUE(stratum::windows_repair_object(*object_, -1, result, nullptr));
    EXPECT_EQ(result, "Repaired 3mf file contains more than one object");
    EXPECT_EQ(meshes(), before);
}

TEST_F(MeshRepairTest, CancelStopsTheWorkerAndKeepsTheResultText) {
    MeshRepairTracer tracer;
    tracer.stop = true;
    stratum::set_volume_repairer([](const Plyvex::ModelVolume&, const stratum::RepairStatus&,
                                    const stratum::RepairCancelCheck& cancel_check) {
        // Polls like a wait on the service.
        for (;;) {
            // Nothing else ends this loop, so the check itself has to throw once the tracer's
            // interrupt() answers true.
            cancel_check();
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        // Never reached, but it gives the lambda the return type a repairer must have.
        return Plyvex::TriangleMesh();
    });
    const auto before = meshes();
    std::string result = "earlier text";
    EXPECT_FALSE(stratum::windows_repair_object(*object_, -1, result, &tracer));
    EXPECT_EQ(result, "earlier text");
    EXPECT_EQ(meshes(), before);
    // Progress ends at 1 even after a cancel, so a host's progress display is not left halfway.
    EXPECT_EQ(tracer.seen.back(), 1.0f);
}

} // namespace
