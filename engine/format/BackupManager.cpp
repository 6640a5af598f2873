// The process's project backup: private copies, object files and folder removal.

#include "engine/format/BackupManager.hpp"

#include "engine/format/ProjectExporter.hpp"
#include "engine/model/Model.hpp"
#include "engine/model/ModelBackupFolder.hpp"
#include "engine/model/ModelBackupHooks.hpp"
#include "engine/utils/LogLine.hpp"
#include "engine/utils/NumericLocaleGuard.hpp"

#include <unistd.h>

#include <atomic>
#include <system_error>

namespace Plyvex {

namespace fs = std::filesystem;

namespace {

// Set once and never cleared, so no manager is made after the first has ended. It lies outside the
// holder because get_instance must be able to read it after the holder is destroyed.
std::atomic<bool> backup_instance_ended{false};

struct BackupInstanceHolder {
    std::mutex mutex;
    std::unique_ptr<_ZNS_Backup_Manager> manager;
    // The flag is set before the manager goes: a get_instance call made from the manager's own
    // teardown then returns null early instead of locking the mutex this thread already holds.
    ~BackupInstanceHolder() {
        backup_instance_ended = true;
        std::lock_guard lock(mutex);
        manager.reset();
    }
};

BackupInstanceHolder& backup_instance_holder() {
    static BackupInstanceHolder holder;
    return holder;
}

} // namespace

fs::path _ZNS_Backup_Manager::default_backup_root() {
    return model_backup_root();
}

_ZNS_Backup_Manager::_ZNS_Backup_Manager(BackupTiming timing, fs::path backup_root)
    : m_backup_root(std::move(backup_root)) {
    // The worker thread starts inside this call and may reach process_task at once, so the members
    // those steps use must be ready by now.
    m_queue = std::make_unique<BackupQueue>(
        std::move(timing),
        BackupSteps{[this](BackupTask& task) { process_task(task); },
                    [this](BackupTask& task, bool canceled) { process_ui_task(task, canceled); }});
}

_ZNS_Backup_Manager::~_ZNS_Backup_Manager() {
    // Joins the worker and finishes the remaining tasks while m_copies and its mutex still exist,
    // since finishing an AddObject task releases its copy.
    m_queue->shutdown();
}

_ZNS_Backup_Manager* _ZNS_Backup_Manager::get_instance() {
    // Checked before the holder is touched, which may already be destroyed at process end. The
    // second check, under the lock, catches a shutdown that came in between.
    if (backup_instance_ended)
        return nullptr;
    BackupInstanceHolder& holder = backup_instance_holder();
    std::lock_guard lock(holder.mutex);
    if (backup_instance_ended)
        return nullptr;
    if (!holder.manager)
        holder.manager = std::make_unique<_ZNS_Backup_Manager>();
    return holder.manager.get();
}

void _ZNS_Backup_Manager::shutdown_instance() {
    BackupInstanceHolder& holder = backup_instance_holder();
    std::unique_ptr<_ZNS_Backup_Manager> ending;
    {
        std::lock_guard lock(holder.mutex);
        backup_instance_ended = true;
        // Only the move happens under the lock. Destroying the manager waits for the worker, and
        // get_instance callers must not be blocked for that long.
        ending = std::move(holder.manager);
    }
    set_model_backup_hooks({});
    ending.reset();
}

void _ZNS_Backup_Manager::install() {
    // The hooks look the manager up on each call instead of keeping a pointer, so the first call
    // creates it and calls after shutdown find null.
    set_model_backup_hooks({[](ModelObject& object) {
                                if (_ZNS_Backup_Manager* manager = get_instance())
                                    manager->add_object(object);
                            },
                            [](Model& model, bool remove_all) {
                                if (_ZNS_Backup_Manager* manager = get_instance())
                                    manager->remove_backup(model, remove_all);
                            }});
}

void _ZNS_Backup_Manager::add_object(const ModelObject& object) {
    Model* owner = object.get_model();
    if (owner == nullptr)
        return;
    auto holder = std::make_unique<Model>();
    ModelObject* copy = holder->add_object_copy(object);
    BackupTask task;
    task.type = BackupTask::AddObject;
    // Going through uint32_t avoids sign extension: an id of -1 becomes 4294967295, which
    // process_task turns back into -1.
    task.id = uint64_t(uint32_t(owner->backup_id_of_object(object)));
    task.path = owner->get_backup_path();
    if (task.path.empty())
        return; // no folder may hold it; the model's get_backup_path said why
    task.object = copy;
    task.object_id = copy->id();
    // A value other than 0 lets push_task merge repeated changes of one object; it then counts
    // them up from here.
    task.extra = 1;
    {
        // The copy is registered before the task is queued. The worker could otherwise finish the
        // task first, and remove_copy would find nothing to release.
        std::lock_guard lock(m_copies_mutex);
        m_copies.emplace(copy, std::move(holder));
    }
    m_queue->push_task(task);
}

void _ZNS_Backup_Manager::remove_backup(Model& model, bool remove_all) {
    // The member, not get_backup_path: a model being destroyed must not make
    // a new folder.
    const std::string folder = model.backup_path;
    LogLine() << "remove_backup " << folder << ", " << (remove_all ? "1" : "0");
    if (folder.empty())
        return;
    BackupTask task;
    task.type = BackupTask::RemoveBackup;
    task.id = model.id();
    task.path = folder;
    task.extra = remove_all ? 1 : 0;
    // Pending saves are withdrawn only if the whole folder goes and the model's backup is on.
    // Otherwise they stay queued and run ahead of the removal.
    m_queue->push_removal(task, remove_all && model.backup_enabled);
}

// Runs on the worker without the queue's lock. It writes meshes and clears files; removing the
// folder itself is left to process_ui_task.
void _ZNS_Backup_Manager::process_task(BackupTask& task) {
    if (task.type == BackupTask::AddObject && task.object != nullptr) {
        NumericLocaleGuard locale_guard;
        _ZNS_3MF_Exporter exporter;
        exporter.save_object_mesh(task.path, *task.object, int32_t(uint32_t(task.id)));
    } else if (task.type == BackupTask::RemoveBackup) {
        // Never a folder the backup did not make, and only the files it wrote.
        if (!is_model_backup_folder(task.path))
            return;
        // With an error_code a missing file does not throw. An exception leaving the worker thread
        // would end the process.
        std::error_code error;
        fs::remove(task.path + "/.3mf", error);
        clear_backup_object_files(task.path);
    }
}

// The canceled flag is ignored: a copy is released whether its task was written, superseded or
// withdrawn, and a withdrawn removal still removes its folder.
void _ZNS_Backup_Manager::process_ui_task(BackupTask& task, bool) {
    if (task.type == BackupTask::AddObject) {
        remove_copy(task.object);
        return;
    }
    if (task.type != BackupTask::RemoveBackup || (task.extra & 0xFF) == 0)
        return;
    std::error_code error;
    // symlink_status does not follow links, so a link with a missing target still counts as
    // present. A folder that is already gone counts as removed.
    if (!fs::exists(fs::symlink_status(task.path, error))) {
        LogLine() << "process_ui_task: remove all of backup path " << task.path;
        return;
    }
    std::string why;
    if (!remove_model_backup_folder(task.path, m_backup_root, why)) {
        LogLine(scrivo::Level::warn)
            << "process_ui_task: failed to remove backup path" << task.path << ": " << why;
        return;
    }
    LogLine() << "process_ui_task: remove all of backup path " << task.path;
}

void _ZNS_Backup_Manager::remove_copy(ModelObject* object) {
    // Declared outside the locked block so that the model is destroyed after the mutex is
    // released. An unknown or null object leaves it empty and nothing happens.
    std::unique_ptr<Model> holder;
    {
        std::lock_guard lock(m_copies_mutex);
        if (auto it = m_copies.find(object); it != m_copies.end()) {
            holder = std::move(it->second);
            m_copies.erase(it);
        }
    }
}

size_t _ZNS_Backup_Manager::private_copies() const {
    std::lock_guard lock(m_copies_mutex);
    return m_copies.size();
}

} // namespace Plyvex
