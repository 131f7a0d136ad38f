// SPDX-License-Identifier: MIT
#include "core/files/temporary_registry.h"

#include <fcntl.h>
#include <limits.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cstring>

namespace kestrin {

namespace {

// A slot goes kFree -> kFilling -> kHeld -> kFree for its owner; the signal
// handler takes kHeld -> kRemoving and never gives the slot back, so a name is
// never read while it is being rewritten.
enum SlotState : int { kFree, kFilling, kHeld, kRemoving };

struct Slot {
    std::atomic<int> state{kFree};
    int folder = -1;
    std::array<char, NAME_MAX + 1> name{};
};

static_assert(std::atomic<int>::is_always_lock_free, "slots are claimed from signal handlers");

// An export holds a temporary and an aside name per file; this leaves room
// for many exports at once and for asides still waiting to be removed.
std::array<Slot, 64> slots;

}  // namespace

RegisteredTemporary::RegisteredTemporary(int folderDescriptor, std::string_view name) {
    if (name.size() > NAME_MAX) return;  // no such file can be made
    for (std::size_t index = 0; index < slots.size(); ++index) {
        Slot& slot = slots[index];
        int expected = kFree;
        if (!slot.state.compare_exchange_strong(expected, kFilling)) continue;
        slot.folder = folderDescriptor;
        std::memcpy(slot.name.data(), name.data(), name.size());
        slot.name[name.size()] = '\0';
        slot.state.store(kHeld, std::memory_order_release);
        slot_ = static_cast<int>(index);
        return;
    }
}

RegisteredTemporary& RegisteredTemporary::operator=(RegisteredTemporary&& other) noexcept {
    if (this != &other) {
        Release();
        slot_ = other.slot_;
        other.slot_ = -1;
    }
    return *this;
}

void RegisteredTemporary::Release() {
    if (slot_ < 0) return;
    int expected = kHeld;
    // Fails only while a handler removes the file: the slot then stays taken.
    slots[static_cast<std::size_t>(slot_)].state.compare_exchange_strong(expected, kFree);
    slot_ = -1;
}

void RemoveRegisteredTemporaries() noexcept {
    for (Slot& slot : slots) {
        int expected = kHeld;
        if (!slot.state.compare_exchange_strong(expected, kRemoving, std::memory_order_acquire)) {
            continue;
        }
        ::unlinkat(slot.folder, slot.name.data(), 0);
    }
}

}  // namespace kestrin
