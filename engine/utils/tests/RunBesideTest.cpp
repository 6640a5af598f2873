#include "engine/utils/RunBeside.hpp"

#include <gtest/gtest.h>

#include <tbb/parallel_for.h>
#include <tbb/task_arena.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <stdexcept>
#include <thread>

namespace Plyvex {
namespace {

// A flag one side raises and the other waits for, for a bounded time.
class Signal {
public:
    void raise() {
        std::scoped_lock lock(mutex_);
        raised_ = true;
        changed_.notify_all();
    }
    bool wait() {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, std::chrono::seconds(20), [this] { return raised_; });
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    bool raised_ = false;
};

// Main waits for the side: on one thread after the other it would wait in vain.
TEST(RunBesideTest, SideRunsOnAnotherThreadWhileMainRuns) {
    tbb::task_arena arena(2);
    Signal from_side;
    bool main_heard_side = false;
    std::thread::id side_thread;
    std::thread::id main_thread;
    arena.execute([&] {
        run_beside(
            [&] {
                side_thread = std::this_thread::get_id();
                from_side.raise();
            },
            [&] {
                main_thread = std::this_thread::get_id();
                main_heard_side = from_side.wait();
            });
    });
    EXPECT_TRUE(main_heard_side);
    EXPECT_NE(side_thread, main_thread);
}

TEST(RunBesideTest, OneThreadRunsSideThenMain) {
    tbb::task_arena arena(1);
    std::string order;
    bool same_thread = true;
    arena.execute([&] {
        const std::thread::id here = std::this_thread::get_id();
        run_beside(
            [&] {
                order += "side ";
                same_thread &= std::this_thread::get_id() == here;
            },
            [&] {
                order += "main";
                same_thread &= std::this_thread::get_id() == here;
            });
    });
    EXPECT_EQ(order, "side main");
    EXPECT_TRUE(same_thread);
}

// Each failure is thrown on with its own type once both pieces stopped; a failing side
// neither cuts the parallel loop of main short nor hides the failure of main.
TEST(RunBesideTest, FailuresWaitForBothAndKeepTheirType) {
    tbb::task_arena arena(4);
    arena.execute([&] {
        std::atomic<int> loop_items{0};
        std::atomic<bool> side_done{false};
        EXPECT_THROW(run_beside([] { throw std::range_error("side"); },
                                [&] {
                                    tbb::parallel_for(0, 2000, [&](int) {
                                        std::this_thread::yield();
                                        ++loop_items;
                                    });
                                }),
                     std::range_error);
        EXPECT_EQ(loop_items.load(), 2000);

        EXPECT_THROW(run_beside(
                         [&] {
                             std::this_thread::sleep_for(std::chrono::milliseconds(20));
                             side_done = true;
                         },
                         [] { throw std::invalid_argument("main"); }),
                     std::invalid_argument);
        EXPECT_TRUE(side_done.load());

        EXPECT_THROW(run_beside([] { throw std::range_error("side"); },
                                [] { throw std::invalid_argument("main"); }),
                     std::invalid_argument);
    });
}

} // namespace
} // namespace Plyvex
