/*
 * Checks zip entries with archives held in memory: writing, looking up, raw copying, extracting,
 * and refusing damaged or misleading data. The helpers build a valid archive, patch its header
 * fields or assemble a zip64 archive byte by byte, and the tests feed the result to the reader.
 * Damage has to surface as a FileIOError from extraction or as a failed open, not as wrong data.
 * The last test checks the mapping from entry names to paths under a root folder.
 */
#include "engine/utils/Exception.hpp"
#include "engine/utils/ZipArchive.hpp"
#include "testing/ScratchDir.hpp"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace Plyvex {
namespace {

// An archive in memory holding the named entries.
std::string
zip_entry_test_archive(const std::vector<std::pair<std::string, std::string>>& entries) {
    ZipArchive out;
    EXPECT_TRUE(zip_writer_open_memory(&out, 1024));
    for (const auto& [name, data] : entries)
        EXPECT_TRUE(zip_writer_add_entry(&out, name, data, 6));
    // The close has to come before the bytes are taken, because a zip archive ends with its
    // central directory.
    EXPECT_TRUE(zip_writer_close(&out));
    return std::move(out.memory->bytes);
}

// Text that does not compress to nothing, so damage shows in the inflated bytes.
std::string zip_entry_test_text(size_t size) {
    std::string text;
    // A fixed seed gives the same text on each run, and so the same archive bytes and damage
    // positions.
    uint32_t state = 12345;
    while (text.size() < size) {
        // Unsigned arithmetic wraps at 32 bits by definition, which this generator relies on.
        state = state * 1103515245u + 12345u;
        text += std::to_string(state >> 8) + (state & 1 ? " " : "\n");
    }
    // The last number may overshoot the requested size, so the text is cut to length.
    text.resize(size);
    return text;
}

// Overwrites the 32-bit little-endian field at `offset` of every record that
// starts with the signature.
void zip_entry_test_patch(std::string& bytes, const char* signature, size_t offset,
                          uint32_t value) {
    // The search resumes behind the four signature bytes. The value goes in low byte first: 1000
    // is 0x3E8 and becomes E8 03 00 00. The caller must pick an offset that lies inside the
    // record.
    for (size_t at = bytes.find(signature); at != std::string::npos;
         at = bytes.find(signature, at + 4))
        for (int k = 0; k < 4; ++k)
            bytes[at + offset + size_t(k)] = char((value >> (8 * k)) & 0xFF);
}

TEST(ZipEntries, StagedEntriesComeBackByNameWhateverTheCase) {
    ZipArchive out;
    ASSERT_TRUE(zip_writer_open_memory(&out, 1 << 20));
    // The declared size is 16 GiB, too large for a 32-bit field, so the entry gets zip64 sizes
    // although only 15 bytes follow. The cast comes before the shift because an int would
    // overflow.
    ASSERT_TRUE(zip_writer_entry_open(&out, "3D/3dmodel.model", uint64_t(16) << 30, 6));
    EXPECT_FALSE(zip_writer_entry_open(&out, "second", 10, 6)); // one staged entry at a time
    ASSERT_TRUE(zip_writer_entry_append(&out, "<model>", 7));
    ASSERT_TRUE(zip_writer_entry_append(&out, "</model>", 8));
    ASSERT_TRUE(zip_writer_entry_finish(&out));
    ASSERT_TRUE(zip_writer_add_entry(&out, "Metadata/empty.txt", ""));
    ASSERT_TRUE(zip_writer_close(&out));

    ZipArchive in;
    ASSERT_TRUE(zip_reader_open_memory(&in, out.memory->bytes));
    ASSERT_EQ(zip_entry_count(&in), 2u);
    const auto index = zip_locate_entry(&in, "3d/3DMODEL.model");
    ASSERT_TRUE(index.has_value());
    EXPECT_EQ(zip_extract_to_memory(&in, *index), "<model></model>");
    ZipEntryInfo info;
    ASSERT_TRUE(zip_entry_info(&in, *index, &info));
    EXPECT_EQ(info.name, "3D/3dmodel.model");
    EXPECT_EQ(info.uncompressed_size, 15u);
    // Bit 11 is the zip flag for names stored as UTF-8.
    EXPECT_NE(info.flags & (1u << 11), 0u);
    // A name that is one character short must not match as a prefix.
    EXPECT_FALSE(zip_locate_entry(&in, "3D/3dmodel.mode").has_value());
    // The zip64 entry carries its zip64 block (id 1, both sizes) in the central
    // directory as in its local header; the small entry carries none.
    const std::string extra = zip_entry_central_extra(&in, *index);
    // Two bytes of id, two of length, then two 8-byte sizes make 20. The length field holds 16,
    // the bytes after the first four.
    ASSERT_EQ(extra.size(), 20u);
    EXPECT_EQ(extra.substr(0, 4), std::string("\x01\x00\x10\x00", 4));
    EXPECT_EQ(uint8_t(extra[4]), 15u); // uncompressed size, low byte
    EXPECT_EQ(zip_entry_central_extra(&in, 1), "");
    // Index 7 is past the two entries and gives an empty text.
    EXPECT_EQ(zip_entry_central_extra(&in, 7), "");
    // An empty entry reaches the sink once, marked last.
    int calls = 0;
    // Without this call a sink that finishes its output on the last piece would never finish an
    // empty entry.
    EXPECT_TRUE(zip_extract_streamed(
        &in, 1,
        [&calls](uint64_t, const char*, size_t size, bool last) {
            ++calls;
            EXPECT_EQ(size, 0u);
            EXPECT_TRUE(last);
            return true;
        },
        10));
    EXPECT_EQ(calls, 1);
    EXPECT_TRUE(zip_reader_close(&in));
}

TEST(ZipEntries, RawCopyKeepsTheCompressedBytes) {
    const std::string text = zip_entry_test_text(300000);
    ZipArchive source;
    ASSERT_TRUE(
        zip_reader_open_memory(&source, zip_entry_test_archive({{"3D/Objects/a_1.model", text}})));
    ZipArchive target;
    ASSERT_TRUE(zip_writer_open_memory(&target, 1024));
    // The target is written without compressing the text again, so size and checksum have to match
    // the source entry below.
    ASSERT_TRUE(zip_writer_copy_entry(&target, &source, 0));
    ASSERT_TRUE(zip_writer_close(&target));
    ZipArchive back;
    ASSERT_TRUE(zip_reader_open_memory(&back, target.memory->bytes));
    ZipEntryInfo copied, original;
    ASSERT_TRUE(zip_entry_info(&back, 0, &copied));
    ASSERT_TRUE(zip_entry_info(&source, 0, &original));
    EXPECT_EQ(copied.name, original.name);
    EXPECT_EQ(copied.compressed_size, original.compressed_size);
    EXPECT_EQ(copied.crc, original.crc);
    EXPECT_EQ(zip_extract_to_memory(&back, 0), text);
    EXPECT_TRUE(zip_reader_close(&back));
    EXPECT_TRUE(zip_reader_close(&source));
}

TEST(ZipEntries, HostileEntriesFailWithTheirName) {
    const std::string text = zip_entry_test_text(200000);
    const std::string good = zip_entry_test_archive({{"big.model", text}});
    {
        // More than the caller allows: refused before inflating anything.
        ZipArchive in;
        ASSERT_TRUE(zip_reader_open_memory(&in, good));
        try {
            // The limit of 1000 is below the declared 200000 bytes, so the declared size alone is
            // enough to refuse.
            zip_extract_to_memory(&in, 0, 1000);
            FAIL() << "the limit was not applied";
        } catch (const FileIOError& error) {
            // The message must name the entry and its size, so that a user can tell which part of
            // the file is at fault.
            EXPECT_NE(std::string(error.what()).find("\"big.model\" declares 200000 bytes"),
                      std::string::npos)
                << error.what();
        }
        EXPECT_TRUE(zip_reader_close(&in));
    }
    {
        // A bomb declaring fewer bytes than it holds stops at the declared size and fails its CRC.
        std::string bomb = good;
        // The uncompressed size sits at offset 24 in a central record and at 22 in a local header.
        // Both are patched so that the two headers still agree and the mismatch shows only in the
        // data.
        zip_entry_test_patch(bomb, "PK\x01\x02", 24, 1000);
        zip_entry_test_patch(bomb, "PK\x03\x04", 22, 1000);
        ZipArchive in;
        ASSERT_TRUE(zip_reader_open_memory(&in, bomb));
        EXPECT_THROW(zip_extract_to_memory(&in, 0), FileIOError);
        EXPECT_TRUE(zip_reader_close(&in));
    }
    {
        // A flipped byte inside the compressed data.
        std::string damaged = good;
        // The single entry fills nearly the whole archive, so the middle byte lies in its
        // compressed data. XOR with a nonzero value is sure to change it.
        damaged[damaged.size() / 2] = char(damaged[damaged.size() / 2] ^ 0x55);
        ZipArchive in;
        ASSERT_TRUE(zip_reader_open_memory(&in, damaged));
        EXPECT_THROW(zip_extract_to_memory(&in, 0), FileIOError);
        EXPECT_TRUE(zip_reader_close(&in));
    }
    // Truncated anywhere: the archive does not open, or the entry fails.
    for (size_t size = 0; size < good.size(); size += 1024) {
        ZipArchive in;
        if (!zip_reader_open_memory(&in, good.substr(0, size)))
            continue;
        // An archive that opens without entries has nothing to extract, so only those that list
        // one are tried.
        if (zip_entry_count(&in) > 0) {
            EXPECT_THROW(zip_extract_to_memory(&in, 0), FileIOError) << "cut at " << size;
        }
        zip_reader_close(&in);
    }
}

// A stored entry as lib3mf writes every entry: each size and the offset in
// the 32-bit fields all bits set, the real values only in zip64 blocks, and
// zip64 end records. `central_zip64` is the size of the central block
// (24 holds both sizes and the offset).
std::string zip_entry_test_zip64(const std::string& data, uint16_t central_zip64) {
    std::string out;
    // Appends the lowest count bytes of the value, low byte first, as zip fields are stored.
    const auto put = [&out](uint64_t value, int count) {
        for (int k = 0; k < count; ++k)
            out += char((value >> (8 * k)) & 0xFF);
    };
    const std::string name = "3D/3dmodel.model";
    const uint32_t crc =
        uint32_t(crc32(0, reinterpret_cast<const Bytef*>(data.data()), uInt(data.size())));
    out += "PK\x03\x04";
    // Method 0 means stored, so both sizes equal the data size. The last field, 20, is the length
    // of the extra block: 4 bytes of header and 16 of sizes.
    put(45, 2), put(0, 2), put(0, 2), put(0, 4), put(crc, 4), put(0xFFFFFFFF, 4),
        put(0xFFFFFFFF, 4), put(name.size(), 2), put(20, 2);
    out += name;
    put(1, 2), put(16, 2), put(data.size(), 8), put(data.size(), 8);
    out += data;
    const uint64_t central = out.size();
    out += "PK\x01\x02";
    // Here the local header offset is all bits set too, which is why the central block needs a
    // third value.
    put(45, 2), put(45, 2), put(0, 2), put(0, 2), put(0, 4), put(crc, 4), put(0xFFFFFFFF, 4),
        put(0xFFFFFFFF, 4), put(name.size(), 2), put(4u + central_zip64, 2), put(0, 2), put(0, 2),
        put(0, 2), put(0, 4), put(0xFFFFFFFF, 4);
    out += name;
    put(1, 2), put(central_zip64, 2);
    // Zip64 values have a fixed order: uncompressed size, compressed size, offset. The offset is 0
    // because the entry starts the archive. A block size of 16 writes two values and leaves the
    // offset out, 24 writes all three.
    const uint64_t fields[] = {data.size(), data.size(), 0};
    for (size_t k = 0; k < central_zip64 / 8u; ++k)
        put(fields[k], 8);
    const uint64_t record = out.size();
    out += "PK\x06\x06";
    // The record gives its own size without the first 12 bytes: 2 + 2 + 4 + 4 + 4 * 8 = 44.
    put(44, 8), put(45, 2), put(45, 2), put(0, 4), put(0, 4), put(1, 8), put(1, 8),
        put(record - central, 8), put(central, 8);
    out += "PK\x06\x07";
    // The locator holds the position of the zip64 record, through which a reader gets to it from
    // the end of the file.
    put(0, 4), put(record, 8), put(1, 4);
    out += "PK\x05\x06";
    // Counts, size and offset with all bits set send the reader to the zip64 record for the real
    // values.
    put(0, 2), put(0, 2), put(0xFFFF, 2), put(0xFFFF, 2), put(0xFFFFFFFF, 4), put(0xFFFFFFFF, 4),
        put(0, 2);
    return out;
}

TEST(ZipEntries, Zip64FieldsGiveTheRealSizesAndOffsets) {
    const std::string data = "<model unit=\"millimeter\"/>";
    ZipArchive in;
    ASSERT_TRUE(zip_reader_open_memory(&in, zip_entry_test_zip64(data, 24)));
    ZipEntryInfo info;
    ASSERT_TRUE(zip_entry_info(&in, 0, &info));
    EXPECT_EQ(info.uncompressed_size, data.size());
    EXPECT_EQ(info.compressed_size, data.size());
    EXPECT_EQ(zip_extract_to_memory(&in, 0), data);
    EXPECT_TRUE(zip_reader_close(&in));
    // A zip64 block without the offset it must carry: no archive.
    ZipArchive cut;
    EXPECT_FALSE(zip_reader_open_memory(&cut, zip_entry_test_zip64(data, 16)));
    EXPECT_EQ(cut.last_error, ZipError::not_an_archive);
}

TEST(ZipEntries, FailedFileExtractionLeavesNoFile) {
    testing_support::ScratchDir scratch;
    std::string damaged = zip_entry_test_archive({{"a.txt", zip_entry_test_text(100000)}});
    damaged[damaged.size() / 2] = char(damaged[damaged.size() / 2] ^ 0x55);
    ZipArchive in;
    ASSERT_TRUE(zip_reader_open_memory(&in, damaged));
    const auto target = safe_target(scratch.dir(), "a.txt");
    // The limit of 1048576 is well above the 100000 bytes of text, so the failure comes from the
    // damage and not from the limit.
    EXPECT_THROW(zip_extract_to_file(&in, 0, target, 1 << 20), FileIOError);
    EXPECT_FALSE(std::filesystem::exists(target));
    EXPECT_TRUE(zip_reader_close(&in));
}

TEST(ZipEntries, SafeTargetKeepsEveryNameInsideTheRoot) {
    const std::filesystem::path root = "/base";
    struct Case {
        const char* name;
        const char* expected; // nullptr: refused
    };
    // Names are refused, not tidied up: "./Metadata/plate_1.gcode" would stay inside the root but
    // is still rejected. Backslashes and drive letters are refused on this platform too.
    const Case cases[] = {
        {"Auxiliaries/a.png", "/base/Auxiliaries/a.png"},
        {"Metadata/plate_1.gcode", "/base/Metadata/plate_1.gcode"},
        {"./Metadata/plate_1.gcode", nullptr},
        {"Metadata//plate_1.gcode", nullptr},
        {"Metadata/", nullptr},
        {"../etc/passwd", nullptr},
        {"Auxiliaries/../../x", nullptr},
        {"a/..", nullptr},
        {"/etc/passwd", nullptr},
        {"C:/Windows/x", nullptr},
        {"a\\..\\b", nullptr},
        {"", nullptr},
        {"./", nullptr},
    };
    for (const Case& c : cases) {
        if (c.expected) {
            EXPECT_EQ(safe_target(root, c.name), std::filesystem::path(c.expected)) << c.name;
        } else {
            EXPECT_THROW(safe_target(root, c.name), FileIOError) << c.name;
        }
    }
    // The explicit length keeps the zero byte, which would otherwise end the name at "a".
    EXPECT_THROW(safe_target(root, std::string("a\0b", 3)), FileIOError);
}

} // namespace
} // namespace Plyvex
