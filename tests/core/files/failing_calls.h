// SPDX-License-Identifier: MIT
#pragma once

// Calls of the C library that the commit makes, replaced in a test program by
// versions that fail on request, as a file system or a full disk would.
// Linked into a program of its own: every caller in it gets these versions.

#include <functional>
#include <string>
#include <vector>

namespace kestrin::test {

enum class FolderCall { Linkat, Renameat, Renameat2, Unlinkat, Flock };

struct InjectedFault {
    FolderCall call;
    // The name the call acts on: a link's existing file, either name of a
    // rename, the file unlinked; flock has none. Empty: any name.
    std::string name;
    // Fails the nth matching call, counted from 1; 0 fails every one.
    int nth;
    // 0 lets the call through, so that faults listed later do not apply.
    int errorNumber;
    // When not 0, this signal is sent to the process just before the call
    // is made or fails, as if it arrived at that moment; the call waits until
    // the handler, on whichever thread took the signal, has had time to act.
    int signalNumber = 0;
    // Run just before the call is failed or let through, as another process
    // might change the folder at that moment.
    std::function<void()> before = {};
};

// Replaces the faults in force, with fresh counts; returns those it replaced.
std::vector<InjectedFault> InjectFaults(std::vector<InjectedFault> faults);

// Puts faults ahead of those in force until it goes out of scope: the first
// fault that a call matches, and whose turn it is, decides.
class FaultScope {
  public:
    explicit FaultScope(std::vector<InjectedFault> faults);
    ~FaultScope() { InjectFaults(std::move(before_)); }
    FaultScope(const FaultScope&) = delete;
    FaultScope& operator=(const FaultScope&) = delete;

  private:
    std::vector<InjectedFault> before_;
};

}  // namespace kestrin::test
