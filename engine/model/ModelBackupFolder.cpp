// The model's backup folder: its name, its lazy skeleton and lock file, sub-folders
// on demand and the numbering of objects inside the backup. Nothing here throws
// out to the host: file-system failures are logged.

#include "engine/model/ModelBackupFolder.hpp"

#include "engine/model/Model.hpp"
#include "engine/model/ModelBackupHooks.hpp"
#include "engine/utils/LogLine.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <iomanip>
#include <locale>
#include <map>
#include <mutex>
#include <sstream>
#include <system_error>
#include <vector>

namespace Plyvex {

namespace fs = std::filesystem;

namespace {

// <user_root>/<Www_Mmm_dd>/<HH_MM_SS>#<pid>#<model id>, the time in the classic locale.
std::string backup_folder_in(const std::string& user_root, const std::tm& local_time, long pid,
                             uint64_t model_id) {
    // Day and time become two path levels: at 14:05:09, process 812 and model 7 get the leaf
    // `14_05_09#812#7` inside the day's folder. The classic locale is imbued before anything is
    // written, as it fixes the day and month names and also keeps digit grouping out of the two
    // numbers.
    std::ostringstream name;
    name.imbue(std::locale::classic());
    name << user_root << '/' << std::put_time(&local_time, "%a_%b_%d/%H_%M_%S#") << pid << '#'
         << model_id;
    return name.str();
}

} // namespace

std::string model_backup_folder_name(const fs::path& root, uint32_t user, const std::tm& local_time,
                                     long pid, uint64_t model_id) {
    // A slash is added only when the root lacks one, so `/tmp` and `/tmp/` give the same name.
    std::string user_root = root.string();
    if (user_root.empty() || user_root.back() != '/')
        user_root += '/';
    user_root += "tarnslicer_model_" + std::to_string(user);
    return backup_folder_in(user_root, local_time, pid, model_id);
}

// `symlink_status` looks at the entry itself, so neither a link to a folder nor a link named like
// the lock file passes. A missing entry or a failed look-up gives false instead of throwing.
bool is_model_backup_folder(const fs::path& folder) {
    std::error_code error;
    return fs::is_directory(fs::symlink_status(folder, error)) &&
           fs::is_regular_file(fs::symlink_status(folder / backup_lock_file, error));
}

namespace {

// Quotes a path for the log with `&` as the escape character: `a"b` is written as `"a&"b"`. The
// result refers to `path`, so stream it in the statement that makes it.
auto quoted_path(const std::string& path) {
    return std::quoted(path, '"', '&');
}

// The lookup fails when the configured temporary folder does not exist or is not a folder; `/tmp`
// then stands in, so callers get a path in either case.
fs::path temporary_root() {
    std::error_code error;
    fs::path root = fs::temp_directory_path(error);
    if (error)
        root = "/tmp";
    return root;
}

fs::path standard_backup_root() {
    return temporary_root() / ("tarnslicer_model_" + std::to_string(uint32_t(::getuid())));
}

// Closes a descriptor when it goes out of scope.
struct BackupDescriptor {
    // -1 stands for a failed open and is not closed. Copying is deleted because two holders of one
    // number would close it twice.
    int fd = -1;
    explicit BackupDescriptor(int descriptor) : fd(descriptor) {}
    BackupDescriptor(const BackupDescriptor&) = delete;
    BackupDescriptor& operator=(const BackupDescriptor&) = delete;
    ~BackupDescriptor() {
        if (fd >= 0)
            ::close(fd);
    }
};

// Opens relative to an open folder, so renaming a parent meanwhile cannot lead elsewhere.
// `O_NOFOLLOW` covers only the last path component, so `name` has to be a single entry name, not a
// longer path.
int open_folder_at(int at, const char* name) {
    return ::openat(at, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
}

// Why `fd` (an open folder) cannot hold backups, or empty after making it owner-only.
std::string owned_folder_fault(int fd) {
    // Works on the descriptor, not the path, so the folder checked is the very one that was
    // opened.
    struct stat status {};
    if (::fstat(fd, &status) != 0)
        return std::string("cannot read its status: ") + std::strerror(errno);
    if (status.st_uid != ::geteuid())
        return "it belongs to user " + std::to_string(status.st_uid) + ", not to user " +
               std::to_string(::geteuid());
    // Mode 0755 leaves 055 under the mask and is changed to 0700; mode 0700 leaves 0 and is not
    // touched. The owner is compared first, since a mode is only worth tightening on a folder of
    // one's own.
    if ((status.st_mode & 077) != 0 && ::fchmod(fd, 0700) != 0)
        return std::string("cannot make it owner-only: ") + std::strerror(errno);
    return {};
}

// Why the user's folder in the shared temporary folder cannot hold backups, or empty after
// making it owner-only. Anyone may create entries there: a symbolic link or a folder of
// another user would redirect the backups or let them be read.
std::string user_folder_fault(const fs::path& folder) {
    std::error_code ignored;
    // An error here can be ignored because `mkdir` then fails and reports it.
    fs::create_directories(folder.parent_path(), ignored);
    // An existing entry is no fault yet: the open below refuses links and plain files, and the
    // ownership check decides on a folder.
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST)
        return std::string("cannot create it: ") + std::strerror(errno);
    const BackupDescriptor fd(
        ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (fd.fd < 0)
        return errno == ELOOP || errno == ENOTDIR
                   ? "it is a symbolic link or not a folder"
                   : std::string("cannot open it: ") + std::strerror(errno);
    return owned_folder_fault(fd.fd);
}

// The names inside an open folder, read before anything in it changes.
std::vector<std::string> folder_entries(int fd) {
    std::vector<std::string> names;
    // `fdopendir` takes over its descriptor and `closedir` closes it, so a duplicate is handed
    // over and the caller's `fd` stays open. Both share one read position, which ends up at the
    // end, so list a descriptor only once. Failure gives an empty list, just like an empty folder.
    const int copy = ::dup(fd);
    if (copy < 0)
        return names;
    DIR* dir = ::fdopendir(copy);
    if (dir == nullptr) {
        ::close(copy);
        return names;
    }
    while (const dirent* entry = ::readdir(dir))
        if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0)
            names.emplace_back(entry->d_name);
    ::closedir(dir);
    return names;
}

// Empties the open folder `fd`: files and links are unlinked (a link never
// followed), folders emptied the same way and removed. Deeper than a backup
// ever nests, a folder is left alone.
bool remove_folder_contents(int fd, int depth, std::string& error) {
    if (depth > 64) {
        error = "it nests deeper than 64 folders";
        return false;
    }
    // One failure does not stop the loop: the other entries are still removed, and `error` keeps
    // the last message written.
    bool removed = true;
    for (const std::string& name : folder_entries(fd)) {
        struct stat status {};
        // An entry that cannot be examined is skipped without a message; if it is still there,
        // removing the enclosing folder fails later and reports that.
        if (::fstatat(fd, name.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0)
            continue;
        if (S_ISDIR(status.st_mode)) {
            const BackupDescriptor inner(open_folder_at(fd, name.c_str()));
            if (inner.fd < 0 || !remove_folder_contents(inner.fd, depth + 1, error)) {
                removed = false;
                continue;
            }
            // `ENOENT` counts as success here and for files below, since the entry is gone, which
            // is all that was wanted.
            if (::unlinkat(fd, name.c_str(), AT_REMOVEDIR) != 0 && errno != ENOENT) {
                error = name + ": " + std::strerror(errno);
                removed = false;
            }
        } else if (::unlinkat(fd, name.c_str(), 0) != 0 && errno != ENOENT) {
            error = name + ": " + std::strerror(errno);
            removed = false;
        }
    }
    return removed;
}

// A private folder beside the refused one, made once per process (per
// temporary folder) with mkdtemp: nobody else can have made or linked it.
fs::path private_backup_root(const fs::path& refused) {
    static std::mutex mutex;
    static std::map<std::string, fs::path> made;
    std::lock_guard lock(mutex);
    // A folder made earlier is checked again before reuse, as it may have been deleted or replaced
    // since. If it fails, its entry is dropped and a new folder is made.
    if (const auto found = made.find(refused.string()); found != made.end()) {
        const BackupDescriptor fd(
            ::open(found->second.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        if (fd.fd >= 0 && owned_folder_fault(fd.fd).empty())
            return found->second;
        made.erase(found);
    }
    // `mkdtemp` overwrites the six X characters in place, so `pattern` must be a writable string
    // and holds the real path afterwards. An empty path tells the caller that no folder could be
    // made.
    std::string pattern = refused.string() + "_XXXXXX";
    if (::mkdtemp(pattern.data()) == nullptr)
        return {};
    made.emplace(refused.string(), pattern);
    return pattern;
}

// The fault of the standard user folder when `path` lies in it; empty for any other
// path (a host that sets its own backup folder answers for it).
std::string backup_parent_fault(const std::string& path) {
    // The check also creates the standard folder or tightens its mode, so it is more than a query.
    // Private fallback folders are not covered: `tarnslicer_model_1000_Ab12Cd` is a different path
    // component from `tarnslicer_model_1000`, so paths in them count as outside.
    const fs::path folder = standard_backup_root();
    if (!path_is_below(path, folder))
        return {};
    if (std::string fault = user_folder_fault(folder); !fault.empty())
        return "the folder " + folder.string() + " is refused: " + fault;
    return {};
}

// `root` already names the user's folder or its private replacement, so the user part that
// `model_backup_folder_name` adds is left out here. Names are exact to the second, so one model
// can get the same name twice; `get_backup_path` deals with that.
std::string new_backup_folder_name(const fs::path& root, uint64_t model_id) {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    return backup_folder_in(root.string(), local, long(::getpid()), model_id);
}

} // namespace

fs::path model_backup_root() {
    // The standard folder is checked afresh on each call, so the answer can move between it and
    // the private one while the process runs.
    const fs::path standard = standard_backup_root();
    const std::string fault = user_folder_fault(standard);
    if (fault.empty())
        return standard;
    const fs::path fallback = private_backup_root(standard);
    LogLine(scrivo::Level::warn) << "the folder " << standard.string() << " is refused: " << fault
                                 << (fallback.empty() ? std::string(", and no private folder "
                                                                    "can be made beside it")
                                                      : ", backups go to " + fallback.string());
    return fallback;
}

// Compares whole components, so `/tmp/ab` is not below `/tmp/a`, and `/tmp/a/` is not below
// `/tmp/a` because the empty component of a trailing slash is skipped. The comparison is purely
// textual: `..` is folded away, but links on disk are not resolved.
bool path_is_below(const fs::path& folder, const fs::path& root) {
    const fs::path f = folder.lexically_normal();
    const fs::path r = root.lexically_normal();
    auto fi = f.begin();
    for (auto ri = r.begin(); ri != r.end(); ++ri) {
        if (ri->empty())
            continue;
        if (fi == f.end() || *fi != *ri)
            return false;
        ++fi;
    }
    while (fi != f.end() && fi->empty())
        ++fi;
    return fi != f.end();
}

void clear_backup_object_files(const fs::path& folder) {
    // Each level is opened from the one above it, so a link at `3D` or `Objects` ends the work
    // instead of being followed. A missing level ends it too.
    const BackupDescriptor top(
        ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (top.fd < 0)
        return;
    const BackupDescriptor models(open_folder_at(top.fd, "3D"));
    if (models.fd < 0)
        return;
    const BackupDescriptor objects(open_folder_at(models.fd, "Objects"));
    if (objects.fd < 0)
        return;
    for (const std::string& name : folder_entries(objects.fd)) {
        if (!name.ends_with(".model") && !name.ends_with(".model.tmp"))
            continue;
        // A folder whose name happens to end in `.model` is kept.
        struct stat status {};
        if (::fstatat(objects.fd, name.c_str(), &status, AT_SYMLINK_NOFOLLOW) == 0 &&
            !S_ISDIR(status.st_mode))
            ::unlinkat(objects.fd, name.c_str(), 0);
    }
}

bool remove_model_backup_folder(const fs::path& folder, const fs::path& root, std::string& error) {
    std::error_code ignored;
    if (!fs::exists(fs::symlink_status(folder, ignored)))
        return true;
    // A symbolic link passes the existence test above, even a dangling one, and is then refused
    // here because it is not a folder itself.
    if (!path_is_below(folder, root) || !is_model_backup_folder(folder)) {
        error = "not a backup folder below " + root.string();
        return false;
    }
    const fs::path normal = folder.lexically_normal();
    const fs::path parent = normal.parent_path();
    // The parent stays open until the end: the backup folder is both opened and finally removed
    // relative to it, so both steps act inside the same parent.
    const BackupDescriptor above(
        ::open(parent.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    const std::string leaf = normal.filename().string();
    if (above.fd < 0) {
        error = std::string("cannot open ") + parent.string() + ": " + std::strerror(errno);
        return false;
    }
    {
        const BackupDescriptor fd(open_folder_at(above.fd, leaf.c_str()));
        if (fd.fd < 0) {
            error = std::string("cannot open it: ") + std::strerror(errno);
            return false;
        }
        // The lock goes first: a half-removed folder is no longer taken for a backup.
        ::unlinkat(fd.fd, backup_lock_file, 0);
        // Once the lock has gone, a failure here leaves a folder that later calls refuse, since it
        // no longer counts as a backup.
        if (!remove_folder_contents(fd.fd, 0, error))
            return false;
    }
    if (::unlinkat(above.fd, leaf.c_str(), AT_REMOVEDIR) != 0 && errno != ENOENT) {
        error = std::strerror(errno);
        return false;
    }
    // The day's folder, once its last backup has gone.
    if (path_is_below(parent, root))
        ::rmdir(parent.c_str());
    return true;
}

// Works in three steps: drop a remembered path whose user folder is now refused, choose a free
// name if none is left, and build the skeleton if the folder is missing. The name is kept in
// `backup_path`, so later calls return the same folder.
std::string Model::get_backup_path() {
    // A folder in a refused user folder is never used again.
    if (!backup_path.empty()) {
        if (const std::string fault = backup_parent_fault(backup_path); !fault.empty()) {
            LogLine(scrivo::Level::warn)
                << "Failed to create backup path" << quoted_path(backup_path) << ": " << fault;
            backup_path.clear();
        }
    }
    if (backup_path.empty()) {
        const fs::path root = model_backup_root();
        if (root.empty()) {
            LogLine(scrivo::Level::warn)
                << "Failed to create backup path: no private folder for backups";
            // `backup_path` stays empty, so the next call tries again; `get_backup_subfolder`
            // passes the empty result on.
            return {};
        }
        const std::string name = new_backup_folder_name(root, id());
        backup_path = name;
        LogLine() << "model " << static_cast<const void*>(this) << ", id " << id()
                  << ", backup_path empty, set to " << backup_path;
        // A stale folder of the same name is ours to clear only when it carries
        // our lock file; anything else stays, and the model takes another name.
        for (int attempt = 1; attempt <= 100; ++attempt) {
            // The entry itself is tested, so even a dangling link makes the name count as taken.
            std::error_code error;
            if (!fs::exists(fs::symlink_status(backup_path, error)))
                break;
            if (is_model_backup_folder(backup_path)) {
                LogLine() << "model " << static_cast<const void*>(this) << ", id " << id()
                          << ", remove previous " << backup_path;
                std::string why;
                if (remove_model_backup_folder(backup_path, root, why))
                    break;
                LogLine(scrivo::Level::warn)
                    << "Failed to remove " << quoted_path(backup_path) << ": " << why;
            } else {
                LogLine() << "model " << static_cast<const void*>(this) << ", id " << id()
                          << ", keeps unknown " << quoted_path(backup_path);
            }
            // The suffix is added to the first name, not to the last attempt: if `name` is taken
            // `name_1` is tried, then `name_2`.
            backup_path = name + "_" + std::to_string(attempt);
        }
    }
    try {
        // A folder that already exists is used as it stands: no skeleton and no lock file are
        // added to it.
        if (!fs::exists(backup_path)) {
            const fs::path folder(backup_path);
            LogLine() << "create /3D/Objects in " << quoted_path(backup_path);
            fs::create_directories(folder / "3D" / "Objects");
            LogLine() << "create /Metadata in " << quoted_path(backup_path);
            fs::create_directory(folder / "Metadata");
            LogLine() << "create /lock.txt in " << quoted_path(backup_path);
            // The lock is written last, so a folder whose skeleton could not be made is not marked
            // as a backup.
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
    const std::string folder = get_backup_path();
    if (folder.empty())
        return {};
    const std::string path = folder + "/" + sub_path;
    // Checked before anything is created, because `create_directories` would follow a link in the
    // way.
    if (const std::string fault = backup_parent_fault(path); !fault.empty()) {
        LogLine(scrivo::Level::warn)
            << "Failed to create missing sub_path" << path << ": " << fault;
        // The path is returned although nothing was created, so a path from here does not prove
        // that the folder exists.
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
    // A reserved word, not a path: it returns before the hook is called, so the manager is not
    // told.
    if (path == "detach") {
        backup_path.clear();
        return;
    }
    // An empty `path` also passes through here: the old backup is handed over and the next
    // `get_backup_path` picks a new name. With no `detach` hook installed, only the path changes.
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
    // Keeps the low 32 bits: id 4294967301 gives key 5.
    return int32_t(uint32_t(object.id()));
}
} // namespace

int32_t Model::backup_id_of_object(const ModelObject& object) {
    // `emplace` leaves an existing entry alone, so the counter moves only for a new object: the
    // first gets 1, asking again still gives 1, and the next object gets 2.
    const auto [entry, added] =
        object_backup_ids.emplace(object_backup_key(object), next_object_backup_id);
    if (added)
        ++next_object_backup_id;
    return entry->second;
}

void Model::set_backup_id_of_object(const ModelObject& object, int32_t number) {
    object_backup_ids[object_backup_key(object)] = number;
    // Keeps the counter above the numbers read back: with the counter at 3, recording 7 moves it
    // to 8, and recording 2 afterwards leaves it at 8.
    if (number >= next_object_backup_id)
        next_object_backup_id = number + 1;
}

} // namespace Plyvex
