/*
 * Formats a long run of items on several threads and appends the text in the order a single pass
 * would give. Each worker formats its share of the chunks into a slot of its own, and the calling
 * thread empties the slots in turn into the file. One mutex and one condition variable cover the
 * ready flags, the stop flag and the first failure. A slot's text is used outside the lock: by its
 * worker while ready is false, by the caller while it is true. If the threads cannot be started,
 * the caller formats everything itself.
 */
#include "core/parallel_text.h"

#include <algorithm>
#include <condition_variable>
#include <exception>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

namespace kestrin {

namespace {

constexpr std::size_t kChunkBytes = 192 * 1024;
constexpr unsigned kMaxThreads = 4;

// A chunk's text in memory, emptied for the next chunk once it is appended.
class ChunkText : public OutputFile {
  public:
    ChunkText() : OutputFile("chunk") {}
    void Clear() {
        // Drain answers true only while this flag is set, which confines a successful drain to
        // this call.
        clearing_ = true;
        DrainBuffer();
        clearing_ = false;
    }

  protected:
    bool Drain(std::string& /*buffer*/, std::size_t /*size*/) override { return clearing_; }

  private:
    bool clearing_ = false;
};

// Chunk c is formatted by thread c % threadCount into that thread's slot; the
// caller's thread takes the slots in chunk order and appends them.
class ChunkPipeline {
  public:
    // Both itemsPerChunk and threadCount must be at least 1, as they are divided by. The chunk
    // count rounds up: 10 items in chunks of 4 give (10 + 3) / 4 = 3. The format function is held
    // by reference and must outlive the run.
    ChunkPipeline(std::size_t itemCount, std::size_t itemsPerChunk, unsigned threadCount,
                  const FormatItems& format)
        : itemCount_(itemCount),
          itemsPerChunk_(itemsPerChunk),
          chunkCount_((itemCount + itemsPerChunk - 1) / itemsPerChunk),
          format_(format),
          slots_(threadCount) {}

    // False, with nothing written, when the threads cannot be had.
    bool Run(OutputFile& file) {
        std::vector<std::thread> threads;
        try {
            for (std::size_t worker = 0; worker < slots_.size(); ++worker) {
                threads.emplace_back([this, worker] { Work(worker); });
            }
        } catch (const std::system_error&) {
            // Workers already started must be joined before the vector goes, because destroying a
            // joinable std::thread ends the program.
            StopAndJoin(threads);
            return false;
        }
        try {
            Collect(file);
        } catch (...) {
            StopAndJoin(threads);
            throw;
        }
        for (std::thread& thread : threads) thread.join();
        return true;
    }

  private:
    struct Slot {
        ChunkText text;
        bool ready = false;
    };

    void Work(std::size_t worker) {
        // With 3 threads, worker 1 takes chunks 1, 4, 7 and so on; Collect finds them by the same
        // remainder.
        for (std::size_t chunk = worker; chunk < chunkCount_; chunk += slots_.size()) {
            Slot& slot = slots_[worker];
            {
                std::unique_lock lock(mutex_);
                // A worker holds at most one finished chunk, so a slow file bounds the memory used
                // to one chunk per thread.
                changed_.wait(lock, [&] { return !slot.ready || stopping_; });
                if (stopping_) return;
            }
            try {
                const std::size_t first = chunk * itemsPerChunk_;
                format_(first, std::min(first + itemsPerChunk_, itemCount_), slot.text);
            } catch (...) {
                std::lock_guard lock(mutex_);
                // Only the first failure is kept; Collect rethrows it on the caller's thread.
                if (!failure_) failure_ = std::current_exception();
                stopping_ = true;
                changed_.notify_all();
                return;
            }
            std::lock_guard lock(mutex_);
            slot.ready = true;
            changed_.notify_all();
        }
    }

    void Collect(OutputFile& file) {
        for (std::size_t chunk = 0; chunk < chunkCount_; ++chunk) {
            Slot& slot = slots_[chunk % slots_.size()];
            {
                std::unique_lock lock(mutex_);
                changed_.wait(lock, [&] { return slot.ready || failure_; });
                // A failure in a later chunk also ends the collection, so the file may already
                // hold earlier chunks when this throws.
                if (failure_) std::rethrow_exception(failure_);
            }
            file.Append(slot.text.Buffered());
            slot.text.Clear();
            std::lock_guard lock(mutex_);
            slot.ready = false;
            changed_.notify_all();
        }
    }

    void StopAndJoin(std::vector<std::thread>& threads) {
        {
            // Setting the flag under the lock keeps a worker from missing it between its test and
            // its sleep.
            std::lock_guard lock(mutex_);
            stopping_ = true;
            changed_.notify_all();
        }
        for (std::thread& thread : threads) thread.join();
    }

    std::size_t itemCount_;
    std::size_t itemsPerChunk_;
    std::size_t chunkCount_;
    const FormatItems& format_;
    std::vector<Slot> slots_;
    std::mutex mutex_;
    std::condition_variable changed_;
    bool stopping_ = false;
    std::exception_ptr failure_;
};

}  // namespace

void FormatInParallel(OutputFile& file, std::size_t itemCount, std::size_t bytesPerItem,
                      const FormatItems& format) {
    // At 8 bytes an item a chunk is 196,608 / 8 = 24,576 items. The inner maximum avoids a
    // division by zero, the outer one an empty chunk.
    const std::size_t itemsPerChunk =
        std::max<std::size_t>(1, kChunkBytes / std::max<std::size_t>(bytesPerItem, 1));
    // hardware_concurrency may return 0 when the count is unknown; that too leads to the single
    // pass below.
    const unsigned threadCount = std::min(std::thread::hardware_concurrency(), kMaxThreads);
    // Small texts, and machines of one core, are not worth the threads.
    if (itemCount > itemsPerChunk && threadCount >= 2 &&
        ChunkPipeline(itemCount, itemsPerChunk, threadCount, format).Run(file)) {
        return;
    }
    format(0, itemCount, file);
}

}  // namespace kestrin
