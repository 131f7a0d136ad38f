// SPDX-License-Identifier: MIT
// The one parallel loop behind the chunked text, the picture's reading, the
// tile copy, the LZ77 search and the quantiser: every item once, the
// in-order step in order, failures passed on, on as many threads as asked for.
#include "core/support/parallel_for.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <set>
#include <stdexcept>
#include <thread>
#include <vector>

#include "processor_confinement.h"

namespace kestrin {
namespace {

struct LoopCase {
    unsigned threads;
    std::size_t count;
    const char* why;
};

constexpr LoopCase kLoopCases[] = {
    {1, 0, "nothing to do"},
    {1, 1000, "the calling thread alone"},
    {2, 1, "fewer items than threads"},
    {2, 1000, "two threads"},
    {3, 7, "an item count no multiple of the threads"},
    {16, 5000, "more threads than the limit of the processors"},
};

void PrintTo(const LoopCase& c, std::ostream* os) {
    *os << c.threads << " threads, " << c.count << " items (" << c.why << ")";
}

class LoopTest : public testing::TestWithParam<LoopCase> {};

TEST_P(LoopTest, CallsTheBodyOnceForEveryItem) {
    const LoopCase c = GetParam();
    std::vector<int> calls(c.count, 0);
    std::mutex mutex;
    unsigned highestThread = 0;
    ParallelFor(c.count, c.threads, [&](std::size_t item, unsigned thread) {
        const std::lock_guard lock(mutex);
        ++calls[item];
        highestThread = std::max(highestThread, thread);
    });
    EXPECT_EQ(calls, std::vector<int>(c.count, 1));
    EXPECT_LT(highestThread, c.threads);
}

TEST_P(LoopTest, TakesTheInOrderStepsInRunsInOrderEachAfterItsBodyWithinTheLead) {
    const LoopCase c = GetParam();
    const std::size_t lead = InOrderLead(c.threads);
    std::vector<std::atomic<bool>> bodyDone(c.count);
    std::atomic<std::size_t> stepsTaken{0};
    std::atomic<bool> withinLead{true};
    std::vector<std::size_t> order;
    bool runsFollowOn = true;
    bool afterBody = true;
    ParallelForInOrder(
        c.count, c.threads,
        [&](std::size_t item, unsigned /*thread*/) {
            if (item >= stepsTaken.load() + lead) withinLead = false;
            // Some items take longer, so that later ones are done first.
            if (item % 7 == 0) std::this_thread::sleep_for(std::chrono::microseconds(200));
            bodyDone[item] = true;
        },
        [&](std::size_t first, std::size_t last, unsigned /*thread*/) {
            // One run at a time: no lock needed.
            runsFollowOn = runsFollowOn && first == order.size() && first < last;
            for (std::size_t item = first; item < last; ++item) {
                order.push_back(item);
                afterBody = afterBody && bodyDone[item];
            }
            stepsTaken += last - first;
        });
    std::vector<std::size_t> expected(c.count);
    for (std::size_t item = 0; item < c.count; ++item) expected[item] = item;
    EXPECT_EQ(order, expected);
    EXPECT_TRUE(runsFollowOn);
    EXPECT_TRUE(afterBody);
    EXPECT_TRUE(withinLead);
}

INSTANTIATE_TEST_SUITE_P(Cases, LoopTest, testing::ValuesIn(kLoopCases));

// Each of the first `threads` items waits until that many threads hold one:
// the loop runs on exactly as many threads as asked for, the caller's
// included, or this would wait out its time limit.
TEST(ParallelFor, RunsOnAsManyThreadsAsAsked) {
    for (const unsigned threads : {1u, 2u, 5u}) {
        std::mutex mutex;
        std::condition_variable arrived;
        std::set<std::thread::id> seen;
        bool allArrived = true;
        ParallelFor(100, threads, [&](std::size_t item, unsigned /*thread*/) {
            std::unique_lock lock(mutex);
            seen.insert(std::this_thread::get_id());
            arrived.notify_all();
            if (item < threads) {
                allArrived = arrived.wait_for(lock, std::chrono::seconds(20), [&] {
                    return seen.size() >= threads;
                }) && allArrived;
            }
        });
        EXPECT_TRUE(allArrived) << threads;
        EXPECT_EQ(seen.size(), threads);
        EXPECT_EQ(seen.count(std::this_thread::get_id()), 1u) << threads;
    }
}

TEST(ParallelFor, PassesOnTheFirstFailureAndStopsTakingItems) {
    for (const unsigned threads : {1u, 2u, 8u}) {
        std::mutex mutex;
        std::size_t calls = 0;
        const auto body = [&](std::size_t item, unsigned /*thread*/) {
            {
                const std::lock_guard lock(mutex);
                ++calls;
            }
            if (item == 300) throw std::runtime_error("item 300");
        };
        try {
            ParallelFor(100000, threads, body);
            ADD_FAILURE() << "no failure passed on, " << threads << " threads";
        } catch (const std::runtime_error& failure) {
            EXPECT_STREQ(failure.what(), "item 300");
        }
        // Alone, the calling thread stops right there; others stop soon after,
        // far from the end.
        if (threads == 1) {
            EXPECT_EQ(calls, 301u);
        }
        EXPECT_LT(calls, 50000u) << threads;
    }
}

TEST(ParallelForInOrder, NoStepInOrderAfterAFailure) {
    // A failure in the body, and one in the in-order step itself.
    for (const bool inStep : {false, true}) {
        for (const unsigned threads : {1u, 3u, 8u}) {
            std::vector<std::size_t> steps;
            const auto fail = [](std::size_t item) {
                if (item == 40) throw std::runtime_error("item 40");
            };
            EXPECT_THROW(ParallelForInOrder(
                             1000, threads,
                             [&](std::size_t item, unsigned /*thread*/) {
                                 if (!inStep) fail(item);
                             },
                             [&](std::size_t first, std::size_t last, unsigned /*thread*/) {
                                 for (std::size_t item = first; item < last; ++item) {
                                     if (inStep) fail(item);
                                     steps.push_back(item);
                                 }
                             }),
                         std::runtime_error);
            for (const std::size_t step : steps) {
                EXPECT_LT(step, 40u) << inStep << " " << threads;
            }
            // Alone, the calling thread takes every step up to the failure.
            if (threads == 1) {
                EXPECT_EQ(steps.size(), 40u) << inStep;
            }
        }
    }
}

TEST(LoopThreads, FollowsTheProcessorsUpToTheLimit) {
    for (const int processors : {1, 2, 3}) {
        const test::ProcessorConfinement confinement(processors);
        if (!confinement.Confined()) GTEST_SKIP() << "fewer processors than " << processors;
        EXPECT_EQ(LoopThreads(1000), static_cast<unsigned>(processors));
        EXPECT_EQ(LoopThreads(1), 1u);
        EXPECT_EQ(LoopThreads(0), 1u);
    }
    EXPECT_LE(LoopThreads(1000), kMaxLoopThreads);
}

}  // namespace
}  // namespace kestrin
