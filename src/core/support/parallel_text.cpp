// SPDX-License-Identifier: MIT
#include "core/support/parallel_text.h"

#include <algorithm>
#include <atomic>
#include <exception>
#include <limits>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

#include "core/support/processors.h"

namespace kestrin {

namespace {

// Large enough that threads meet a few hundred times per 100 MiB, not
// thousands; small enough that the chunks held add little to the memory.
constexpr std::size_t kChunkBytes = 512 * 1024;
// The disk takes the chunks one after another; beyond this many formatting
// threads it is the write, not the formatting, that sets the pace.
constexpr unsigned kMaxThreads = 4;

// A chunk's text in memory, emptied for the next chunk once it is appended.
class ChunkText : public OutputFile {
  public:
    // Room for a whole chunk from the start, so that no chunk's text is moved
    // as it grows.
    ChunkText() : OutputFile("chunk") { Room(kChunkBytes + kChunkBytes / 4); }
    void Clear() {
        clearing_ = true;
        DrainBuffer();
        clearing_ = false;
    }

  protected:
    bool Drain(std::string& /*buffer*/, std::size_t /*size*/) override { return clearing_; }

  private:
    bool clearing_ = false;
};

// Chunk c is formatted by worker c % workerCount, the caller's thread being
// worker 0. Each worker formats its next chunk, waits until the chunk before
// it has been appended, then appends its own: the file takes the chunks in
// order with no thread in between, and formatting overlaps the writing.
class ChunkPipeline {
  public:
    ChunkPipeline(std::size_t itemCount, std::size_t itemsPerChunk, unsigned workerCount,
                  const FormatItems& format)
        : itemCount_(itemCount),
          itemsPerChunk_(itemsPerChunk),
          chunkCount_((itemCount + itemsPerChunk - 1) / itemsPerChunk),
          workerCount_(workerCount),
          format_(format) {}

    // False, with nothing written, when the threads cannot be had.
    bool Run(OutputFile& file) {
        std::vector<std::thread> helpers;
        try {
            for (std::size_t worker = 1; worker < workerCount_; ++worker) {
                helpers.emplace_back([this, worker, &file] { Work(worker, file); });
            }
        } catch (const std::system_error&) {
            // Chunk 0 is the caller's and not yet appended, so no helper has written.
            Stop();
            for (std::thread& helper : helpers) helper.join();
            return false;
        }
        Work(0, file);
        for (std::thread& helper : helpers) helper.join();
        if (failure_) std::rethrow_exception(failure_);
        return true;
    }

  private:
    static constexpr std::size_t kStopped = std::numeric_limits<std::size_t>::max();

    void Work(std::size_t worker, OutputFile& file) {
        try {
            ChunkText text;
            for (std::size_t chunk = worker; chunk < chunkCount_; chunk += workerCount_) {
                text.Clear();
                const std::size_t first = chunk * itemsPerChunk_;
                format_(first, std::min(first + itemsPerChunk_, itemCount_), text);
                if (!AwaitTurn(chunk)) return;
                file.AppendBlock(text.BufferedView());
                // Unless a failure has stopped the pipeline meanwhile.
                std::size_t expected = chunk;
                if (turn_.compare_exchange_strong(expected, chunk + 1, std::memory_order_release)) {
                    turn_.notify_all();
                }
            }
        } catch (...) {
            {
                std::lock_guard lock(failureMutex_);
                if (!failure_) failure_ = std::current_exception();
            }
            Stop();
        }
    }

    bool AwaitTurn(std::size_t chunk) {
        while (true) {
            const std::size_t now = turn_.load(std::memory_order_acquire);
            if (now == chunk) return true;
            if (now == kStopped) return false;
            turn_.wait(now, std::memory_order_acquire);
        }
    }

    void Stop() {
        turn_.store(kStopped, std::memory_order_release);
        turn_.notify_all();
    }

    std::size_t itemCount_;
    std::size_t itemsPerChunk_;
    std::size_t chunkCount_;
    std::size_t workerCount_;
    const FormatItems& format_;
    // The chunk whose turn it is to be appended, or kStopped.
    std::atomic<std::size_t> turn_{0};
    std::mutex failureMutex_;
    std::exception_ptr failure_;
};

}  // namespace

void FormatInParallel(OutputFile& file, std::size_t itemCount, std::size_t bytesPerItem,
                      const FormatItems& format) {
    const std::size_t itemsPerChunk =
        std::max<std::size_t>(1, kChunkBytes / std::max<std::size_t>(bytesPerItem, 1));
    const std::size_t chunkCount = (itemCount + itemsPerChunk - 1) / itemsPerChunk;
    const auto workerCount =
        static_cast<unsigned>(std::min<std::size_t>({UsableProcessors(), kMaxThreads, chunkCount}));
    // Small texts, and processes confined to one processor, are not worth the threads.
    if (workerCount >= 2 &&
        ChunkPipeline(itemCount, itemsPerChunk, workerCount, format).Run(file)) {
        return;
    }
    format(0, itemCount, file);
}

}  // namespace kestrin
