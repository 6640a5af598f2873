#pragma once

// One unit of work of the project backup: write an object's file, clear a
// model's backup folder, the periodic backup tick, or the worker's end.

#include <cstdint>
#include <string>
#include <utility>

namespace Plyvex {

class ModelObject;

struct BackupTask {
    enum Type : int32_t {
        None = 0,
        Backup = 1,
        AddObject = 2,
        RemoveObject = 3,
        RemoveBackup = 4,
        Exit = 5,
    };

    int32_t type = None;
    // AddObject: the object's backup number; RemoveBackup: the model's id.
    uint64_t id = 0;
    // The model's backup folder; empty for Backup and Exit.
    std::string path;
    // AddObject: the manager's private copy of the object, and its id.
    ModelObject* object = nullptr;
    uint64_t object_id = 0;
    // Backup: its sequence number; AddObject: how many changes it stands
    // for; RemoveBackup: non-zero removes the whole folder.
    uint64_t extra = 0;

    // A task without an object.
    static BackupTask make(int32_t type, uint64_t id = 0, std::string path = {},
                           uint64_t extra = 0) {
        BackupTask task;
        task.type = type;
        task.id = id;
        task.path = std::move(path);
        task.extra = extra;
        return task;
    }

    // "{ type:AddObject, id:3, path:..., object:17, extra:1}"
    std::string to_string() const;
};

} // namespace Plyvex
