// SPDX-License-Identifier: MIT
#pragma once

namespace kestrin {

// Sets up the signals of a program that exports, once, early in main:
// - SIGXFSZ is ignored, so that a write past the file-size limit fails with
//   EFBIG and becomes that file's error instead of ending the program with
//   its temporaries left behind.
// - SIGINT, SIGTERM and SIGHUP delete the registered temporaries and end the
//   process by the same signal, so that the caller sees the usual status.
//   One that arrives, on any thread, while a StopSignalHold is in force waits
//   until the last hold has ended. A signal ignored when the program started
//   stays ignored.
void HandleSignalsForExports();

// Held while a commit renames its files, so that a stop signal cannot end the
// process between two renames: the commit completes or rolls back first, and
// the signal then acts. Holds on several threads overlap; one thread must not
// take a second. When a stop signal is already on its way, the constructor
// does not return: the process ends before the commit renames anything.
class StopSignalHold {
  public:
    StopSignalHold();
    ~StopSignalHold();
    StopSignalHold(const StopSignalHold&) = delete;
    StopSignalHold& operator=(const StopSignalHold&) = delete;
};

}  // namespace kestrin
