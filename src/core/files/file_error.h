// SPDX-License-Identifier: MIT
#pragma once

#include <string>

namespace kestrin {

// The user-facing text for a failure to open, read or write the file at
// `path`, chosen by the operating system's error number.
std::string FileErrorText(int errorNumber, const std::string& path);

// The text for an output name held by a FIFO, a device node or a socket,
// which an export refuses to replace.
std::string SpecialFileText(const std::string& path);

}  // namespace kestrin
