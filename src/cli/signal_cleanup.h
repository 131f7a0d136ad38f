#pragma once

namespace kestrin::cli {

// On SIGINT, SIGTERM and SIGHUP, deletes the export's temporary files, then
// ends the process by the same signal, so that the caller sees the usual
// status. A signal ignored when the program started stays ignored.
void RemoveTemporariesOnSignals();

}  // namespace kestrin::cli
