#pragma once

#include <minizip/unzip.h>
#include <minizip/zip.h>

#include <cstdio>
#include <string>

namespace Plyvex {

// Error values of ZipArchive::last_error.
enum class ZipError : int {
    none = 0,
    not_an_archive = 8,
    file_open_failed = 17,
    file_close_failed = 21,
    invalid_parameter = 24,
};

// A zip archive opened by one of the wrappers below. The archive keeps the
// file handle itself (opened from a UTF-8 name) and hands it to minizip, so
// the handle is always closed with the archive. While open for reading,
// `reader` serves minizip's unz* calls to stream entries out; while open for
// writing, `writer` serves the zip* calls to stream entries in.
struct ZipArchive {
    enum class Mode { closed, reading, writing };

    Mode mode = Mode::closed;
    unzFile reader = nullptr;
    zipFile writer = nullptr;
    std::FILE* file = nullptr;
    ZipError last_error = ZipError::none;
};

// Opens the file and starts a reader on it; false on failure, with
// last_error file_open_failed when the file cannot be opened.
bool zip_reader_open(ZipArchive* archive, const std::string& path);
// Opens (replacing) the file and starts a writer on it.
bool zip_writer_open(ZipArchive* archive, const std::string& path);
// Ends the reader and closes the file; false when the archive is not open
// for reading.
bool zip_reader_close(ZipArchive* archive);
// Writes the central directory, ends the writer and closes the file; false
// when the archive is not open for writing or the directory cannot be written.
bool zip_writer_close(ZipArchive* archive);

} // namespace Plyvex
