// SPDX-License-Identifier: MIT
#include "core/support/parallel_for.h"

#include <algorithm>
#include <atomic>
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

// The threads of one loop. Items are handed out by one counter; the turns of
// the in-order step, and a failure, go through one mutex, and a thread that
// waits sleeps on a condition variable rather than spinning.
class Loop {
  public:
    Loop(std::size_t count, const LoopBody& body, const LoopBody* inOrder)
        : count_(count), body_(body), inOrder_(inOrder) {}

    void Run(unsigned threads) {
        threads = static_cast<unsigned>(std::clamp<std::size_t>(count_, 1, std::max(threads, 1u)));
        if (inOrder_ != nullptr) waiters_ = std::vector<Waiter>(threads);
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
            while (true) {
                const std::size_t item = next_.fetch_add(1, std::memory_order_relaxed);
                if (item >= count_ || stopped_.load(std::memory_order_relaxed)) return;
                body_(item, thread);
                if (inOrder_ == nullptr) continue;
                if (!AwaitTurn(item, thread)) return;
                (*inOrder_)(item, thread);
                PassTurn();
            }
        } catch (...) {
            Stop(std::current_exception());
        }
    }

    // False once the loop has stopped. Each thread sleeps on a condition of
    // its own, so that passing the turn wakes only the thread whose turn it is.
    bool AwaitTurn(std::size_t item, unsigned thread) {
        std::unique_lock lock(mutex_);
        Waiter& waiter = waiters_[thread];
        waiter.item = item;
        waiter.waiting = true;
        waiter.turn.wait(lock, [&] { return turn_ == item || failure_; });
        waiter.waiting = false;
        return !failure_;
    }

    void PassTurn() {
        const std::lock_guard lock(mutex_);
        ++turn_;
        for (Waiter& waiter : waiters_) {
            if (waiter.waiting && waiter.item == turn_) waiter.turn.notify_one();
        }
    }

    void Stop(std::exception_ptr failure) {
        const std::lock_guard lock(mutex_);
        if (!failure_) failure_ = std::move(failure);
        stopped_.store(true, std::memory_order_relaxed);
        for (Waiter& waiter : waiters_) waiter.turn.notify_one();
    }

    struct Waiter {
        std::condition_variable turn;
        std::size_t item = 0;
        bool waiting = false;
    };

    std::size_t count_;
    const LoopBody& body_;
    const LoopBody* inOrder_;
    std::atomic<std::size_t> next_{0};
    std::atomic<bool> stopped_{false};
    std::mutex mutex_;
    // The item whose in-order step is next, the threads' waits and the
    // failure, all guarded by mutex_.
    std::size_t turn_ = 0;
    std::vector<Waiter> waiters_;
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
                        const LoopBody& inOrder) {
    Loop(count, body, &inOrder).Run(threads);
}

}  // namespace kestrin
