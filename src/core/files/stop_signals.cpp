// SPDX-License-Identifier: MIT
#include "core/files/stop_signals.h"

#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>

#include "core/files/temporary_registry.h"

namespace kestrin {

namespace {

constexpr int kStopSignals[] = {SIGINT, SIGTERM, SIGHUP};

// The whole state in one word, changed only by compare-and-swap, so that a
// handler on any thread and the commits on theirs always agree:
//   bits 0-15   the holds in force;
//   bits 16-23  a stop signal waiting for the last hold to end, or 0;
//   bit 24      the process is deleting its temporaries to end.
// A stop signal with no hold in force sets bit 24 and ends the process; with
// holds in force it is recorded (the first one decides) and the handler
// returns. The last hold to end turns a waiting signal into bit 24 and ends
// the process by it. Once bit 24 is set nothing clears it.
constexpr std::uint32_t kHoldMask = 0xFFFF;
constexpr int kWaitingShift = 16;
constexpr std::uint32_t kWaitingMask = 0xFFu << kWaitingShift;
constexpr std::uint32_t kStopping = 1u << 24;

std::atomic<std::uint32_t> state{0};

static_assert(std::atomic<std::uint32_t>::is_always_lock_free,
              "the state is changed from signal handlers");

int WaitingSignal(std::uint32_t word) {
    return static_cast<int>((word & kWaitingMask) >> kWaitingShift);
}

// Deletes the temporaries and ends the process by `signalNumber`: in its
// handler, where the signal is blocked, or on a thread that may block it.
void StopBy(int signalNumber) noexcept {
    RemoveRegisteredTemporaries();
    ::signal(signalNumber, SIG_DFL);
    sigset_t only;
    sigemptyset(&only);
    sigaddset(&only, signalNumber);
    ::pthread_sigmask(SIG_UNBLOCK, &only, nullptr);
    ::raise(signalNumber);
}

extern "C" void OnStopSignal(int signalNumber) {
    std::uint32_t seen = state.load();
    while ((seen & kStopping) == 0) {
        if ((seen & kHoldMask) == 0) {
            if (state.compare_exchange_weak(seen, seen | kStopping)) {
                StopBy(signalNumber);
                return;
            }
        } else if (WaitingSignal(seen) != 0) {
            return;
        } else if (state.compare_exchange_weak(seen, seen | static_cast<std::uint32_t>(signalNumber)
                                                                << kWaitingShift)) {
            return;
        }
    }
    // Another thread is already ending the process.
}

}  // namespace

void HandleSignalsForExports() {
    ::signal(SIGXFSZ, SIG_IGN);
    struct sigaction action {};
    action.sa_handler = OnStopSignal;
    // A handler that returns, during a commit, lets the call it interrupted
    // carry on rather than fail with EINTR.
    action.sa_flags = SA_RESTART;
    sigemptyset(&action.sa_mask);
    for (const int signalNumber : kStopSignals) sigaddset(&action.sa_mask, signalNumber);
    for (const int signalNumber : kStopSignals) {
        struct sigaction previous {};
        if (::sigaction(signalNumber, nullptr, &previous) == 0 && previous.sa_handler == SIG_IGN) {
            continue;
        }
        ::sigaction(signalNumber, &action, nullptr);
    }
}

StopSignalHold::StopSignalHold() {
    std::uint32_t seen = state.load();
    while (true) {
        // The thread ending the process is about to: rename nothing meanwhile.
        if ((seen & (kStopping | kWaitingMask)) != 0) {
            while (true) ::pause();
        }
        if (state.compare_exchange_weak(seen, seen + 1)) return;
    }
}

StopSignalHold::~StopSignalHold() {
    std::uint32_t seen = state.load();
    while (true) {
        const int waiting = WaitingSignal(seen);
        const bool stop = (seen & kHoldMask) == 1 && waiting != 0;
        if (state.compare_exchange_weak(seen, stop ? kStopping : seen - 1)) {
            if (stop) StopBy(waiting);
            return;
        }
    }
}

}  // namespace kestrin
