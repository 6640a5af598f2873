/*
 * Exercises the key and value store that scenes, groups and objects use for their settings. A
 * lookup starts in a store's own entries and climbs a chain of parents linked by address, so the
 * tests watch two things: which layer answers, and that no operation closes the chain into a loop.
 * Copying and moving carry entries and parent link together, and the binary form holds a store's
 * entries without its parent's.
 */
#include <stratum/Settings.h>

#include <scrivo/KVLog.h>

#include "testing/ScratchDir.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <stdexcept>

namespace {

using stratum::Settings;

TEST(ApiSettings, LookupFollowsTheNearestLayerOfTheChain) {
    Settings grandparent, parent, child;
    grandparent.add("layer_height", "0.3");
    grandparent.add("wall_loops", "2");
    parent.add("wall_loops", "3");
    ASSERT_TRUE(parent.setParent(&grandparent));
    ASSERT_TRUE(child.setParent(&parent));

    EXPECT_EQ(child.getString("layer_height"), "0.3");
    EXPECT_EQ(child.getString("wall_loops"), "3");
    EXPECT_TRUE(child.has("layer_height"));
    EXPECT_FALSE(child.has("sparse_infill_density"));
    // Reading through the chain must not copy inherited values into the child.
    EXPECT_TRUE(child.entries().empty());
}

TEST(ApiSettings, MissingKeyThrowsNamingTheKeyAndLogs) {
    scrivo::ScopedCapture log;
    Settings parent, child;
    child.setParent(&parent);
    try {
        child.getString("no_such_key");
        FAIL() << "no exception";
    } catch (const std::out_of_range& e) {
        EXPECT_NE(std::string(e.what()).find("no_such_key"), std::string::npos);
    }
    EXPECT_TRUE(log.contains("no_such_key"));
}

TEST(ApiSettings, SetParentRefusesCycles) {
    scrivo::ScopedCapture log;
    Settings a, b, c;
    ASSERT_TRUE(b.setParent(&a));
    ASSERT_TRUE(c.setParent(&b));
    // The chain is c to b to a, so linking a to c would close the loop; a refused call leaves the
    // parent as it was.
    EXPECT_FALSE(a.setParent(&c));
    EXPECT_FALSE(a.setParent(&a));
    EXPECT_EQ(a.parent(), nullptr);
    EXPECT_FALSE(a.has("anything")); // would loop forever with a cycle
    // Detaching c leaves b to a, after which a to c merely lengthens the chain to b, a, c.
    EXPECT_TRUE(c.setParent(nullptr));
    EXPECT_TRUE(a.setParent(&c)); // no longer a cycle
}

TEST(ApiSettings, AssignmentRefusesCycles) {
    scrivo::ScopedCapture log;
    Settings grandparent, parent, child;
    ASSERT_TRUE(parent.setParent(&grandparent));
    ASSERT_TRUE(child.setParent(&parent));
    child.add("own", "1");
    // The child's link points at the target itself, so the entries are taken over but the link is
    // refused and the target keeps its old parent.
    parent = child; // would make the parent its own parent
    EXPECT_EQ(parent.parent(), &grandparent);
    EXPECT_EQ(parent.getString("own"), "1");
    EXPECT_FALSE(child.has("anything")); // would loop forever with a cycle
    // The same rule one level up, and for a move: the entries arrive, while the link is refused
    // because it would lead back here.
    grandparent = std::move(child);      // grandparent -> parent -> grandparent
    EXPECT_EQ(grandparent.parent(), nullptr);
    EXPECT_EQ(grandparent.getString("own"), "1");
    EXPECT_FALSE(parent.has("anything"));
    EXPECT_TRUE(log.contains("Settings::setParent refused"));
}

TEST(ApiSettings, CopyAndMoveKeepTheParentAndOwnTheEntries) {
    Settings parent;
    parent.add("from_parent", "p");
    Settings source;
    source.setParent(&parent);
    source.add("own", "1");

    Settings copy(source);
    copy.add("own", "2");
    EXPECT_EQ(source.getString("own"), "1");
    EXPECT_EQ(copy.getString("own"), "2");
    EXPECT_EQ(copy.getString("from_parent"), "p");

    Settings assigned;
    assigned.add("stale", "x");
    // Assignment replaces the target's entries instead of merging into them, so the stale key has
    // to go; load, by contrast, merges.
    assigned = source;
    EXPECT_EQ(assigned.parent(), &parent);
    EXPECT_FALSE(assigned.has("stale"));

    const Settings& same = assigned;
    // Self-assignment through a second name; the entries must survive it.
    assigned = same;
    EXPECT_EQ(assigned.getString("own"), "1");

    Settings moved(std::move(copy));
    EXPECT_EQ(moved.getString("own"), "2");
    // The class fixes what a moved-from store looks like: its entries are gone but its parent link
    // stays, so inherited keys can still be read.
    EXPECT_TRUE(copy.entries().empty());
    EXPECT_EQ(copy.parent(), &parent);
    EXPECT_FALSE(copy.has("own"));
    EXPECT_TRUE(copy.has("from_parent"));

    Settings move_target;
    move_target.add("stale", "x");
    move_target = std::move(moved);
    EXPECT_EQ(move_target.getString("own"), "2");
    EXPECT_FALSE(move_target.has("stale"));
    EXPECT_TRUE(moved.entries().empty());
}

TEST(ApiSettings, BlobRoundTripDropsEmptyEntriesOnTheReadWriteStream) {
    const testing_support::ScratchDir scratch;
    const auto path = scratch.dir() / "api_settings_blob.bin";
    {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        Settings().save(out);
    }
    {
        std::ifstream in(path, std::ios::binary);
        // An empty store is a bare 32-bit count of zero.
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), std::string(4, '\0'));
    }
    Settings source;
    source.add("layer_height", "0.2");
    source.add("empty_value", "");
    {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        source.save(out);
    }
    // The count takes 4 bytes, and each text is a 4-byte length followed by its characters: 23
    // bytes for layer_height with 0.2, 19 for empty_value with nothing, 46 in all. The empty entry
    // is therefore written, and whether it returns is up to the reader.
    EXPECT_EQ(std::filesystem::file_size(path), 4u + 4 + 12 + 4 + 3 + 4 + 11 + 4);

    Settings merged;
    merged.add("layer_height", "0.1");
    merged.add("kept", "1");
    // The stream type picks the behaviour: a read-write stream skips empty values, while the plain
    // input stream below keeps them. In both cases loading adds to what the store has and
    // overwrites equal keys.
    std::fstream in(path, std::ios::in | std::ios::out | std::ios::binary);
    EXPECT_TRUE(merged.load(in));
    EXPECT_EQ(merged.getString("layer_height"), "0.2");
    EXPECT_EQ(merged.getString("kept"), "1");
    EXPECT_FALSE(merged.has("empty_value"));

    Settings all;
    std::ifstream plain(path, std::ios::binary);
    EXPECT_TRUE(all.load(plain));
    EXPECT_TRUE(all.has("empty_value"));
    std::filesystem::remove(path);
}

TEST(ApiSettings, BlobWithCountsBeyondTheFileStopsWithoutAllocating) {
    const testing_support::ScratchDir scratch;
    const auto path = scratch.dir() / "api_settings_bad_blob.bin";
    // One good entry, then a count of 0x7fffffff entries / a key length far
    // beyond the end.
    const unsigned char good_then_huge_length[] = {2, 0, 0, 0, 1,   0,    0,    0,    'a',
                                                   1, 0, 0, 0, 'b', 0xff, 0xff, 0xff, 0x7f};
    const unsigned char huge_count[] = {0xff, 0xff, 0xff, 0x7f, 0, 0, 0, 0};
    // After the entry a = b comes a key length of -1, followed by bytes that would read as c = d.
    // A reader that skipped the bad length and carried on would pick up c.
    const unsigned char good_then_negative_length[] = {
        2,    0,    0,    0,    1, 0, 0, 0, 'a', 1, 0, 0, 0, 'b',
        0xff, 0xff, 0xff, 0xff, 1, 0, 0, 0, 'c', 1, 0, 0, 0, 'd'};
    // Taking the array by reference keeps its type, so sizeof counts all its bytes, zeros
    // included.
    auto text = [](const auto& bytes) {
        return std::string(reinterpret_cast<const char*>(bytes), sizeof bytes);
    };
    for (const std::string& bytes :
         {text(good_then_huge_length), text(huge_count), text(good_then_negative_length)}) {
        std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
        Settings settings;
        std::fstream in(path, std::ios::in | std::ios::out | std::ios::binary);
        EXPECT_FALSE(settings.load(in));
        // The entry read before the damage may stay, so a failed load can leave the store partly
        // filled.
        EXPECT_LE(settings.entries().size(), 1u);
        EXPECT_FALSE(settings.has("c"));
    }
    std::filesystem::remove(path);
}

} // namespace
