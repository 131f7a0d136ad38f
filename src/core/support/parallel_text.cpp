// SPDX-License-Identifier: MIT
#include "core/support/parallel_text.h"

#include <algorithm>
#include <optional>
#include <string_view>
#include <vector>

#include "core/support/parallel_for.h"

namespace kestrin {

namespace {

// Large enough that threads meet several hundred times per 100 MiB, not
// thousands; small enough that the chunks held add little to the memory.
constexpr std::size_t kChunkBytes = 256 * 1024;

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

}  // namespace

void FormatInParallel(OutputFile& file, std::size_t itemCount, std::size_t bytesPerItem,
                      const FormatItems& format) {
    const std::size_t itemsPerChunk =
        std::max<std::size_t>(1, kChunkBytes / std::max<std::size_t>(bytesPerItem, 1));
    const std::size_t chunkCount = (itemCount + itemsPerChunk - 1) / itemsPerChunk;
    const unsigned threads = LoopThreads(chunkCount);
    // Small texts, and processes confined to one processor, are not worth the threads.
    if (threads < 2) {
        format(0, itemCount, file);
        return;
    }
    // Chunks are formatted into texts of their own, and appended in order
    // by whichever thread finds the next ones done: the file takes the chunks
    // in order, and formatting overlaps the writing.
    std::vector<std::optional<ChunkText>> texts(InOrderLead(threads));
    ParallelForInOrder(
        chunkCount, threads,
        [&](std::size_t chunk, unsigned /*thread*/) {
            std::optional<ChunkText>& slot = texts[chunk % texts.size()];
            ChunkText& text = slot ? *slot : slot.emplace();
            const std::size_t first = chunk * itemsPerChunk;
            format(first, std::min(first + itemsPerChunk, itemCount), text);
        },
        [&](std::size_t first, std::size_t last, unsigned /*thread*/) {
            // The chunks done go to the file in one write.
            std::vector<std::string_view> views;
            for (std::size_t chunk = first; chunk < last; ++chunk) {
                views.push_back(texts[chunk % texts.size()]->BufferedView());
            }
            file.AppendBlocks(views);
            for (std::size_t chunk = first; chunk < last; ++chunk) {
                texts[chunk % texts.size()]->Clear();
            }
        });
}

}  // namespace kestrin
