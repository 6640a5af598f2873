// Writes and reads the stage dump container and the slice-height dump.
#include "engine_api/DumpFile.hpp"

#include "engine_api/BinaryStream.hpp"

#include <scrivo/KVLog.h>

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>
#include <sstream>

namespace stratum {

namespace {

// write() may take fewer bytes than offered, so the loop goes on from where it stopped: if 6 of 10
// bytes are taken, the next call offers the last 4. An interrupted call is repeated.
bool write_all(int fd, const std::string& bytes) {
    size_t written = 0;
    while (written < bytes.size()) {
        const ssize_t step = ::write(fd, bytes.data() + written, bytes.size() - written);
        if (step < 0 && errno == EINTR)
            continue;
        // Zero counts as a failure as well, or the loop could spin without progress.
        if (step <= 0)
            return false;
        written += size_t(step);
    }
    return true;
}

std::string slice_heights_path(const std::string& directory, int index) {
    return directory + "/slices_zs_" + std::to_string(index);
}

} // namespace

bool kvndSave(const std::string& file, int version, const KvndWriter& writer) {
    // Dumps may land in shared folders: never follow a planted link, and keep
    // them to their owner.
    const int fd =
        ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) {
        scrivo::KVLog::Instance().error("kvndSave error. [{}]", file);
        return false;
    }
    // The dump is built in memory first, so the writer works on an ordinary stream while the file
    // is reached only through its descriptor.
    std::ostringstream stream(std::ios::binary);
    BinaryWriter(stream).write_i32(version);
    // Without a writer, or after one that fails, the bytes gathered so far are still stored, at
    // least the version; only the return value tells.
    const bool written = writer && writer(stream, version);
    const bool stored = write_all(fd, stream.str());
    ::close(fd);
    return written && stored;
}

bool kvndLoad(const std::string& file, const KvndReader& reader) {
    std::ifstream stream(file, std::ios::binary);
    if (!stream) {
        scrivo::KVLog::Instance().error("kvndSave error. [{}]", file);
        return false;
    }
    // The reader runs even on a file too short for a version and can tell by the -1.
    int32_t version = -1;
    if (!BinaryReader(stream).read_i32(version))
        version = -1;
    return reader && reader(stream, version);
}

// Writes version 0, the count, then the heights: three heights make 4 + 4 + 12 = 20 bytes.
void dumpSliceHeights(int index, const std::vector<float>& heights, const std::string& directory) {
    kvndSave(slice_heights_path(directory, index), 0, [&heights](std::ostream& stream, int) {
        BinaryWriter out(stream);
        out.write_i32(static_cast<int32_t>(static_cast<uint32_t>(heights.size())));
        for (float height : heights)
            out.write_f32(height);
        return true;
    });
}

void loadSliceHeights(int index, std::vector<float>& heights, const std::string& directory) {
    kvndLoad(slice_heights_path(directory, index), [&heights](std::istream& stream, int) {
        // Created after the version was read, so it measures the payload only. In a 20-byte file
        // 16 bytes are left, and 12 after the count: a count of 3 fits, a count of 4 is refused.
        BinaryReader in(stream);
        int32_t count = 0;
        // A count beyond the bytes left (a short or forged file) reads nothing.
        if (!in.read_count(count, sizeof(float)) || count <= 0)
            return false;
        // Filled aside and moved over at the end, so a read that fails midway can't leave the
        // caller with half a list.
        std::vector<float> read(static_cast<size_t>(count));
        for (float& height : read)
            if (!in.read_f32(height))
                return false;
        heights = std::move(read);
        return true;
    });
}

} // namespace stratum
