// SPDX-License-Identifier: MIT
#pragma once

#include <cstddef>
#include <functional>

namespace kestrin {

// The most threads one loop runs on, the calling thread included. The loops
// stream through memory or feed one file: past this many threads the memory
// or the disk, not the processors, sets their pace.
inline constexpr unsigned kMaxLoopThreads = 8;

// The threads a loop over `count` items runs on at most: the processors this
// process may use, kMaxLoopThreads or `count`, whichever is least, and at
// least 1.
unsigned LoopThreads(std::size_t count);

// One call of a loop's work: the item, and the thread it runs on, below the
// loop's thread count, which chooses the scratch the call may use.
using LoopBody = std::function<void(std::size_t item, unsigned thread)>;

// Calls body(item, thread) once for every item in [0, count) and returns when
// all calls have returned. Up to `threads` threads (LoopThreads(count), but
// for tests) take the items in increasing order, each the next one not yet
// taken; the calling thread is thread 0 and takes items too. Threads that
// cannot be started leave their share to the ones running, at worst to the
// calling thread alone. The first exception a call throws stops the taking of
// items and is rethrown once every thread has finished the item it holds.
void ParallelFor(std::size_t count, unsigned threads, const LoopBody& body);

// How far the items of ParallelForInOrder may run ahead of its in-order step:
// item i is taken only once the step has been taken for item i - lead. An
// item for each thread and two more keep every thread busy while the step's
// thread takes a step or two.
constexpr std::size_t InOrderLead(unsigned threads) {
    return std::size_t{threads} + 2;
}

// The in-order step of a ParallelForInOrder for the items [first, last), one
// after another, and the thread that takes it.
using InOrderSteps = std::function<void(std::size_t first, std::size_t last, unsigned thread)>;

// As ParallelFor, and steps(first, last, thread) for runs of items that
// together cover every item once, in the items' order, each run after the
// bodies of its items: for a step that must follow the one before it, such
// as appending to a file or a parse that runs through the items. A run is
// every item whose body is done when a thread finds it due, so that steps
// can be taken together. Runs are taken by whichever thread finds them due,
// one at a time, while the others go on with later items, at most
// InOrderLead(threads) ahead; so scratch that an item hands to its step is
// chosen by item % InOrderLead(threads). A thread with nothing it may take
// waits asleep.
void ParallelForInOrder(std::size_t count, unsigned threads, const LoopBody& body,
                        const InOrderSteps& steps);

}  // namespace kestrin
