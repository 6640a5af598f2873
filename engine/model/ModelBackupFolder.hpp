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

} // namespace Plyvex
