/*
 * Runs a replaceable repair function over an object's volumes on a worker thread, while the
 * calling thread relays progress and cancellation to the host's tracer. The two threads share one
 * job record: the worker reports into it, the caller polls it and sets the cancel flag. Repaired
 * meshes are collected first and put into the volumes only after the last one succeeded. The
 * caller joins the worker before it reads the outcome.
 */
#include "engine_api/MeshRepair.hpp"

#include "engine/utils/Exception.hpp"

#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

namespace stratum {

namespace {

// Both paths end in an exception, whose text run_repair turns into the job's failure text.
Plyvex::TriangleMesh system_repair(const Plyvex::ModelVolume&, const RepairStatus&,
                                   const RepairCancelCheck&) {
    // The package service, the registry and the 3MF exchange with it exist on
    // Windows 10 only.
    if (!is_windows_10())
        throw Plyvex::RuntimeError("Only Windows 10 is supported.");
    throw Plyvex::RuntimeError("Failed to initialize the WinRT library.");
}

std::mutex repairer_mutex;

// Hands out a reference to the one shared instance, so callers hold repairer_mutex while they use
// it.
VolumeRepairer& installed_repairer() {
    static VolumeRepairer repairer = system_repair;
    return repairer;
}

// Returns a copy, so the mutex is not held during a long repair and a replacement installed
// meanwhile leaves the running job alone.
VolumeRepairer current_repairer() {
    std::lock_guard lock(repairer_mutex);
    return installed_repairer();
}

// `lock` guards the progress text, the percent and `updated`; the two atomic flags are read and
// set without it. `success` belongs to the worker until it has been joined.
struct RepairJob {
    std::vector<Plyvex::ModelVolume*> volumes;
    size_t index = 0;
    std::mutex lock;
    std::condition_variable wake_up;
    std::string progress_text;
    int progress_percent = 0;
    bool updated = false;
    std::atomic<bool> canceled{false};
    std::atomic<bool> finished{false};
    bool success = false;

    void status(const std::string& text, int percent) {
        {
            std::lock_guard guard(lock);
            progress_text = text;
            // Spreads the volume's percent over the whole job: with 4 volumes, the second (index
            // 1) at 50 gives (100 + 50) / 4 = 37.5, stored as 37. The list must not be empty, as
            // it is the divisor.
            const float overall = (float(index) * 100.0f + float(percent)) / float(volumes.size());
            progress_percent = int(std::floor(overall));
            updated = true;
        }
        wake_up.notify_all();
    }
};

void run_repair(RepairJob& job, const VolumeRepairer& repairer) {
    const RepairStatus status = [&job](const std::string& text, int percent) {
        job.status(text, percent);
    };
    // The exception unwinds out of the repairer from wherever it calls this check, so a
    // cancellation takes effect only at such a call.
    const RepairCancelCheck cancel_check = [&job] {
        if (job.canceled)
            throw Plyvex::RepairCanceledException();
    };
    try {
        std::vector<Plyvex::TriangleMesh> repaired;
        for (job.index = 0; job.index < job.volumes.size(); ++job.index) {
            status("Exporting objects", 0);
            repaired.push_back(repairer(*job.volumes[job.index], status, cancel_check));
        }
        for (size_t i = 0; i < job.volumes.size(); ++i) {
            Plyvex::ModelVolume& volume = *job.volumes[i];
            volume.set_mesh(std::make_shared<const Plyvex::TriangleMesh>(std::move(repaired[i])));
            // The hull is derived from the mesh, so it is updated after the new mesh is in place.
            volume.update_convex_hull();
            volume.assign_new_ids();
        }
        if (Plyvex::ModelObject* object =
                job.volumes.empty() ? nullptr : job.volumes[0]->get_object())
            object->invalidate_bounding_box();
        // The loop left the index one past the last volume. Stepping back makes the final status
        // come out at 100: with 2 volumes, (100 + 100) / 2 instead of (200 + 100) / 2.
        --job.index;
        job.success = true;
        status("Repair finished", 100);
    } catch (const Plyvex::RepairCanceledException&) {
        job.canceled = true;
        status("Repair canceled", 100);
    } catch (const std::exception& error) {
        job.success = false;
        // The error text travels as the last status, and the caller takes it from there as the
        // result.
        status(error.what(), 100);
    }
    // Set after the last status, so once the caller sees it the final text is in place.
    job.finished = true;
    job.wake_up.notify_all();
}

} // namespace

bool is_windows_10() {
    // No registry names the product here.
    return false;
}

VolumeRepairer set_volume_repairer(VolumeRepairer repairer) {
    std::lock_guard lock(repairer_mutex);
    VolumeRepairer previous = installed_repairer();
    // The previous repairer was copied above, before this overwrites it, so a caller can put it
    // back later.
    installed_repairer() = repairer ? std::move(repairer) : VolumeRepairer(system_repair);
    return previous;
}

bool windows_repair_object(Plyvex::ModelObject& object, int volume_index, std::string& result,
                           wqglobal::Tracer* tracer) {
    RepairJob job;
    // An index past the end selects nothing and ends in the "No volume to repair." answer below.
    if (volume_index < 0)
        job.volumes.assign(object.volumes.begin(), object.volumes.end());
    else if (size_t(volume_index) < object.volumes.size())
        job.volumes.push_back(object.volumes[size_t(volume_index)]);
    if (job.volumes.empty()) {
        result = "No volume to repair.";
        return true;
    }

    const VolumeRepairer repairer = current_repairer();
    std::thread worker([&job, &repairer] { run_repair(job, repairer); });
    while (!job.finished) {
        std::unique_lock guard(job.lock);
        // The time limit has the tracer asked about an interruption even while the repairer
        // reports nothing, and it bounds the wait if a wake-up falls between the test and the
        // wait.
        job.wake_up.wait_for(guard, std::chrono::milliseconds(250),
                             [&job] { return job.updated || job.finished.load(); });
        if (tracer) {
            tracer->progress(float(job.progress_percent) / 100.0f);
            if (tracer->interrupt())
                job.canceled = true;
        }
        job.updated = false;
    }
    // The worker holds references to `job` and `repairer`, so it has to end before they go out of
    // scope. After the join the job can be read without its lock.
    worker.join();
    if (!job.canceled)
        result = job.success ? std::string() : job.progress_text;
    if (tracer)
        tracer->progress(1.0f);
    return !job.canceled;
}

} // namespace stratum
