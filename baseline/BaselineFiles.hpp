#pragma once

// The files of a baseline series: "<name>.<version>.kvbl" in the baseline
// directory, versions 001, 002, ... counted only while they form an unbroken
// run from 1. Paths are narrow strings; a path that does not exist is an
// ordinary false, any other file-system failure is thrown as
// std::filesystem::filesystem_error.

#include <string>

namespace kvbaseline {

bool directory_exists(const std::string& path);
bool file_exists(const std::string& path);
// False when the path is a directory already; else creates the missing levels.
bool create_directories(const std::string& path);
// Creates the missing parents and an empty file; true only when the file is new.
bool create_file(const std::string& path);
// Removes a regular file; true when something was removed.
bool remove_file(const std::string& path);

// The newest version n of the series when versions 1..n are all present (and
// no other three-character version), else 0. A version that is no whole
// decimal number makes it 0.
int latest_version(const std::string& directory, const std::string& name);
// directory / (name + "." + version padded to 3 digits + ".kvbl").
std::string versioned_file_path(const std::string& directory, const std::string& name, int version);
// A name that stays inside the directory: no "/" or "\", no "..", no drive
// and no NUL. The empty name is one (its file is ".001.kvbl").
bool is_plain_baseline_name(const std::string& name);

} // namespace kvbaseline
