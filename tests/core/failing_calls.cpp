/*
 * Defines the C library's linkat, renameat, renameat2 and unlinkat anew, so that a test can make
 * chosen calls fail or run code just before them. Each replacement asks a shared, mutex-guarded
 * list of faults what to do, then either sets errno and returns -1 or makes the system call. The
 * list is searched in order and the first fault that fires decides, so a fault with error number 0
 * placed early lets a call through that a later one would refuse. FaultScope relies on this by
 * putting its own faults ahead of those already active.
 */
#include "failing_calls.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <mutex>

namespace kestrin::test {

namespace {

struct ActiveFault {
    InjectedFault fault;
    int seen = 0;
};

std::mutex faultsMutex;
std::vector<ActiveFault> activeFaults;

// The error number with which the call must fail, or 0 to make it for real,
// after running the fault's action, if any, outside the lock: the action's own
// calls come through here too.
int FaultFor(FolderCall call, const char* name, const char* otherName = nullptr) {
    int errorNumber = 0;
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
            // Counts only the matching calls that get this far down the list. With two faults for
            // the first call on b.c, the first fires on call one and hides it from the second,
            // which therefore fires on call two.
            ++active.seen;
            if (fault.nth == 0 || fault.nth == active.seen) {
                errorNumber = fault.errorNumber;
                // Copied under the lock, because the list may be replaced once it is released.
                before = fault.before;
                break;
            }
        }
    }
    if (before) before();
    return errorNumber;
}

int Failed(int errorNumber) {
    // Set last, after the fault's action has run, so that the action's own calls cannot overwrite
    // it.
    errno = errorNumber;
    return -1;
}

}  // namespace

std::vector<InjectedFault> InjectFaults(std::vector<InjectedFault> faults) {
    std::lock_guard lock(faultsMutex);
    std::vector<InjectedFault> before;
    for (ActiveFault& active : activeFaults) before.push_back(std::move(active.fault));
    // Counts are dropped with the old list: faults put back later start again from their first
    // call.
    activeFaults.clear();
    for (InjectedFault& fault : faults) activeFaults.push_back({std::move(fault)});
    return before;
}

FaultScope::FaultScope(std::vector<InjectedFault> faults) {
    before_ = InjectFaults({});
    // The earlier faults go behind the new ones, and so apply only to calls that no new fault
    // decides.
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
    // Either name can match, so moving b.c aside, renaming onto b.c and putting it back all count
    // as calls on b.c.
    if (const int fault = kestrin::test::FaultFor(FolderCall::Renameat, to, from)) {
        return kestrin::test::Failed(fault);
    }
    // With flags 0, renameat2 does exactly what renameat does.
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
