/*
 * Pins down how ids and timestamps are handed out and how settings blocks use them. Ids come from
 * one growing counter that threads share, and a copy keeps its id until a new one is requested.
 * Timestamps start at 1 and grow with each touch, and assigning settings relies on them to decide
 * whether anything needs copying.
 */
#include "engine/model/ModelConfig.hpp"
#include "engine/model/ObjectWithTimestamp.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <thread>
#include <vector>

namespace Plyvex {
namespace {

class Record : public ObjectWithTimestamp {};

TEST(ObjectIdentityTest, IdsAndTimestampsGrowOnTheirOwnCounters) {
    const Record first;
    const Record second;
    EXPECT_GT(first.id(), 0u);
    // Exactly one apart holds only while no other thread draws ids between the two lines.
    EXPECT_EQ(second.id(), first.id() + 1);

    Record renewed = first; // a copy keeps the id
    EXPECT_EQ(renewed.id(), first.id());
    renewed.assign_new_ids();
    EXPECT_GT(renewed.id(), second.id());

    // Settings blocks count timestamps apart from other records.
    Record annotation;
    EXPECT_EQ(annotation.timestamp(), 1u);
    ModelConfig settings;
    settings.touch();
    settings.touch();
    annotation.touch();
    const uint64_t after = annotation.timestamp();
    annotation.touch();
    EXPECT_EQ(annotation.timestamp(), after + 1);

    ModelConfigObject block;
    EXPECT_EQ(block.timestamp(), 1u);
    // Asked through the base class, the block must still give its own timestamp.
    EXPECT_EQ(static_cast<const ObjectBase&>(block).timestamp(), 1u);
}

TEST(ObjectIdentityTest, IdsStayUniqueAcrossThreads) {
    constexpr int kThreads = 4;
    constexpr int kPerThread = 2000;
    // Sized before the threads start, so each thread appends to its own list and the outer vector
    // never moves.
    std::vector<std::vector<uint64_t>> ids(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&ids, t] {
            for (int i = 0; i < kPerThread; ++i)
                ids[t].push_back(next_object_id());
        });
    for (auto& thread : threads)
        thread.join();
    std::vector<uint64_t> all;
    for (const auto& list : ids)
        all.insert(all.end(), list.begin(), list.end());
    std::sort(all.begin(), all.end());
    EXPECT_EQ(std::adjacent_find(all.begin(), all.end()), all.end());
    // 4 x 2000 = 8000 ids span 7999 when there is no gap, so no id was drawn and lost.
    EXPECT_EQ(all.back() - all.front(), static_cast<uint64_t>(kThreads * kPerThread - 1));
}

TEST(ModelConfigTest, AssignCopiesOnlyWhenTimestampsDiffer) {
    ModelConfig source;
    EXPECT_TRUE(settings_set_option_text(&source, "wall_loops", "4"));
    EXPECT_GT(source.timestamp(), 1u);

    ModelConfig target;
    target.assign(source);
    EXPECT_EQ(target.timestamp(), source.timestamp());
    EXPECT_EQ(target.config.serialize_option("wall_loops"), "4");

    // Equal timestamps mean equal settings: nothing is copied.
    target.config.set_from_text("wall_loops", "5");
    target.assign(source);
    EXPECT_EQ(target.config.serialize_option("wall_loops"), "5");
}

TEST(ModelConfigTest, SettingTextAlwaysTakesAFreshTimestamp) {
    ModelConfig holder;
    settings_set_option_text(&holder, "brim_type", "no_brim");
    const uint64_t stamp = holder.timestamp();
    // The rejected text leaves the value alone but still renews the timestamp.
    EXPECT_FALSE(settings_set_option_text(&holder, "brim_type", "wide"));
    EXPECT_GT(holder.timestamp(), stamp);
    EXPECT_EQ(holder.config.serialize_option("brim_type"), "no_brim");
    EXPECT_FALSE(settings_set_option_text(nullptr, "brim_type", "no_brim"));
}

} // namespace
} // namespace Plyvex
