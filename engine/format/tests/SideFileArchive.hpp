#pragma once

// An in-memory project archive of side entries, open for reading, for the
// tests of the project reader's per-entry methods; entries may carry an
// Info-ZIP Unicode Path name that differs from their stored name.

#include "engine/format/ProjectImporter.hpp"
#include "engine/utils/ZipArchive.hpp"

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

namespace Plyvex::project_test {

struct SideEntry {
    std::string name;
    std::string bytes;
    // When set: written without the UTF-8 flag and with this Unicode Path.
    std::string unicode_path = {};
};

class SideFileArchive {
public:
    SideFileArchive(std::initializer_list<SideEntry> entries)
        : SideFileArchive(std::vector<SideEntry>(entries)) {}
    explicit SideFileArchive(const std::vector<SideEntry>& entries) {
        ZipArchive out;
        EXPECT_TRUE(zip_writer_open_memory(&out, 4096));
        for (const SideEntry& entry : entries) {
            std::string extra;
            uint16_t flags = 1u << 11;
            if (!entry.unicode_path.empty()) {
                flags = 0;
                const size_t size = 5 + entry.unicode_path.size();
                extra = {char(0x75), char(0x70), char(size & 0xff), char(size >> 8), char(1), 0, 0,
                         0,          0};
                extra += entry.unicode_path;
            }
            zip_fileinfo info{};
            EXPECT_EQ(zipOpenNewFileInZip4_64(out.writer, entry.name.c_str(), &info, nullptr, 0,
                                              extra.empty() ? nullptr : extra.data(),
                                              uInt(extra.size()), nullptr, Z_DEFLATED, 6, 0,
                                              -MAX_WBITS, DEF_MEM_LEVEL, Z_DEFAULT_STRATEGY,
                                              nullptr, 0, 0, flags, 0),
                      ZIP_OK);
            EXPECT_EQ(
                zipWriteInFileInZip(out.writer, entry.bytes.data(), unsigned(entry.bytes.size())),
                ZIP_OK);
            EXPECT_EQ(zipCloseFileInZip(out.writer), ZIP_OK);
        }
        EXPECT_TRUE(zip_writer_close(&out));
        EXPECT_TRUE(zip_reader_open_memory(&m_archive, std::move(out.memory->bytes)));
    }
    ~SideFileArchive() { zip_reader_close(&m_archive); }
    SideFileArchive(const SideFileArchive&) = delete;
    SideFileArchive& operator=(const SideFileArchive&) = delete;

    ZipArchive& archive() { return m_archive; }
    ZipEntryInfo entry(uint32_t index) {
        ZipEntryInfo info;
        EXPECT_TRUE(zip_entry_info(&m_archive, index, &info));
        return info;
    }

private:
    ZipArchive m_archive;
};

// The reader's errors joined by line feeds.
inline std::string joined_errors(_ZNS_3MF_Importer& importer) {
    std::string text;
    for (const std::string& error : importer.errors())
        text += error + "\n";
    return text;
}

} // namespace Plyvex::project_test
