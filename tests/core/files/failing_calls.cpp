// SPDX-License-Identifier: MIT
#include "failing_calls.h"

#include <fcntl.h>
#include <signal.h>
#include <stdio.h>
#include <sys/file.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <functional>
#include <mutex>
#include <thread>

namespace kestrin::test {

namespace {

struct ActiveFault {
    InjectedFault fault;
    int seen = 0;
};

std::mutex faultsMutex;
std::vector<ActiveFault> activeFaults;

// Sends `signalNumber` to the process and returns once a thread has had it
// for a moment: at once when this thread takes it, the handler having run
// before kill returns; otherwise a while after another thread took it, long
// enough for its handler to have done whatever it does.
void SendAndLetItAct(int signalNumber) {
    ::kill(::getpid(), signalNumber);
    sigset_t pending;
    while (::sigpending(&pending) == 0 && sigismember(&pending, signalNumber) == 1) {
        std::this_thread::yield();
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
}

// The error number with which the call must fail, or 0 to make it for real,
// after running the fault's action and sending its signal, if any, outside
// the lock: the action's own calls, and the handler's, come through here too.
int FaultFor(FolderCall call, const char* name, const char* otherName = nullptr) {
    int errorNumber = 0;
    int signalNumber = 0;
    std::function<void()> before;
    {
        std::lock_guard lock(faultsMutex);
        for (ActiveFault& active : activeFaults) {
            const InjectedFault& fault = active.fault;
            if (fault.call != call) continue;
            if (!fault.name.empty() && std::strcmp(fault.name.c_str(), name) != 0 &&
                (otherName == nullptr || std::strcmp(fault.name.c_str(), otherName) != 0)) {
                continue;
            }
            ++active.seen;
            if (fault.nth == 0 || fault.nth == active.seen) {
                errorNumber = fault.errorNumber;
                signalNumber = fault.signalNumber;
                before = fault.before;
                break;
            }
        }
    }
    if (before) before();
    if (signalNumber != 0) SendAndLetItAct(signalNumber);
    return errorNumber;
}

int Failed(int errorNumber) {
    errno = errorNumber;
    return -1;
}

}  // namespace

std::vector<InjectedFault> InjectFaults(std::vector<InjectedFault> faults) {
    std::lock_guard lock(faultsMutex);
    std::vector<InjectedFault> before;
    for (ActiveFault& active : activeFaults) before.push_back(std::move(active.fault));
    activeFaults.clear();
    for (InjectedFault& fault : faults) activeFaults.push_back({std::move(fault)});
    return before;
}

FaultScope::FaultScope(std::vector<InjectedFault> faults) {
    before_ = InjectFaults({});
    faults.insert(faults.end(), before_.begin(), before_.end());
    InjectFaults(std::move(faults));
}

}  // namespace kestrin::test

using kestrin::test::FolderCall;

// The real calls go straight to the kernel, so that nothing here depends on
// how the C library would otherwise be reached.
extern "C" int linkat(int fromFolder, const char* from, int toFolder, const char* to,
                      int flags) noexcept {
    if (const int fault = kestrin::test::FaultFor(FolderCall::Linkat, from)) {
        return kestrin::test::Failed(fault);
    }
    return static_cast<int>(::syscall(SYS_linkat, fromFolder, from, toFolder, to, flags));
}

extern "C" int renameat(int fromFolder, const char* from, int toFolder, const char* to) noexcept {
    if (const int fault = kestrin::test::FaultFor(FolderCall::Renameat, to, from)) {
        return kestrin::test::Failed(fault);
    }
    return static_cast<int>(::syscall(SYS_renameat2, fromFolder, from, toFolder, to, 0));
}

extern "C" int renameat2(int fromFolder, const char* from, int toFolder, const char* to,
                         unsigned int flags) noexcept {
    if (const int fault = kestrin::test::FaultFor(FolderCall::Renameat2, to, from)) {
        return kestrin::test::Failed(fault);
    }
    return static_cast<int>(::syscall(SYS_renameat2, fromFolder, from, toFolder, to, flags));
}

extern "C" int unlinkat(int folder, const char* name, int flags) noexcept {
    if (const int fault = kestrin::test::FaultFor(FolderCall::Unlinkat, name)) {
        return kestrin::test::Failed(fault);
    }
    return static_cast<int>(::syscall(SYS_unlinkat, folder, name, flags));
}

extern "C" int flock(int descriptor, int operation) noexcept {
    if (const int fault = kestrin::test::FaultFor(FolderCall::Flock, "")) {
        return kestrin::test::Failed(fault);
    }
    return static_cast<int>(::syscall(SYS_flock, descriptor, operation));
}
