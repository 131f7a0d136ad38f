#pragma once

#include <string>

namespace kestrin {

// The user-facing text for a failure to open, read or write the file at
// `path`, chosen by the operating system's error number.
std::string FileErrorText(int errorNumber, const std::string& path);

}  // namespace kestrin
