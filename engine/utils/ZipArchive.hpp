#pragma once

// A zip archive (on disk or in memory) with the entry operations the project
// files need: lookup, bounded and checked extraction, staged writing and raw
// copies between archives.

#include "engine/utils/ZipCentralDirectory.hpp"

#include <minizip/zip.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Plyvex {

// Error values of ZipArchive::last_error.
enum class ZipError : int {
    none = 0,
    not_an_archive = 8,
    file_open_failed = 17,
    file_close_failed = 21,
    invalid_parameter = 24,
};

// The bytes of an archive kept in memory, with minizip's write position.
struct ZipMemoryBuffer {
    std::string bytes;
    uint64_t position = 0;
};

// A zip archive opened by one of the wrappers below. The archive keeps the
// file handle itself (opened from a UTF-8 name), so the handle is always
// closed with the archive. While open for reading, `entries` holds its
// central directory and entries are inflated from the bytes directly; while
// open for writing, `writer` serves minizip's zip* calls to stream entries
// in. An archive in memory keeps its bytes in `memory` instead of a file.
struct ZipArchive {
    enum class Mode { closed, reading, writing };

    Mode mode = Mode::closed;
    zipFile writer = nullptr;
    std::FILE* file = nullptr;
    std::unique_ptr<ZipMemoryBuffer> memory;
    ZipError last_error = ZipError::none;
    // A staged entry is open on the writer.
    bool entry_open = false;
    // Every entry, in directory order (reading only).
    std::vector<ZipCentralEntry> entries;
    // Bytes of the archive being read.
    uint64_t size = 0;
};

// What the central directory says about one entry.
struct ZipEntryInfo {
    uint32_t index = 0;
    std::string name;
    uint64_t compressed_size = 0;
    uint64_t uncompressed_size = 0;
    uint32_t crc = 0;
    // General-purpose flags; bit 11 marks a UTF-8 name.
    uint16_t flags = 0;
    uint16_t method = 0;
};

// The most bytes an entry may inflate to in memory: a project's model part is
// far below it, and a hostile archive cannot make the reader allocate more.
inline constexpr uint64_t zip_memory_entry_limit = uint64_t(256) << 20;

// Opens the file and starts a reader on it; false on failure, with
// last_error file_open_failed when the file cannot be opened.
bool zip_reader_open(ZipArchive* archive, const std::string& path);
// Starts a reader on archive bytes held in memory (taken over).
bool zip_reader_open_memory(ZipArchive* archive, std::string bytes);
// Opens (replacing) the file and starts a writer on it.
bool zip_writer_open(ZipArchive* archive, const std::string& path);
// Starts a writer into memory, reserving `initial_capacity` bytes.
bool zip_writer_open_memory(ZipArchive* archive, size_t initial_capacity);
// Ends the reader and closes the file; false when the archive is not open
// for reading.
bool zip_reader_close(ZipArchive* archive);
// Writes the central directory, ends the writer and closes the file; false
// when the archive is not open for writing or the directory cannot be written.
// An archive in memory keeps its finished bytes in `memory`.
bool zip_writer_close(ZipArchive* archive);

// Entries of an archive open for reading.
uint32_t zip_entry_count(ZipArchive* archive);
// The entry's record; false when the index names no entry.
bool zip_entry_info(ZipArchive* archive, uint32_t index, ZipEntryInfo* info);
// The index of the entry with the name, compared without regard to ASCII case.
std::optional<uint32_t> zip_locate_entry(ZipArchive* archive, std::string_view name);
// The raw central-directory extra field of the entry, at most `max_bytes`.
std::string zip_entry_central_extra(ZipArchive* archive, uint32_t index, size_t max_bytes = 1023);

// Receives consecutive pieces of an entry: offset of the piece in the entry,
// its bytes, and whether it is the last one. Returns false to stop.
using ZipChunkSink = std::function<bool(uint64_t offset, const char* data, size_t size, bool last)>;

// Inflates the entry piece by piece. Throws FileIOError naming the entry when
// it declares more than `limit` bytes, inflates to a size other than the one
// it declares, fails its CRC or is damaged. The sink stopping early is not an
// error; the function then returns false.
bool zip_extract_streamed(ZipArchive* archive, uint32_t index, const ZipChunkSink& sink,
                          uint64_t limit);
// The whole entry in memory, checked as above (limit 256 MiB by default).
std::string zip_extract_to_memory(ZipArchive* archive, uint32_t index,
                                  uint64_t limit = zip_memory_entry_limit);
// Writes the entry to the file (replaced), checked as above; a failed
// extraction leaves no file behind. Throws FileIOError when the file cannot be
// written or is a symbolic link.
void zip_extract_to_file(ZipArchive* archive, uint32_t index, const std::filesystem::path& target,
                         uint64_t limit);

// Where an entry called `name` is extracted below `root`. Throws FileIOError
// for a name that is absolute, empty, holds an empty, "." or ".." piece, a
// backslash, a drive letter or a NUL, so no entry of a hostile archive lands
// outside `root`.
std::filesystem::path safe_target(const std::filesystem::path& root, std::string_view name);
// Extracts the entry to safe_target(root, name), creating the folders below
// `root` on the way; no symbolic link below `root` is followed, so a link
// planted in the folder cannot send the file elsewhere. Throws FileIOError
// for a refused name, a link on the way, an entry checked as above or a file
// that cannot be written (no partial file stays). Returns the file's path.
std::filesystem::path zip_extract_below(ZipArchive* archive, uint32_t index,
                                        const std::filesystem::path& root, std::string_view name,
                                        uint64_t limit);

// Staged entry writing: open an entry (the size hint above 4 GiB - 1 writes
// zip64 records), append its bytes, finish it. Each returns false when the
// writer refuses; a refused entry stays open until finished or the archive is
// closed.
bool zip_writer_entry_open(ZipArchive* archive, const std::string& name, uint64_t size_hint,
                           int level);
bool zip_writer_entry_append(ZipArchive* archive, const char* data, size_t size);
bool zip_writer_entry_finish(ZipArchive* archive);
// One entry at once (level -1: the library's default).
bool zip_writer_add_entry(ZipArchive* archive, const std::string& name, std::string_view data,
                          int level = -1);
// Copies the source's entry into the writer as it is stored, without
// inflating or compressing it again.
bool zip_writer_copy_entry(ZipArchive* target, ZipArchive* source, uint32_t index);

} // namespace Plyvex
