// The text form of a backup task, as the backup's log lines show it.

#include "engine/format/BackupTask.hpp"

namespace Plyvex {

namespace {
const char* backup_task_type_name(int32_t type) {
    static const char* const names[] = {"None",         "Backup",       "AddObject",
                                        "RemoveObject", "RemoveBackup", "Exit"};
    return type >= 0 && type <= 5 ? names[type] : "Unknown";
}
} // namespace

std::string BackupTask::to_string() const {
    return std::string("{ type:") + backup_task_type_name(type) + ", id:" + std::to_string(id) +
           ", path:" + path + ", object:" + std::to_string(object ? object_id : 0) +
           ", extra:" + std::to_string(extra) + "}";
}

} // namespace Plyvex
