// The model's backup folder: its name, its lazy skeleton and lock file, sub-folders
// on demand and the numbering of objects inside the backup. Nothing here throws
// out to the host: file-system failures are logged.

#include "engine/model/ModelBackupFolder.hpp"

#include "engine/model/Model.hpp"
#include "engine/model/ModelBackupHooks.hpp"
#include "engine/utils/LogLine.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <iomanip>
#include <locale>
#include <sstream>
#include <system_error>

namespace Plyvex {

namespace fs = std::filesystem;

std::string model_backup_folder_name(const fs::path& root, uint32_t user, const std::tm& local_time,
                                     long pid, uint64_t model_id) {
    std::ostringstream name;
    name.imbue(std::locale::classic());
    name << root.string();
    if (name.str().empty() || name.str().back() != '/')
        name << '/';
    name << "tarnslicer_model_" << user << '/' << std::put_time(&local_time, "%a_%b_%d/%H_%M_%S#")
         << pid << '#' << model_id;
    return name.str();
}

bool is_model_backup_folder(const fs::path& folder) {
    std::error_code error;
    return fs::is_directory(fs::symlink_status(folder, error)) &&
           fs::is_regular_file(fs::symlink_status(folder / backup_lock_file, error));
}

namespace {

auto quoted_path(const std::string& path) {
    return std::quoted(path, '"', '&');
}

fs::path temporary_root() {
    std::error_code error;
    fs::path root = fs::temp_directory_path(error);
    if (error)
        root = "/tmp";
    return root;
}

std::string new_backup_folder_name(uint64_t model_id) {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    return model_backup_folder_name(temporary_root(), uint32_t(::getuid()), local, long(::getpid()),
                                    model_id);
}

// Why the user's folder in the shared temporary folder cannot hold backups, or empty after
// making it owner-only. Anyone may create entries there: a symbolic link or a folder of
// another user would redirect the backups or let them be read.
std::string user_folder_fault(const fs::path& folder) {
    std::error_code ignored;
    fs::create_directories(folder.parent_path(), ignored);
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST)
        return std::string("cannot create it: ") + std::strerror(errno);
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return errno == ELOOP || errno == ENOTDIR
                   ? "it is a symbolic link or not a folder"
                   : std::string("cannot open it: ") + std::strerror(errno);
    struct stat status {};
    std::string fault;
    if (::fstat(fd, &status) != 0)
        fault = std::string("cannot read its status: ") + std::strerror(errno);
    else if (status.st_uid != ::geteuid())
        fault = "it belongs to user " + std::to_string(status.st_uid) + ", not to user " +
                std::to_string(::geteuid());
    else if ((status.st_mode & 077) != 0 && ::fchmod(fd, 0700) != 0)
        fault = std::string("cannot make it owner-only: ") + std::strerror(errno);
    ::close(fd);
    return fault;
}

// The fault of the user's folder when `path` lies in it; empty for any other path (a host
// that sets its own backup folder answers for it).
std::string backup_parent_fault(const std::string& path) {
    const fs::path folder =
        temporary_root() / ("tarnslicer_model_" + std::to_string(uint32_t(::getuid())));
    const std::string prefix = folder.string() + "/";
    if (path.compare(0, prefix.size(), prefix) != 0)
        return {};
    if (std::string fault = user_folder_fault(folder); !fault.empty())
        return "the folder " + folder.string() + " is refused: " + fault;
    return {};
}

} // namespace

std::string Model::get_backup_path() {
    if (backup_path.empty()) {
        const std::string name = new_backup_folder_name(id());
        backup_path = name;
        LogLine() << "model " << static_cast<const void*>(this) << ", id " << id()
                  << ", backup_path empty, set to " << backup_path;
        if (const std::string fault = backup_parent_fault(backup_path); !fault.empty()) {
            LogLine(scrivo::Level::warn)
                << "Failed to create backup path" << quoted_path(backup_path) << ": " << fault;
            return backup_path;
        }
        // A stale folder of the same name is ours to clear only when it carries
        // our lock file; anything else stays, and the model takes another name.
        for (int attempt = 1; attempt <= 100; ++attempt) {
            std::error_code error;
            if (!fs::exists(fs::symlink_status(backup_path, error)))
                break;
            if (is_model_backup_folder(backup_path)) {
                LogLine() << "model " << static_cast<const void*>(this) << ", id " << id()
                          << ", remove previous " << backup_path;
                fs::remove_all(backup_path, error);
                if (!error)
                    break;
                LogLine(scrivo::Level::warn)
                    << "Failed to remove " << quoted_path(backup_path) << ": " << error.message();
            } else {
                LogLine() << "model " << static_cast<const void*>(this) << ", id " << id()
                          << ", keeps unknown " << quoted_path(backup_path);
            }
            backup_path = name + "_" + std::to_string(attempt);
        }
    }
    if (const std::string fault = backup_parent_fault(backup_path); !fault.empty()) {
        LogLine(scrivo::Level::warn)
            << "Failed to create backup path" << quoted_path(backup_path) << ": " << fault;
        return backup_path;
    }
    try {
        if (!fs::exists(backup_path)) {
            const fs::path folder(backup_path);
            LogLine() << "create /3D/Objects in " << quoted_path(backup_path);
            fs::create_directories(folder / "3D" / "Objects");
            LogLine() << "create /Metadata in " << quoted_path(backup_path);
            fs::create_directory(folder / "Metadata");
            LogLine() << "create /lock.txt in " << quoted_path(backup_path);
            std::ofstream lock(folder / backup_lock_file, std::ios::binary | std::ios::trunc);
            lock << ::getpid();
        }
    } catch (const std::exception& e) {
        LogLine(scrivo::Level::warn)
            << "Failed to create backup path" << quoted_path(backup_path) << ": " << e.what();
    }
    return backup_path;
}

std::string Model::get_backup_subfolder(const std::string& sub_path) {
    const std::string path = get_backup_path() + "/" + sub_path;
    if (const std::string fault = backup_parent_fault(path); !fault.empty()) {
        LogLine(scrivo::Level::warn)
            << "Failed to create missing sub_path" << path << ": " << fault;
        return path;
    }
    try {
        if (!fs::exists(path)) {
            LogLine() << "create missing sub_path" << path;
            fs::create_directories(path);
        }
    } catch (const std::exception& e) {
        LogLine(scrivo::Level::warn)
            << "Failed to create missing sub_path" << path << ": " << e.what();
    }
    return path;
}

std::string Model::get_auxiliary_folder() {
    return get_backup_subfolder("Auxiliaries");
}

void Model::set_backup_path(const std::string& path) {
    if (path == backup_path)
        return;
    if (path == "detach") {
        backup_path.clear();
        return;
    }
    if (!backup_path.empty()) {
        LogLine() << "Plyvex::Model::set_backup_path"
                  << ", model " << static_cast<const void*>(this) << ", id " << id()
                  << ", remove previous backup " << backup_path;
        // The manager reads the old folder through get_backup_path, so it goes
        // before the path changes.
        if (const ModelBackupHooks& hooks = model_backup_hooks(); hooks.detach)
            hooks.detach(*this, true);
    }
    backup_path = path;
    LogLine() << "Plyvex::Model::set_backup_path"
              << ", model " << static_cast<const void*>(this) << ", id " << id()
              << ", set backup to " << backup_path;
}

namespace {
int32_t object_backup_key(const ModelObject& object) {
    return int32_t(uint32_t(object.id()));
}
} // namespace

int32_t Model::backup_id_of_object(const ModelObject& object) {
    const auto [entry, added] =
        object_backup_ids.emplace(object_backup_key(object), next_object_backup_id);
    if (added)
        ++next_object_backup_id;
    return entry->second;
}

void Model::set_backup_id_of_object(const ModelObject& object, int32_t number) {
    object_backup_ids[object_backup_key(object)] = number;
    if (number >= next_object_backup_id)
        next_object_backup_id = number + 1;
}

} // namespace Plyvex
