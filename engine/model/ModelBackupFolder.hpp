#pragma once

// Naming of a model's backup folder on disk.

#include <cstdint>
#include <ctime>
#include <filesystem>
#include <string>

namespace Plyvex {

// <root>/tarnslicer_model_<user>/<Www_Mmm_dd>/<HH_MM_SS>#<pid>#<model id>: one
// folder per user (so users sharing the temporary folder never meet), per
// day and per model of a process. The time is written in the classic locale.
std::string model_backup_folder_name(const std::filesystem::path& root, uint32_t user,
                                     const std::tm& local_time, long pid, uint64_t model_id);

// The file whose presence marks a folder as a backup this system made; no
// other folder is ever removed in its place.
inline constexpr const char* backup_lock_file = "lock.txt";
bool is_model_backup_folder(const std::filesystem::path& folder);

// The folder every backup of this user lies below:
// <temporary folder>/tarnslicer_model_<user>, made owner-only. When that is
// refused (a symbolic link, not a folder, another user's), a private folder
// made with mkdtemp beside it, once per process, takes its place; empty when
// neither can be had. A refused folder is never used.
std::filesystem::path model_backup_root();
// Whether `folder` lies strictly below `root`, compared after normalising both.
bool path_is_below(const std::filesystem::path& folder, const std::filesystem::path& root);

// Removes the object files the backup writes (*.model and their .tmp) from
// <folder>/3D/Objects; nothing else, and no symbolic link is followed on the
// way. Failures are silent: the worker has nobody to tell.
void clear_backup_object_files(const std::filesystem::path& folder);
// Removes a backup folder (one holding the lock file, strictly below `root`)
// with everything in it, without following any symbolic link: a link is
// removed, never what it points at. Then its parent goes too when it is left
// empty and still below `root`. A folder that is not there is no failure;
// false with `error` set for a folder that is not a backup folder below
// `root` or cannot be removed.
bool remove_model_backup_folder(const std::filesystem::path& folder,
                                const std::filesystem::path& root, std::string& error);

} // namespace Plyvex
