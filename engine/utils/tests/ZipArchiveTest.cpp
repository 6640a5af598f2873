/*
 * Checks opening and closing zip archives on disk: which calls are refused, which error they leave
 * in last_error and what state the archive is in afterwards. Entries are written through minizip's
 * writer handle, then read back both with the reader functions and with minizip itself. An archive
 * is either closed, reading or writing, and a close succeeds only in the matching mode.
 */
#include "engine/utils/ZipArchive.hpp"

#include "engine/utils/TextFiles.hpp"
#include "testing/ScratchDir.hpp"

#include <minizip/unzip.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace Plyvex {
namespace {

namespace fs = std::filesystem;

class ZipArchiveTest : public ::testing::Test {
protected:
    std::string path(const char* name) const { return m_scratch.path(name); }

private:
    // Each test gets a fixture of its own, so files from one test are not seen by the next.
    testing_support::ScratchDir m_scratch;
};

TEST_F(ZipArchiveTest, MissingFileGivesFileOpenError) {
    ZipArchive archive;
    EXPECT_FALSE(zip_reader_open(&archive, path("missing.3mf")));
    EXPECT_EQ(archive.last_error, ZipError::file_open_failed);
    // Pins the number as well as the name, so reordering the enumerators would fail here.
    EXPECT_EQ(static_cast<int>(archive.last_error), 17);
    EXPECT_FALSE(zip_writer_open(&archive, path("no/such/dir.3mf")));
    EXPECT_EQ(archive.last_error, ZipError::file_open_failed);
    // Nothing was opened, so nothing can be closed.
    EXPECT_FALSE(zip_reader_close(&archive));
    EXPECT_FALSE(zip_writer_close(&archive));
    // A null archive is refused with false, not dereferenced.
    EXPECT_FALSE(zip_reader_open(nullptr, path("missing.3mf")));
    EXPECT_FALSE(zip_writer_close(nullptr));
}

TEST_F(ZipArchiveTest, NotAnArchive) {
    write_text_file(path("plain.txt"), "this is not a zip archive");
    ZipArchive archive;
    EXPECT_FALSE(zip_reader_open(&archive, path("plain.txt")));
    EXPECT_EQ(archive.last_error, ZipError::not_an_archive);
    // A failed open must leave the archive as if it had never been opened, with no file held.
    EXPECT_EQ(archive.file, nullptr);
    EXPECT_EQ(archive.mode, ZipArchive::Mode::closed);
}

TEST_F(ZipArchiveTest, EntriesStreamInAndOut) {
    const std::string name = path("proj\xC3\xA9t.3mf");
    const std::string model = "<model unit=\"millimeter\"/>";
    ZipArchive out;
    ASSERT_TRUE(zip_writer_open(&out, name));
    // A second open on a busy archive is refused and leaves it usable.
    EXPECT_FALSE(zip_writer_open(&out, name));
    EXPECT_EQ(out.last_error, ZipError::invalid_parameter);
    ASSERT_EQ(zipOpenNewFileInZip64(out.writer, "3D/3dmodel.model", nullptr, nullptr, 0, nullptr, 0,
                                    nullptr, Z_DEFLATED, Z_DEFAULT_COMPRESSION, 1),
              ZIP_OK);
    // Goes on with the same writer after the refused open, which shows that the refusal did not
    // disturb it.
    ASSERT_EQ(zipWriteInFileInZip(out.writer, model.data(), unsigned(model.size())), ZIP_OK);
    ASSERT_EQ(zipCloseFileInZip(out.writer), ZIP_OK);
    EXPECT_FALSE(zip_reader_close(&out)); // wrong mode
    EXPECT_TRUE(zip_writer_close(&out));
    EXPECT_EQ(out.file, nullptr);

    ZipArchive in;
    ASSERT_TRUE(zip_reader_open(&in, name));
    EXPECT_FALSE(zip_writer_open(&in, name)); // must not truncate the file being read
    const auto index = zip_locate_entry(&in, "3D/3dmodel.model");
    ASSERT_TRUE(index.has_value());
    EXPECT_EQ(zip_extract_to_memory(&in, *index), model);
    // minizip's own reader takes the file as well.
    unzFile other = unzOpen64(name.c_str());
    ASSERT_NE(other, nullptr);
    ASSERT_EQ(unzLocateFile(other, "3D/3dmodel.model", 0), UNZ_OK);
    ASSERT_EQ(unzOpenCurrentFile(other), UNZ_OK);
    // Ten spare bytes let an entry that is too long show up as a larger count instead of being cut
    // to the expected size.
    std::string back(model.size() + 10, '\0');
    const int n = unzReadCurrentFile(other, back.data(), unsigned(back.size()));
    ASSERT_EQ(n, int(model.size()));
    back.resize(size_t(n));
    EXPECT_EQ(back, model);
    EXPECT_EQ(unzCloseCurrentFile(other), UNZ_OK);
    EXPECT_EQ(unzClose(other), UNZ_OK);
    EXPECT_TRUE(zip_reader_close(&in));
    // The first close ended the reading mode, so a second one has nothing to close.
    EXPECT_FALSE(zip_reader_close(&in));
}

} // namespace
} // namespace Plyvex
