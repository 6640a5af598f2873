/*
 * Reads and writes zip archives held in a file or in a memory buffer. Writing goes through
 * minizip, whose I/O callbacks work on storage the archive already holds, and closing the writer
 * then patches the finished bytes. Reading does without minizip: opening parses the central
 * directory into a list of entries, and extraction reads byte ranges, inflates them with zlib and
 * checks size and CRC. The mode (closed, reading or writing) decides which calls are accepted, and
 * a writer takes one entry at a time: open, append, finish.
 */
#include "engine/utils/ZipArchive.hpp"

#include "engine/utils/Exception.hpp"

#include <minizip/ioapi.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <system_error>

#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Plyvex {

namespace {

// minizip I/O over a FILE* that the archive opened and will close itself.
std::FILE* as_file(voidpf stream) {
    return static_cast<std::FILE*>(stream);
}

// Both function tables use this. The opaque pointer is already the open FILE or the memory buffer,
// so it is handed back as the stream, and the path and mode are ignored.
voidpf open_held(voidpf opaque, const void*, int) {
    return opaque;
}
uLong read_held(voidpf, voidpf stream, void* buf, uLong size) {
    return uLong(std::fread(buf, 1, size, as_file(stream)));
}
uLong write_held(voidpf, voidpf stream, const void* buf, uLong size) {
    return uLong(std::fwrite(buf, 1, size, as_file(stream)));
}
ZPOS64_T tell_held(voidpf, voidpf stream) {
    return ZPOS64_T(ftello(as_file(stream)));
}
long seek_held(voidpf, voidpf stream, ZPOS64_T offset, int origin) {
    int whence = SEEK_SET;
    if (origin == ZLIB_FILEFUNC_SEEK_CUR)
        whence = SEEK_CUR;
    else if (origin == ZLIB_FILEFUNC_SEEK_END)
        whence = SEEK_END;
    return fseeko(as_file(stream), off_t(offset), whence) == 0 ? 0 : -1;
}
int close_held(voidpf, voidpf) {
    return 0; // the archive closes the handle after minizip is done with it
}
int error_held(voidpf, voidpf stream) {
    return std::ferror(as_file(stream));
}

zlib_filefunc64_def held_file_functions(std::FILE* file) {
    zlib_filefunc64_def f{};
    f.zopen64_file = open_held;
    f.zread_file = read_held;
    f.zwrite_file = write_held;
    f.ztell64_file = tell_held;
    f.zseek64_file = seek_held;
    f.zclose_file = close_held;
    f.zerror_file = error_held;
    f.opaque = file;
    return f;
}

// minizip I/O over bytes in memory; writes past the end grow the buffer.
ZipMemoryBuffer& as_memory(voidpf stream) {
    return *static_cast<ZipMemoryBuffer*>(stream);
}
// Near the end this gives fewer bytes than asked, and at the end 0, just as fread does. With 100
// bytes and position 90, a request for 16 yields 10.
uLong read_memory(voidpf, voidpf stream, void* buf, uLong size) {
    ZipMemoryBuffer& memory = as_memory(stream);
    if (memory.position >= memory.bytes.size())
        return 0;
    const uint64_t count = std::min<uint64_t>(size, memory.bytes.size() - memory.position);
    std::memcpy(buf, memory.bytes.data() + memory.position, size_t(count));
    memory.position += count;
    return uLong(count);
}
uLong write_memory(voidpf, voidpf stream, const void* buf, uLong size) {
    ZipMemoryBuffer& memory = as_memory(stream);
    // Bytes inside the buffer are overwritten and only the rest is added: 10 bytes written at
    // position 95 of 100 replace 5 and grow the buffer to 105. This lets minizip go back and fill
    // in a local header.
    const uint64_t end = memory.position + size;
    if (end > memory.bytes.size())
        memory.bytes.resize(size_t(end));
    std::memcpy(memory.bytes.data() + memory.position, buf, size);
    memory.position = end;
    return size;
}
ZPOS64_T tell_memory(voidpf, voidpf stream) {
    return as_memory(stream).position;
}
long seek_memory(voidpf, voidpf stream, ZPOS64_T offset, int origin) {
    ZipMemoryBuffer& memory = as_memory(stream);
    uint64_t base = 0;
    if (origin == ZLIB_FILEFUNC_SEEK_CUR)
        base = memory.position;
    else if (origin == ZLIB_FILEFUNC_SEEK_END)
        base = memory.bytes.size();
    // The sum wraps modulo 2^64, so a backward move passed as an unsigned offset still works: from
    // base 100, an offset of -10 lands on 90.
    const uint64_t target = base + offset;
    // Refusing targets beyond the end keeps position within the buffer's size, so that
    // write_memory never leaves a gap of unwritten bytes.
    if (target > memory.bytes.size())
        return -1;
    memory.position = target;
    return 0;
}
int error_memory(voidpf, voidpf) {
    return 0;
}

// The table keeps a raw pointer, so the ZipMemoryBuffer must stay in place until zipClose is done.
// Its bytes may move as they grow, because the callbacks reach them through the buffer object each
// time.
zlib_filefunc64_def memory_functions(ZipMemoryBuffer* memory) {
    zlib_filefunc64_def f{};
    f.zopen64_file = open_held;
    f.zread_file = read_memory;
    f.zwrite_file = write_memory;
    f.ztell64_file = tell_memory;
    f.zseek64_file = seek_memory;
    f.zclose_file = close_held;
    f.zerror_file = error_memory;
    f.opaque = memory;
    return f;
}

// Random access to the finished bytes of an archive being written, on disk
// or in memory.
class FinishedBytes {
public:
    explicit FinishedBytes(ZipArchive& archive) : m_archive(archive) {}

    uint64_t size() {
        if (m_archive.memory)
            return m_archive.memory->bytes.size();
        // The file position is left at the end. That is harmless, since read and write each seek
        // to their own offset first.
        std::fflush(m_archive.file);
        fseeko(m_archive.file, 0, SEEK_END);
        return uint64_t(ftello(m_archive.file));
    }
    bool read(uint64_t offset, size_t count, std::string& out) {
        out.assign(count, '\0');
        if (m_archive.memory) {
            if (offset + count > m_archive.memory->bytes.size())
                return false;
            std::memcpy(out.data(), m_archive.memory->bytes.data() + offset, count);
            return true;
        }
        // Besides choosing the place, the seek is what C requires between writing and reading on
        // one stream opened for both.
        return fseeko(m_archive.file, off_t(offset), SEEK_SET) == 0 &&
               std::fread(out.data(), 1, count, m_archive.file) == count;
    }
    bool write(uint64_t offset, const std::string& bytes) {
        if (m_archive.memory) {
            std::string& all = m_archive.memory->bytes;
            if (offset + bytes.size() > all.size())
                all.resize(size_t(offset + bytes.size()));
            std::memcpy(all.data() + offset, bytes.data(), bytes.size());
            return true;
        }
        // The flush has to come before truncate, which works on the descriptor and knows nothing
        // of bytes still waiting in the stdio buffer.
        return fseeko(m_archive.file, off_t(offset), SEEK_SET) == 0 &&
               std::fwrite(bytes.data(), 1, bytes.size(), m_archive.file) == bytes.size() &&
               std::fflush(m_archive.file) == 0;
    }
    bool truncate(uint64_t length) {
        if (m_archive.memory) {
            m_archive.memory->bytes.resize(size_t(length));
            return true;
        }
        return ftruncate(fileno(m_archive.file), off_t(length)) == 0;
    }

private:
    ZipArchive& m_archive;
};

// Reads `count` little-endian bytes from the highest down: the bytes 34 12 (hex) give 0x12 << 8 |
// 0x34 = 0x1234. The uint8_t cast stops bytes from 0x80 up from being sign-extended. The caller
// makes sure that the range lies inside the string.
uint64_t get_le(const std::string& bytes, size_t at, int count) {
    uint64_t value = 0;
    for (int k = count - 1; k >= 0; --k)
        value = value << 8 | uint8_t(bytes[at + size_t(k)]);
    return value;
}

// Overwrites bytes that must already exist and drops what does not fit: 0x12345 in 2 bytes is
// stored as 45 23 (hex).
void put_le(std::string& bytes, size_t at, uint64_t value, int count) {
    for (int k = 0; k < count; ++k)
        bytes[at + size_t(k)] = char((value >> (8 * k)) & 0xFF);
}

// The offset of the zip64 block (id 1) inside an extra field, or npos.
size_t zip64_block(const std::string& extra) {
    size_t at = 0;
    // An extra field is a run of blocks, each with a 2-byte id and a 2-byte data size ahead of its
    // data. Other blocks are stepped over: one with 5 data bytes at offset 0 leads to the next at
    // 9. Fewer than four bytes left end the search.
    while (at + 4 <= extra.size()) {
        const size_t size = size_t(get_le(extra, at + 2, 2));
        if (get_le(extra, at, 2) == 1)
            return at + 4 + size <= extra.size() ? at : std::string::npos;
        at += 4 + size;
    }
    return std::string::npos;
}

// minizip writes an entry opened for zip64 with a zip64 block in its local
// header only, and leaves that block's sizes at zero. Readers that check the
// two headers against each other (lib3mf's strict mode) refuse such entries.
// This writes the real sizes into the local block and the same block into the
// central header. Below 4 GiB the 32-bit size fields keep the real sizes too:
// minizip's reader on 64-bit systems never takes sizes from a central zip64
// block, so 0xFFFFFFFF there would make our own files unreadable to it.
bool mirror_zip64_blocks(ZipArchive& archive) {
    FinishedBytes bytes(archive);
    const uint64_t total = bytes.size();
    // The end record takes 22 bytes, a comment after it at most 65535, and the zip64 locator
    // before it 20. A tail of this length therefore reaches all three; a shorter archive is read
    // whole.
    const size_t tail_size = size_t(std::min<uint64_t>(total, 65535 + 22 + 20));
    std::string tail;
    if (!bytes.read(total - tail_size, tail_size, tail))
        return false;
    const size_t eocd = tail.rfind(std::string("PK\x05\x06", 4));
    if (eocd == std::string::npos || eocd + 22 > tail.size())
        return false;
    uint64_t cd_size = get_le(tail, eocd + 12, 4);
    uint64_t cd_offset = get_le(tail, eocd + 16, 4);
    uint64_t zip64_record = 0;
    // A zip64 locator sits directly before the end record and holds, from its byte 8, the place of
    // the zip64 end record. The 64-bit size and offset found there replace the 32-bit ones, which
    // may be capped at 0xFFFFFFFF.
    const bool has_zip64 = eocd >= 20 && tail.compare(eocd - 20, 4, "PK\x06\x07") == 0;
    std::string record;
    if (has_zip64) {
        zip64_record = get_le(tail, eocd - 20 + 8, 8);
        if (!bytes.read(zip64_record, 56, record) || record.compare(0, 4, "PK\x06\x06") != 0)
            return false;
        cd_size = get_le(record, 40, 8);
        cd_offset = get_le(record, 48, 8);
    }
    std::string central;
    if (!bytes.read(cd_offset, size_t(cd_size), central))
        return false;
    std::string rebuilt;
    bool changed = false;
    // A central header has 46 fixed bytes, then the name, the extra field and the comment, whose
    // lengths stand at 28, 30 and 32. With a 5-byte name and nothing else, the next header starts
    // at 51. Every header is copied to `rebuilt`, patched or not, so the order of entries stays.
    for (size_t at = 0; at + 46 <= central.size();) {
        if (central.compare(at, 4, "PK\x01\x02") != 0)
            return false;
        const size_t name_size = size_t(get_le(central, at + 28, 2));
        const size_t extra_size = size_t(get_le(central, at + 30, 2));
        const size_t comment_size = size_t(get_le(central, at + 32, 2));
        const size_t end = at + 46 + name_size + extra_size + comment_size;
        if (end > central.size())
            return false;
        std::string header = central.substr(at, 46);
        const std::string name = central.substr(at + 46, name_size);
        std::string extra = central.substr(at + 46 + name_size, extra_size);
        const std::string comment = central.substr(at + 46 + name_size + extra_size, comment_size);
        const uint64_t local = get_le(header, 42, 4);
        std::string local_header;
        // An offset of 0xFFFFFFFF means that the real one is kept in a zip64 block, and a central
        // header that already has such a block needs no second one. Both kinds are copied
        // unchanged.
        if (local != 0xFFFFFFFFull && zip64_block(extra) == std::string::npos &&
            bytes.read(local, 30, local_header) && local_header.compare(0, 4, "PK\x03\x04") == 0) {
            // The local header has its own name and extra lengths, which may differ from the
            // central ones, so the place of the local extra field is worked out from these.
            const size_t local_name = size_t(get_le(local_header, 26, 2));
            const size_t local_extra_size = size_t(get_le(local_header, 28, 2));
            std::string local_extra;
            if (!bytes.read(local + 30 + local_name, local_extra_size, local_extra))
                return false;
            const size_t block = zip64_block(local_extra);
            // Only a block with room for both 8-byte sizes is filled. After the 4-byte block head
            // they lie at 4 and 12, uncompressed size first, which is the order zip64 prescribes.
            if (block != std::string::npos && get_le(local_extra, block + 2, 2) >= 16) {
                const uint64_t compressed = get_le(header, 20, 4);
                const uint64_t uncompressed = get_le(header, 24, 4);
                put_le(local_extra, block + 4, uncompressed, 8);
                put_le(local_extra, block + 12, compressed, 8);
                // The extra field keeps its length, so it is overwritten in place and no entry
                // data moves.
                if (!bytes.write(local + 30 + local_name, local_extra))
                    return false;
                // The block for the central header: id 1, data length 16, then the two sizes, 4 +
                // 16 = 20 bytes in all.
                std::string mirrored(20, '\0');
                put_le(mirrored, 0, 1, 2);
                put_le(mirrored, 2, 16, 2);
                put_le(mirrored, 4, uncompressed, 8);
                put_le(mirrored, 12, compressed, 8);
                extra += mirrored;
                // Zip64 needs at least version 4.5 to extract, stored as 45; a higher value stays.
                // The extra length below must include the new block, or a reader would look for
                // the next header 20 bytes too early.
                put_le(header, 6, std::max<uint64_t>(45, get_le(header, 6, 2)), 2);
                put_le(header, 30, extra.size(), 2);
                changed = true;
            }
        }
        rebuilt += header + name + extra + comment;
        at = end;
    }
    if (!changed)
        return true;
    // Central directory, then the end records with the new size (and, with
    // zip64 end records, their new place).
    std::string ending = tail.substr(has_zip64 ? eocd - 20 : eocd);
    // The directory keeps its start, so only what follows it moves, by 20 bytes for each patched
    // entry: three of them give a growth of 60.
    const uint64_t growth = rebuilt.size() - central.size();
    if (has_zip64) {
        // The directory size has to be stored before the record is appended, while rebuilt.size()
        // still counts the directory alone.
        put_le(record, 40, rebuilt.size(), 8);
        put_le(ending, 8, zip64_record + growth, 8);
        rebuilt += record;
        // `ending` starts with the 20-byte locator here, hence the 20 in the offset. `rebuilt`
        // already includes the 56-byte zip64 record, which is taken off again to get the directory
        // size. A size too large for 32 bits is capped, as the zip64 record holds the full one.
        put_le(ending, 20 + 12, std::min<uint64_t>(rebuilt.size() - 56, 0xFFFFFFFFull), 4);
    } else {
        put_le(ending, 12, rebuilt.size(), 4);
    }
    rebuilt += ending;
    return bytes.write(cd_offset, rebuilt) && bytes.truncate(cd_offset + rebuilt.size());
}

// The handle is cleared before fclose, so a second call finds none and succeeds. An archive in
// memory has no file and succeeds as well.
bool close_file(ZipArchive& archive) {
    std::FILE* file = archive.file;
    archive.file = nullptr;
    return !file || std::fclose(file) == 0;
}

// Reads bytes of the archive being read, from memory or from its file.
bool read_archive_bytes(const ZipArchive& archive, uint64_t offset, size_t count,
                        std::string& out) {
    // Written as a subtraction because offset + count could overflow, whereas size - offset cannot
    // once offset is known to be at most size.
    if (offset > archive.size || archive.size - offset < count)
        return false;
    out.resize(count);
    if (archive.memory) {
        std::memcpy(out.data(), archive.memory->bytes.data() + offset, count);
        return true;
    }
    // pread takes its own offset and leaves the file position alone, so no read depends on an
    // earlier one. It may return less than asked, hence the loop. A result of 0 means that the
    // file is now shorter than when it was opened, which counts as a failure.
    const int fd = fileno(archive.file);
    for (size_t done = 0; done < count;) {
        const ssize_t got = ::pread(fd, out.data() + done, count - done, off_t(offset + done));
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return false;
        done += size_t(got);
    }
    return true;
}

// The returned function keeps a reference to the archive and must not outlive it.
ZipByteReader archive_reader(const ZipArchive& archive) {
    return [&archive](uint64_t offset, size_t count, std::string& out) {
        return read_archive_bytes(archive, offset, count, out);
    };
}

// The size is set before the directory is read because read_archive_bytes checks every range
// against it. On failure it goes back to 0 and the mode stays closed, while the caller has to
// release the file or buffer it attached.
bool start_reader(ZipArchive& archive, uint64_t size) {
    archive.size = size;
    std::optional<std::vector<ZipCentralEntry>> entries =
        read_zip_central_directory(archive_reader(archive), size);
    if (!entries) {
        archive.size = 0;
        archive.last_error = ZipError::not_an_archive;
        return false;
    }
    archive.entries = std::move(*entries);
    archive.mode = ZipArchive::Mode::reading;
    archive.last_error = ZipError::none;
    return true;
}

// A null archive counts as not reading, so callers that begin with this test need no null check of
// their own.
bool reading(const ZipArchive* archive) {
    return archive && archive->mode == ZipArchive::Mode::reading;
}

bool writing(const ZipArchive* archive) {
    return archive && archive->mode == ZipArchive::Mode::writing;
}

// The pointer leads into the archive's entry list and is valid until zip_reader_close clears that
// list. Null stands for an archive that is not being read as well as for an index out of range.
const ZipCentralEntry* select_entry(const ZipArchive* archive, uint32_t index) {
    if (!reading(archive) || index >= archive->entries.size())
        return nullptr;
    return &archive->entries[index];
}

// Only A to Z are folded, whatever the locale, so the bytes of other UTF-8 letters must match
// exactly.
char lower_ascii(char c) {
    return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c;
}

bool equal_ignoring_case(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return lower_ascii(x) == lower_ascii(y);
           });
}

[[noreturn]] void throw_entry_error(const std::string& name, const std::string& what) {
    throw FileIOError("Zip entry \"" + name + "\" " + what);
}

} // namespace

bool zip_reader_open(ZipArchive* archive, const std::string& path) {
    if (!archive)
        return false;
    if (archive->mode != ZipArchive::Mode::closed) {
        archive->last_error = ZipError::invalid_parameter;
        return false;
    }
    // Not blocking: a FIFO planted under the name must not hang the reader.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        archive->last_error = ZipError::file_open_failed;
        return false;
    }
    struct stat status {};
    std::FILE* file = nullptr;
    // Type and size are taken from the open descriptor, not from the path, so they belong to the
    // very file that will be read. When fdopen fails, the descriptor still has to be closed here;
    // once it succeeds, the FILE owns it and close_file does that.
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode) || !(file = ::fdopen(fd, "rb"))) {
        ::close(fd);
        archive->last_error = ZipError::not_an_archive;
        return false;
    }
    archive->file = file;
    if (!start_reader(*archive, uint64_t(status.st_size))) {
        close_file(*archive);
        return false;
    }
    return true;
}

bool zip_reader_open_memory(ZipArchive* archive, std::string bytes) {
    if (!archive)
        return false;
    if (archive->mode != ZipArchive::Mode::closed) {
        archive->last_error = ZipError::invalid_parameter;
        return false;
    }
    // The buffer is attached before start_reader runs, since read_archive_bytes uses it whenever
    // it is present and turns to the file otherwise.
    archive->memory = std::make_unique<ZipMemoryBuffer>();
    archive->memory->bytes = std::move(bytes);
    if (!start_reader(*archive, archive->memory->bytes.size())) {
        archive->memory.reset();
        return false;
    }
    return true;
}

bool zip_writer_open(ZipArchive* archive, const std::string& path) {
    if (!archive)
        return false;
    if (archive->mode != ZipArchive::Mode::closed) {
        // Refuse before touching the file: it may be the one being read.
        archive->last_error = ZipError::invalid_parameter;
        return false;
    }
    // Read access too: closing fixes the zip64 blocks of the local headers.
    std::FILE* file = std::fopen(path.c_str(), "w+b");
    if (!file) {
        archive->last_error = ZipError::file_open_failed;
        return false;
    }
    // The open FILE travels in the table and open_held returns it as the stream, so the path given
    // to zipOpen2_64 opens nothing a second time.
    zlib_filefunc64_def functions = held_file_functions(file);
    zipFile writer = zipOpen2_64(path.c_str(), APPEND_STATUS_CREATE, nullptr, &functions);
    if (!writer) {
        archive->last_error = ZipError::invalid_parameter;
        std::fclose(file);
        return false;
    }
    archive->writer = writer;
    archive->file = file;
    archive->mode = ZipArchive::Mode::writing;
    archive->last_error = ZipError::none;
    return true;
}

bool zip_writer_open_memory(ZipArchive* archive, size_t initial_capacity) {
    if (!archive)
        return false;
    if (archive->mode != ZipArchive::Mode::closed) {
        archive->last_error = ZipError::invalid_parameter;
        return false;
    }
    archive->memory = std::make_unique<ZipMemoryBuffer>();
    // This is only an allocation hint: the size stays 0, and write_memory grows the buffer past
    // the hint when needed.
    archive->memory->bytes.reserve(initial_capacity);
    zlib_filefunc64_def functions = memory_functions(archive->memory.get());
    zipFile writer = zipOpen2_64("memory", APPEND_STATUS_CREATE, nullptr, &functions);
    if (!writer) {
        archive->memory.reset();
        archive->last_error = ZipError::invalid_parameter;
        return false;
    }
    archive->writer = writer;
    archive->mode = ZipArchive::Mode::writing;
    archive->last_error = ZipError::none;
    return true;
}

bool zip_reader_close(ZipArchive* archive) {
    if (!archive)
        return false;
    if (archive->mode != ZipArchive::Mode::reading) {
        archive->last_error = ZipError::invalid_parameter;
        return false;
    }
    // The archive is put back into the closed state before the file is closed, so it can be opened
    // again even when fclose reports a failure.
    archive->entries.clear();
    archive->size = 0;
    archive->mode = ZipArchive::Mode::closed;
    archive->memory.reset();
    const bool closed = close_file(*archive);
    if (!closed)
        archive->last_error = ZipError::file_close_failed;
    return closed;
}

// The order matters: an entry still open is finished, zipClose writes the central directory,
// mirror_zip64_blocks patches it, and only then is the file closed. A memory buffer is kept, as it
// now holds the finished archive. The mode ends as closed whatever the outcome.
bool zip_writer_close(ZipArchive* archive) {
    if (!archive)
        return false;
    if (archive->mode != ZipArchive::Mode::writing) {
        archive->last_error = ZipError::invalid_parameter;
        return false;
    }
    if (archive->entry_open)
        zipCloseFileInZip(archive->writer);
    archive->entry_open = false;
    bool ended = zipClose(archive->writer, nullptr) == ZIP_OK;
    archive->writer = nullptr;
    archive->mode = ZipArchive::Mode::closed;
    ended = ended && mirror_zip64_blocks(*archive);
    const bool closed = close_file(*archive);
    if (!closed)
        archive->last_error = ZipError::file_close_failed;
    return ended && closed;
}

uint32_t zip_entry_count(ZipArchive* archive) {
    return reading(archive) ? uint32_t(archive->entries.size()) : 0;
}

bool zip_entry_info(ZipArchive* archive, uint32_t index, ZipEntryInfo* info) {
    const ZipCentralEntry* entry = select_entry(archive, index);
    if (!info || !entry)
        return false;
    info->index = index;
    info->name = entry->name;
    info->compressed_size = entry->compressed_size;
    info->uncompressed_size = entry->uncompressed_size;
    info->crc = entry->crc;
    info->flags = entry->flags;
    info->method = entry->method;
    return true;
}

// Entries are tried in directory order and the first match wins: with "A.txt" at 0 and "a.txt" at
// 1, either spelling gives 0.
std::optional<uint32_t> zip_locate_entry(ZipArchive* archive, std::string_view name) {
    if (!reading(archive))
        return std::nullopt;
    for (uint32_t index = 0; index < archive->entries.size(); ++index)
        if (equal_ignoring_case(archive->entries[index].name, name))
            return index;
    return std::nullopt;
}

std::string zip_entry_central_extra(ZipArchive* archive, uint32_t index, size_t max_bytes) {
    const ZipCentralEntry* entry = select_entry(archive, index);
    if (!entry)
        return {};
    return entry->extra.substr(0, max_bytes);
}

namespace {

// Feeds the stored bytes of an entry to `take` in pieces of at most 64 KiB;
// false when the archive cannot be read there.
bool read_stored_bytes(const ZipArchive& archive, uint64_t offset, uint64_t size,
                       const std::function<bool(const std::string&)>& take) {
    std::string piece;
    for (uint64_t done = 0; done < size;) {
        // An entry of 150000 bytes comes in pieces of 65536, 65536 and 18928.
        const size_t count = size_t(std::min<uint64_t>(size - done, uint64_t(1) << 16));
        if (!read_archive_bytes(archive, offset + done, count, piece))
            return false;
        done += count;
        // A callback that stops early is not a read failure, so the result stays true. Callers
        // that must tell a stop from a full run keep a flag of their own.
        if (!take(piece))
            break;
    }
    return true;
}

// Ends the inflate stream when leaving the scope.
struct InflateStream {
    z_stream stream{};
    bool open = false;
    // Negative window bits select a raw deflate stream without zlib header and trailer, which is
    // how zip stores its data.
    InflateStream() { open = inflateInit2(&stream, -MAX_WBITS) == Z_OK; }
    // A copy would share zlib's inner state, and two destructors would then end it twice.
    InflateStream(const InflateStream&) = delete;
    InflateStream& operator=(const InflateStream&) = delete;
    ~InflateStream() {
        if (open)
            inflateEnd(&stream);
    }
};

} // namespace

// Returns false only when the sink stops the run; damage and refusals are thrown. The CRC is known
// only after the last byte, so the sink may have received the whole entry, final piece included,
// before an error arrives. Callers must drop what they collected when this throws.
bool zip_extract_streamed(ZipArchive* archive, uint32_t index, const ZipChunkSink& sink,
                          uint64_t limit) {
    const ZipCentralEntry* entry = select_entry(archive, index);
    if (!entry)
        throw FileIOError("Zip entry " + std::to_string(index) + " is not in the archive");
    const std::string& name = entry->name;
    const uint64_t declared = entry->uncompressed_size;
    if (entry->flags & 1u)
        throw_entry_error(name, "is encrypted");
    // This also bounds the real output, because deliver refuses any byte beyond the declared size.
    if (declared > limit)
        throw_entry_error(name, "declares " + std::to_string(declared) +
                                    " bytes, more than the limit of " + std::to_string(limit));
    if (entry->method != 0 && entry->method != Z_DEFLATED)
        throw_entry_error(name, "uses the compression method " + std::to_string(entry->method) +
                                    ", which is not supported");
    const std::optional<uint64_t> data =
        zip_entry_data_offset(archive_reader(*archive), archive->size, *entry);
    if (!data)
        throw_entry_error(name, "cannot be opened: its local header or data is damaged");

    uint64_t offset = 0;
    uLong crc = crc32(0, nullptr, 0);
    bool stopped = false;
    // Hands inflated bytes on, refusing any byte past the declared size.
    const auto deliver = [&](const char* bytes, size_t size) {
        // inflate may take input without producing output. Passing on an empty piece after the
        // final byte would announce the last piece a second time.
        if (size == 0)
            return true;
        // offset never exceeds declared, so the subtraction cannot wrap. With 100 bytes declared
        // and 90 delivered, a piece of 16 is more than the 10 left and is refused before the sink
        // sees it.
        if (size > declared - offset)
            throw_entry_error(name,
                              "inflates past its declared " + std::to_string(declared) + " bytes");
        crc = crc32(crc, reinterpret_cast<const Bytef*>(bytes), uInt(size));
        const bool last = offset + size == declared;
        if (!sink(offset, bytes, size, last)) {
            stopped = true;
            return false;
        }
        offset += size;
        return true;
    };
    bool readable = true;
    if (entry->method == 0) {
        readable = read_stored_bytes(
            *archive, *data, entry->compressed_size,
            [&](const std::string& piece) { return deliver(piece.data(), piece.size()); });
    } else {
        InflateStream inflater;
        if (!inflater.open)
            throw_entry_error(name, "cannot be opened: inflate does not start");
        std::vector<char> out(size_t(1) << 16);
        bool ended = false;
        readable = read_stored_bytes(
            *archive, *data, entry->compressed_size, [&](const std::string& piece) {
                z_stream& z = inflater.stream;
                z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(piece.data()));
                z.avail_in = uInt(piece.size());
                // A full output buffer means that inflate may hold more output even with all input
                // used up, so the loop goes on. One stored piece can fill `out` many times over.
                while (!ended && (z.avail_in > 0 || z.avail_out == 0)) {
                    z.next_out = reinterpret_cast<Bytef*>(out.data());
                    z.avail_out = uInt(out.size());
                    const int status = inflate(&z, Z_NO_FLUSH);
                    if (status != Z_OK && status != Z_STREAM_END && status != Z_BUF_ERROR)
                        throw_entry_error(name, "is damaged (inflate error " +
                                                    std::to_string(status) + ")");
                    // Output is delivered before the status is judged, since the call that reports
                    // the end of the stream can also bring the last bytes.
                    if (!deliver(out.data(), out.size() - z.avail_out))
                        return false;
                    ended = status == Z_STREAM_END;
                    // Z_BUF_ERROR only says that no progress was possible, for instance when the
                    // call before had used all input and filled `out` exactly. The next piece
                    // continues the stream.
                    if (status == Z_BUF_ERROR)
                        break;
                }
                // Once the stream has ended, returning false keeps stored bytes after it from
                // being read.
                return !ended;
            });
        if (readable && !stopped && !ended)
            throw_entry_error(name, "is damaged: its deflate stream is cut short");
    }
    if (!readable)
        throw_entry_error(name, "is damaged: its data cannot be read");
    // This comes ahead of the size and CRC checks, which an entry stopped halfway would fail.
    if (stopped)
        return false;
    if (offset != declared)
        throw_entry_error(name, "inflates to " + std::to_string(offset) + " bytes but declares " +
                                    std::to_string(declared));
    if (uint32_t(crc) != entry->crc)
        throw_entry_error(name, "fails its CRC check");
    // deliver skips empty pieces, so an empty entry would otherwise end without the sink ever
    // being told that it is complete. There is nothing left to stop, so the sink's answer is not
    // used.
    if (declared == 0)
        sink(0, "", 0, true);
    return true;
}

std::string zip_extract_to_memory(ZipArchive* archive, uint32_t index, uint64_t limit) {
    std::string bytes;
    ZipEntryInfo info;
    // Memory is reserved only for a size within the limit, so an entry that declares too much is
    // refused by zip_extract_streamed before anything is allocated for it. A bad index is reported
    // there too.
    if (zip_entry_info(archive, index, &info) && info.uncompressed_size <= limit)
        bytes.reserve(size_t(info.uncompressed_size));
    zip_extract_streamed(
        archive, index,
        [&bytes](uint64_t, const char* data, size_t size, bool) {
            bytes.append(data, size);
            return true;
        },
        limit);
    return bytes;
}

namespace {

// Closes a descriptor when it goes out of scope.
struct ZipFileDescriptor {
    int fd = -1;
    explicit ZipFileDescriptor(int descriptor) : fd(descriptor) {}
    ZipFileDescriptor(const ZipFileDescriptor&) = delete;
    ZipFileDescriptor& operator=(const ZipFileDescriptor&) = delete;
    // Callers wrap the result of open unchecked and throw when it is negative; there is nothing to
    // close then.
    ~ZipFileDescriptor() {
        if (fd >= 0)
            ::close(fd);
    }
};

bool zip_write_all(int fd, const char* data, size_t size) {
    // write may accept only a part: if 60 of 100 bytes go out, the next round sends the other 40.
    // A call interrupted by a signal is repeated.
    while (size > 0) {
        const ssize_t written = ::write(fd, data, size);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return false;
        data += written;
        size -= size_t(written);
    }
    return true;
}

// Streams the entry into the open file `fd` (named `shown` in errors); on
// any failure `remove` deletes the partial file before the error goes on.
void zip_extract_to_descriptor(ZipArchive* archive, uint32_t index, int fd,
                               const std::string& shown, uint64_t limit,
                               const std::function<void()>& remove) {
    try {
        // A failed write stops the extraction without an exception, so this flag carries the
        // failure out of the sink. It is turned into an error inside the try block, which makes
        // `remove` run for it as well.
        bool written = true;
        zip_extract_streamed(
            archive, index,
            [&](uint64_t, const char* data, size_t size, bool) {
                written = zip_write_all(fd, data, size);
                return written;
            },
            limit);
        // fsync brings out write errors that the system has held back, while the partial file can
        // still be removed.
        if (!written || ::fsync(fd) != 0)
            throw FileIOError("Cannot write the file \"" + shown + "\"");
    } catch (...) {
        remove();
        throw;
    }
}

// Relative pieces of a name safe_target accepted.
std::vector<std::string> zip_name_pieces(std::string_view name) {
    std::vector<std::string> pieces;
    size_t start = 0;
    // Using <= keeps an empty last piece: "a/" gives "a" and "", which safe_target refuses. For
    // the same reason the list is never empty.
    while (start <= name.size()) {
        size_t end = name.find('/', start);
        if (end == std::string_view::npos)
            end = name.size();
        pieces.emplace_back(name.substr(start, end - start));
        start = end + 1;
    }
    return pieces;
}

} // namespace

void zip_extract_to_file(ZipArchive* archive, uint32_t index, const std::filesystem::path& target,
                         uint64_t limit) {
    // Never write through a symbolic link planted at the target.
    ZipFileDescriptor file(
        ::open(target.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0644));
    // Opening has already emptied a file that was there before, so an extraction that fails later
    // leaves no file at all, not the old content.
    if (file.fd < 0)
        throw FileIOError("Cannot write the file \"" + target.string() +
                          "\": " + std::strerror(errno));
    zip_extract_to_descriptor(archive, index, file.fd, target.string(), limit, [&] {
        // The overload with an error code does not throw, so a failed removal cannot replace the
        // error that is on its way to the caller.
        std::error_code ignored;
        std::filesystem::remove(target, ignored);
    });
}

// Judges the name as text alone and never looks at the disk, so links in existing folders are left
// to the code that opens the file. As `refuse` always throws, each check can build on those before
// it: front() needs the name not to be empty.
std::filesystem::path safe_target(const std::filesystem::path& root, std::string_view name) {
    const auto refuse = [name](const char* why) {
        throw FileIOError("Refusing to extract the entry \"" + std::string(name) + "\": " + why);
    };
    if (name.empty())
        refuse("the name is empty");
    // System calls take the name up to the first NUL, so the name opened would not be the name
    // checked.
    if (name.find('\0') != std::string_view::npos)
        refuse("the name holds a NUL character");
    if (name.find('\\') != std::string_view::npos)
        refuse("the name holds a backslash");
    if (name.front() == '/')
        refuse("the name is absolute");
    if (name.size() >= 2 && name[1] == ':')
        refuse("the name starts with a drive letter");
    std::filesystem::path relative;
    for (const std::string& piece : zip_name_pieces(name)) {
        if (piece == "..")
            refuse("the name climbs out of the folder");
        if (piece.empty() || piece == ".")
            refuse("the name has an empty or \".\" piece");
        relative /= piece;
    }
    return root / relative;
}

// Opens the folders one by one, each relative to the descriptor of its parent, rather than passing
// the whole path to open. O_NOFOLLOW then applies to every piece, where a single open would apply
// it to the last one only. For "a/b/c.txt", a and b are opened in turn and c.txt is created inside
// b. Only the root is opened by its path and may itself be a link.
std::filesystem::path zip_extract_below(ZipArchive* archive, uint32_t index,
                                        const std::filesystem::path& root, std::string_view name,
                                        uint64_t limit) {
    const std::filesystem::path target = safe_target(root, name);
    const std::vector<std::string> pieces = zip_name_pieces(name);
    std::error_code ignored;
    // The error is dropped because opening the root just below fails and reports it if the folder
    // is not there.
    std::filesystem::create_directories(root, ignored);
    auto folder = std::make_unique<ZipFileDescriptor>(
        ::open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (folder->fd < 0)
        throw FileIOError("Cannot open the folder \"" + root.string() +
                          "\": " + std::strerror(errno));
    for (size_t i = 0; i + 1 < pieces.size(); ++i) {
        // Something that exists already is fine at this point. If it is not a folder, or is a
        // link, the openat that follows refuses it.
        if (::mkdirat(folder->fd, pieces[i].c_str(), 0755) != 0 && errno != EEXIST)
            throw FileIOError("Cannot create the folder \"" + pieces[i] + "\" below \"" +
                              root.string() + "\": " + std::strerror(errno));
        auto inner = std::make_unique<ZipFileDescriptor>(::openat(
            folder->fd, pieces[i].c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        if (inner->fd < 0)
            throw FileIOError("Refusing to extract the entry \"" + std::string(name) + "\": \"" +
                              pieces[i] + "\" is not a folder of its own");
        // The assignment closes the parent's descriptor, which had to stay open until openat had
        // used it.
        folder = std::move(inner);
    }
    const std::string& leaf = pieces.back();
    ZipFileDescriptor file(::openat(folder->fd, leaf.c_str(),
                                    O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0644));
    if (file.fd < 0)
        throw FileIOError("Refusing to extract the entry \"" + std::string(name) + "\": \"" +
                          target.string() + "\" cannot be written (" + std::strerror(errno) + ")");
    const int folder_fd = folder->fd;
    // The partial file is removed through the folder's descriptor, so the deletion happens in the
    // folder where the file was created, wherever the path leads by then.
    zip_extract_to_descriptor(archive, index, file.fd, target.string(), limit,
                              [&] { ::unlinkat(folder_fd, leaf.c_str(), 0); });
    return target;
}

bool zip_writer_entry_open(ZipArchive* archive, const std::string& name, uint64_t size_hint,
                           int level) {
    if (!writing(archive) || archive->entry_open)
        return false;
    zip_fileinfo info{};
    // Zip64 has to be chosen before any data arrives, because it reserves room in the local
    // header. A hint of 4294967295 still does without it, 4294967296 asks for it. Entries opened
    // this way are the ones mirror_zip64_blocks completes on closing.
    const int zip64 = size_hint > 0xFFFFFFFFull ? 1 : 0;
    // Bit 11: the name is UTF-8.
    if (zipOpenNewFileInZip4_64(archive->writer, name.c_str(), &info, nullptr, 0, nullptr, 0,
                                nullptr, Z_DEFLATED, level, 0, -MAX_WBITS, DEF_MEM_LEVEL,
                                Z_DEFAULT_STRATEGY, nullptr, 0, 0, 1u << 11, zip64) != ZIP_OK)
        return false;
    archive->entry_open = true;
    return true;
}

bool zip_writer_entry_append(ZipArchive* archive, const char* data, size_t size) {
    if (!writing(archive) || !archive->entry_open)
        return false;
    // zipWriteInFileInZip takes at most 4 GiB - 1 bytes a call.
    constexpr size_t piece = size_t(1) << 30;
    // 2.5 GiB go out as 1, 1 and 0.5 GiB; empty data makes no call and succeeds.
    for (size_t done = 0; done < size; done += piece)
        if (zipWriteInFileInZip(archive->writer, data + done,
                                unsigned(std::min(piece, size - done))) != ZIP_OK)
            return false;
    return true;
}

bool zip_writer_entry_finish(ZipArchive* archive) {
    if (!writing(archive) || !archive->entry_open)
        return false;
    // Cleared before the result is known, so a failed finish does not block the next entry.
    archive->entry_open = false;
    return zipCloseFileInZip(archive->writer) == ZIP_OK;
}

bool zip_writer_add_entry(ZipArchive* archive, const std::string& name, std::string_view data,
                          int level) {
    if (!zip_writer_entry_open(archive, name, data.size(), level))
        return false;
    const bool written = zip_writer_entry_append(archive, data.data(), data.size());
    // The entry is finished even after a failed append; left open, it would make every later
    // zip_writer_entry_open fail.
    const bool finished = zip_writer_entry_finish(archive);
    return written && finished;
}

// Copies the compressed bytes as they are, without inflating or checking them. An archive has a
// single mode, so source and target cannot be the same one.
bool zip_writer_copy_entry(ZipArchive* target, ZipArchive* source, uint32_t index) {
    const ZipCentralEntry* entry = select_entry(source, index);
    if (!writing(target) || target->entry_open || !entry)
        return false;
    const std::optional<uint64_t> data =
        zip_entry_data_offset(archive_reader(*source), source->size, *entry);
    // The source data is located before the target is touched, so a damaged local header adds
    // nothing to the target.
    if (!data)
        return false;
    // The level only sets the deflate flag bits of the header: keep the source's.
    const unsigned level_bits = (entry->flags >> 1) & 3u;
    // Bits 1 and 2 of the flags record the deflate level, and minizip derives them from the level
    // it is given. Flags of 4 give level_bits 2 and level 2, for which minizip sets the same bit
    // again; 0 gives the default level 6.
    const int level = level_bits == 1 ? 9 : level_bits == 2 ? 2 : level_bits == 3 ? 1 : 6;
    zip_fileinfo info{};
    info.dosDate = entry->dos_date;
    const int zip64 =
        entry->uncompressed_size > 0xFFFFFFFFull || entry->compressed_size > 0xFFFFFFFFull;
    if (zipOpenNewFileInZip4_64(target->writer, entry->name.c_str(), &info, nullptr, 0, nullptr, 0,
                                nullptr, entry->method, level, 1, -MAX_WBITS, DEF_MEM_LEVEL,
                                Z_DEFAULT_STRATEGY, nullptr, 0, 0, uLong(entry->flags & (1u << 11)),
                                zip64) != ZIP_OK)
        return false;
    bool ok = true;
    const bool read =
        read_stored_bytes(*source, *data, entry->compressed_size, [&](const std::string& piece) {
            ok =
                zipWriteInFileInZip(target->writer, piece.data(), unsigned(piece.size())) == ZIP_OK;
            return ok;
        });
    // With raw data minizip cannot work out the original size and CRC, so the source's values are
    // passed in. The entry is closed even when reading or writing failed, and the failure is still
    // returned.
    const bool closed =
        zipCloseFileInZipRaw64(target->writer, entry->uncompressed_size, entry->crc) == ZIP_OK;
    return read && ok && closed;
}

} // namespace Plyvex
