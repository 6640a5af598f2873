/*
 * Turns the tail and directory of a zip archive into entry records with 64-bit sizes and offsets,
 * and then finds where one entry's data begins. All bytes come through the caller's reader, so the
 * same code serves a file or a buffer. The directory pass finds the end record, lets a zip64
 * record override its numbers, and walks the headers one after another. The data offset is a
 * separate, later step that needs an entry from that pass and the same archive size. Failures come
 * back as nullopt, without a partial list.
 */
#include "engine/utils/ZipCentralDirectory.hpp"

#include <algorithm>

namespace Plyvex {

namespace {

// A 32-bit field holding this value says that the real one stands in the zip64 block.
constexpr uint64_t central_max32 = 0xFFFFFFFFull;
constexpr size_t central_header_size = 46;
constexpr size_t central_end_size = 22;
constexpr size_t central_locator_size = 20;
constexpr size_t central_zip64_end_size = 56;
constexpr size_t central_local_header_size = 30;

// Little-endian, starting from the highest byte: 34 12 gives 0x12, then 0x1234. There is no bounds
// check here, so callers must first know that at + count lies within the bytes.
uint64_t central_le(const std::string& bytes, size_t at, int count) {
    uint64_t value = 0;
    for (int k = count - 1; k >= 0; --k)
        value = value << 8 | uint8_t(bytes[at + size_t(k)]);
    return value;
}

bool central_signature(const std::string& bytes, size_t at, const char* signature) {
    return at + 4 <= bytes.size() && bytes.compare(at, 4, signature, 4) == 0;
}

// Takes the values that the 32-bit fields only mark (all bits set) from the
// zip64 block of the extra field, in the order the format gives them.
bool central_apply_zip64(ZipCentralEntry& entry, uint32_t disk) {
    // These are taken before anything is written, because take() below overwrites the very fields
    // they test.
    const bool need_size = entry.uncompressed_size == central_max32;
    const bool need_compressed = entry.compressed_size == central_max32;
    const bool need_offset = entry.local_offset == central_max32;
    const bool need_disk = disk == 0xFFFF;
    if (!need_size && !need_compressed && !need_offset && !need_disk)
        return disk == 0;
    const std::string& extra = entry.extra;
    for (size_t at = 0; at + 4 <= extra.size();) {
        const size_t size = size_t(central_le(extra, at + 2, 2));
        if (at + 4 + size > extra.size())
            return false;
        // Blocks with another id are stepped over by their length; the first one with id 1 decides
        // the result.
        if (central_le(extra, at, 2) == 1) {
            size_t field = at + 4;
            const size_t end = field + size;
            // The block holds only the marked values, so each one read moves the position for the
            // next. With only the compressed size and offset marked, they sit at bytes 0 and 8 of
            // the block.
            const auto take = [&](uint64_t& value, int bytes) {
                if (field + size_t(bytes) > end)
                    return false;
                value = central_le(extra, field, bytes);
                field += size_t(bytes);
                return true;
            };
            // Starts as the header's own disk number, so the final test for zero also covers an
            // entry whose disk was not marked.
            uint64_t disk64 = disk;
            return (!need_size || take(entry.uncompressed_size, 8)) &&
                   (!need_compressed || take(entry.compressed_size, 8)) &&
                   (!need_offset || take(entry.local_offset, 8)) &&
                   (!need_disk || take(disk64, 4)) && disk64 == 0;
        }
        at += 4 + size;
    }
    // A value was marked but no zip64 block supplies it, so the marker must not pass for a real
    // size.
    return false;
}

} // namespace

std::optional<std::vector<ZipCentralEntry>> read_zip_central_directory(const ZipByteReader& read,
                                                                       uint64_t archive_size) {
    if (archive_size < central_end_size)
        return std::nullopt;
    // The longest comment, the end record and the locator before it make 65577 bytes, so one read
    // covers them all.
    const uint64_t tail_size =
        std::min<uint64_t>(archive_size, 65535 + central_end_size + central_locator_size);
    const uint64_t tail_start = archive_size - tail_size;
    std::string tail;
    if (!read(tail_start, size_t(tail_size), tail))
        return std::nullopt;
    // The last end record whose comment ends the archive; a comment may hold
    // the signature itself.
    size_t end = std::string::npos;
    // Searches backwards; the test for 0 keeps at - 1 from wrapping round to the end of the tail.
    for (size_t at = tail.rfind("PK\x05\x06", std::string::npos, 4); at != std::string::npos;
         at = at == 0 ? std::string::npos : tail.rfind("PK\x05\x06", at - 1, 4)) {
        if (at + central_end_size <= tail.size() &&
            at + central_end_size + central_le(tail, at + 20, 2) == tail.size()) {
            end = at;
            break;
        }
    }
    if (end == std::string::npos)
        return std::nullopt;
    if (central_le(tail, end + 4, 2) != 0 || central_le(tail, end + 6, 2) != 0)
        return std::nullopt; // spans disks
    uint64_t count = central_le(tail, end + 10, 2);
    uint64_t cd_size = central_le(tail, end + 12, 4);
    uint64_t cd_offset = central_le(tail, end + 16, 4);
    // An offset in the archive, whereas end counts from the start of the tail.
    uint64_t cd_limit = tail_start + end;
    if (end >= central_locator_size &&
        central_signature(tail, end - central_locator_size, "PK\x06\x07")) {
        const size_t locator = end - central_locator_size;
        const uint64_t record_offset = central_le(tail, locator + 8, 8);
        std::string record;
        // The offset is compared before it is subtracted, so the distance to the locator cannot
        // wrap.
        if (central_le(tail, locator + 4, 4) != 0 || central_le(tail, locator + 16, 4) > 1 ||
            record_offset > tail_start + locator ||
            tail_start + locator - record_offset < central_zip64_end_size ||
            !read(record_offset, central_zip64_end_size, record) ||
            !central_signature(record, 0, "PK\x06\x06") || central_le(record, 16, 4) != 0 ||
            central_le(record, 20, 4) != 0)
            return std::nullopt;
        // Replaces all three numbers, whether or not the 32-bit ones were marked.
        count = central_le(record, 32, 8);
        cd_size = central_le(record, 40, 8);
        cd_offset = central_le(record, 48, 8);
        cd_limit = record_offset;
    }
    // The directory lies before its end records, and every header takes at
    // least its fixed part: a count beyond that is a lie, not a reason to
    // allocate.
    if (cd_offset > cd_limit || cd_size > cd_limit - cd_offset ||
        count > cd_size / central_header_size)
        return std::nullopt;
    std::string central;
    if (!read(cd_offset, size_t(cd_size), central))
        return std::nullopt;
    std::vector<ZipCentralEntry> entries;
    entries.reserve(size_t(count));
    size_t at = 0;
    for (uint64_t i = 0; i < count; ++i) {
        if (at + central_header_size > central.size() ||
            !central_signature(central, at, "PK\x01\x02"))
            return std::nullopt;
        const size_t name_size = size_t(central_le(central, at + 28, 2));
        const size_t extra_size = size_t(central_le(central, at + 30, 2));
        const size_t comment_size = size_t(central_le(central, at + 32, 2));
        // The three lengths are 16-bit, so a header spans at most 46 + 3 * 65535 bytes.
        const size_t next = at + central_header_size + name_size + extra_size + comment_size;
        if (next > central.size())
            return std::nullopt;
        ZipCentralEntry entry;
        entry.flags = uint16_t(central_le(central, at + 8, 2));
        entry.method = uint16_t(central_le(central, at + 10, 2));
        entry.dos_date = uint32_t(central_le(central, at + 12, 4));
        entry.crc = uint32_t(central_le(central, at + 16, 4));
        entry.compressed_size = central_le(central, at + 20, 4);
        entry.uncompressed_size = central_le(central, at + 24, 4);
        entry.local_offset = central_le(central, at + 42, 4);
        entry.name = central.substr(at + central_header_size, name_size);
        entry.extra = central.substr(at + central_header_size + name_size, extra_size);
        if (!central_apply_zip64(entry, uint32_t(central_le(central, at + 34, 2))))
            return std::nullopt;
        entries.push_back(std::move(entry));
        at = next;
    }
    return entries;
}

std::optional<uint64_t> zip_entry_data_offset(const ZipByteReader& read, uint64_t archive_size,
                                              const ZipCentralEntry& entry) {
    std::string header;
    if (entry.local_offset > archive_size ||
        archive_size - entry.local_offset < central_local_header_size ||
        !read(entry.local_offset, central_local_header_size, header) ||
        !central_signature(header, 0, "PK\x03\x04") || central_le(header, 8, 2) != entry.method)
        return std::nullopt;
    // The lengths come from the local header, since its extra field may differ from the central
    // one. With offset 100, a name of 8 and an extra of 20, the data starts at 158.
    const uint64_t data = entry.local_offset + central_local_header_size +
                          central_le(header, 26, 2) + central_le(header, 28, 2);
    if (data > archive_size || archive_size - data < entry.compressed_size)
        return std::nullopt;
    return data;
}

} // namespace Plyvex
