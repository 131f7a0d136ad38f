// SPDX-License-Identifier: MIT
#pragma once

namespace kestrin {

// The processors this process may run on, at least 1: a run confined with
// taskset or a container's CPU set has fewer than the machine.
unsigned UsableProcessors();

}  // namespace kestrin
