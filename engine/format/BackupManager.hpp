#pragma once

// The project backup of the process: mirrors edited objects of models whose
// backup switch is on into their backup folders, and clears a model's folder
// when the model goes. Private copies of queued objects live in the manager,
// so the worker never reads an object the user is editing.

#include "engine/format/BackupQueue.hpp"

#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <string>

namespace Plyvex {

class Model;
class ModelObject;

class _ZNS_Backup_Manager {
public:
    // `backup_root`: the only folder below which whole backup folders are
    // removed (and only those holding the backup's lock file).
    explicit _ZNS_Backup_Manager(BackupTiming timing = {},
                                 std::filesystem::path backup_root = default_backup_root());
    ~_ZNS_Backup_Manager();

    // The process's manager, created on first use; null once it has been
    // shut down or destroyed at process end.
    static _ZNS_Backup_Manager* get_instance();
    // Ends the process's manager and uninstalls its model hooks; later calls
    // of the hooks do nothing.
    static void shutdown_instance();
    // Installs the model hooks that reach the process's manager.
    static void install();

    // Queues a copy of the edited object for writing.
    void add_object(const ModelObject& object);
    // Queues the clearing of the model's backup folder; `remove_all` also
    // removes the folder itself. The model's own pending saves are dropped.
    void remove_backup(Model& model, bool remove_all);

    void process_task(BackupTask& task);
    void process_ui_task(BackupTask& task, bool canceled);

    BackupQueue& queue() { return *m_queue; }
    size_t private_copies() const;

    // <temporary folder>/tarnslicer_model_<user>
    static std::filesystem::path default_backup_root();

private:
    void remove_copy(ModelObject* object);

    std::filesystem::path m_backup_root;
    mutable std::mutex m_copies_mutex;
    // Each copy in a model of its own: the worker reads one while the
    // calling side adds and drops others.
    std::map<ModelObject*, std::unique_ptr<Model>> m_copies;
    std::unique_ptr<BackupQueue> m_queue;
};

} // namespace Plyvex
