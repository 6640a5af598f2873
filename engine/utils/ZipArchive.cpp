#include "engine/utils/ZipArchive.hpp"

#include <minizip/ioapi.h>

namespace Plyvex {

namespace {

// minizip I/O over a FILE* that the archive opened and will close itself.
std::FILE* as_file(voidpf stream) {
    return static_cast<std::FILE*>(stream);
}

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

bool close_file(ZipArchive& archive) {
    std::FILE* file = archive.file;
    archive.file = nullptr;
    return !file || std::fclose(file) == 0;
}

} // namespace

bool zip_reader_open(ZipArchive* archive, const std::string& path) {
    if (!archive)
        return false;
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) {
        archive->last_error = ZipError::file_open_failed;
        return false;
    }
    if (archive->mode != ZipArchive::Mode::closed) {
        archive->last_error = ZipError::invalid_parameter;
        std::fclose(file);
        return false;
    }
    zlib_filefunc64_def functions = held_file_functions(file);
    unzFile reader = unzOpen2_64(path.c_str(), &functions);
    if (!reader) {
        archive->last_error = ZipError::not_an_archive;
        std::fclose(file);
        return false;
    }
    archive->reader = reader;
    archive->file = file;
    archive->mode = ZipArchive::Mode::reading;
    archive->last_error = ZipError::none;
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
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) {
        archive->last_error = ZipError::file_open_failed;
        return false;
    }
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

bool zip_reader_close(ZipArchive* archive) {
    if (!archive)
        return false;
    if (archive->mode != ZipArchive::Mode::reading) {
        archive->last_error = ZipError::invalid_parameter;
        return false;
    }
    const bool ended = unzClose(archive->reader) == UNZ_OK;
    archive->reader = nullptr;
    archive->mode = ZipArchive::Mode::closed;
    const bool closed = close_file(*archive);
    if (!closed)
        archive->last_error = ZipError::file_close_failed;
    return ended && closed;
}

bool zip_writer_close(ZipArchive* archive) {
    if (!archive)
        return false;
    if (archive->mode != ZipArchive::Mode::writing) {
        archive->last_error = ZipError::invalid_parameter;
        return false;
    }
    const bool ended = zipClose(archive->writer, nullptr) == ZIP_OK;
    archive->writer = nullptr;
    archive->mode = ZipArchive::Mode::closed;
    const bool closed = close_file(*archive);
    if (!closed)
        archive->last_error = ZipError::file_close_failed;
    return ended && closed;
}

} // namespace Plyvex
