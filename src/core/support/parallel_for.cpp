// SPDX-License-Identifier: MIT
#include "core/support/parallel_for.h"

#include <algorithm>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <new>
#include <system_error>
#include <thread>
#include <vector>

#include "core/support/processors.h"

namespace kestrin {

namespace {

// The threads of one loop. Taking an item, finishing one and the in-order
// steps all go through one mutex; the items are large enough that it is
// seldom contended. A thread that may take nothing sleeps on a condition
// variable rather than spinning.
class Loop {
  public:
    Loop(std::size_t count, const LoopBody& body, const InOrderSteps* steps)
        : count_(count), body_(body), steps_(steps), done_(steps ? count : 0, false) {}

    void Run(unsigned threads) {
        threads = static_cast<unsigned>(std::clamp<std::size_t>(count_, 1, std::max(threads, 1u)));
        lead_ = InOrderLead(threads);
        std::vector<std::thread> helpers;
        try {
            helpers.reserve(threads - 1);
            for (unsigned thread = 1; thread < threads; ++thread) {
                helpers.emplace_back([this, thread] { Work(thread); });
            }
        } catch (const std::system_error&) {
            // Fewer threads than hoped: those running take the rest.
        } catch (const std::bad_alloc&) {
            // Likewise.
        }
        Work(0);
        for (std::thread& helper : helpers) helper.join();
        if (failure_) std::rethrow_exception(failure_);
    }

  private:
    void Work(unsigned thread) {
        try {
            std::unique_lock lock(mutex_);
            while (true) {
                // Past the lead, the thread that takes the steps due wakes this one.
                mayTake_.wait(lock, [&] {
                    return failure_ || next_ >= count_ || steps_ == nullptr ||
                           next_ < turn_ + lead_;
                });
                if (failure_ || next_ >= count_) return;
                const std::size_t item = next_++;
                // Those waiting for the lead have nothing left to take.
                if (next_ == count_) mayTake_.notify_all();
                lock.unlock();
                body_(item, thread);
                lock.lock();
                if (steps_ == nullptr) continue;
                done_[item] = true;
                // One thread at a time takes the steps due; one that finds
                // another doing so leaves this item's step to it.
                if (stepping_) continue;
                stepping_ = true;
                while (!failure_ && turn_ < count_ && done_[turn_]) {
                    const std::size_t first = turn_;
                    std::size_t last = first + 1;
                    while (last < count_ && done_[last]) ++last;
                    lock.unlock();
                    (*steps_)(first, last, thread);
                    lock.lock();
                    turn_ = last;
                    // As many more items may be taken.
                    if (last - first == 1) {
                        mayTake_.notify_one();
                    } else {
                        mayTake_.notify_all();
                    }
                }
                stepping_ = false;
            }
        } catch (...) {
            const std::lock_guard lock(mutex_);
            if (!failure_) failure_ = std::current_exception();
            mayTake_.notify_all();
        }
    }

    std::size_t count_;
    const LoopBody& body_;
    const InOrderSteps* steps_;
    std::size_t lead_ = 0;
    std::mutex mutex_;
    std::condition_variable mayTake_;
    // Guarded by mutex_: the next item to take, the item whose step is next,
    // which items' bodies are done, whether a thread is taking steps, and the
    // failure.
    std::size_t next_ = 0;
    std::size_t turn_ = 0;
    std::vector<bool> done_;
    bool stepping_ = false;
    std::exception_ptr failure_;
};

}  // namespace

unsigned LoopThreads(std::size_t count) {
    return static_cast<unsigned>(std::max<std::size_t>(
        1, std::min<std::size_t>({UsableProcessors(), kMaxLoopThreads, count})));
}

void ParallelFor(std::size_t count, unsigned threads, const LoopBody& body) {
    Loop(count, body, nullptr).Run(threads);
}

void ParallelForInOrder(std::size_t count, unsigned threads, const LoopBody& body,
                        const InOrderSteps& steps) {
    Loop(count, body, &steps).Run(threads);
}

}  // namespace kestrin
