#pragma once

// The central directory of a zip archive read from its bytes, zip64 records
// and the zip64 extra fields of its entries included, so that archives whose
// sizes and offsets stand only in those fields (every file lib3mf writes) are
// read with their real values.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace Plyvex {

// One entry as the central directory describes it.
struct ZipCentralEntry {
    std::string name;
    // The raw extra field of the central header.
    std::string extra;
    uint64_t compressed_size = 0;
    uint64_t uncompressed_size = 0;
    // Where the entry's local header starts.
    uint64_t local_offset = 0;
    uint32_t crc = 0;
    uint32_t dos_date = 0;
    uint16_t flags = 0;
    uint16_t method = 0;
};

// Reads `count` bytes at `offset` of the archive into `out`; false when they
// are not all there.
using ZipByteReader = std::function<bool(uint64_t offset, size_t count, std::string& out)>;

// The entries in directory order; nullopt for bytes that are no zip archive
// or whose directory is cut short, overlaps its end records, spans disks or
// holds a zip64 field shorter than the values it must carry.
std::optional<std::vector<ZipCentralEntry>> read_zip_central_directory(const ZipByteReader& read,
                                                                       uint64_t archive_size);

// Where the data of the entry starts, from its local header; nullopt when the
// header is missing, names another compression method or its data would run
// past the end of the archive.
std::optional<uint64_t> zip_entry_data_offset(const ZipByteReader& read, uint64_t archive_size,
                                              const ZipCentralEntry& entry);

} // namespace Plyvex
