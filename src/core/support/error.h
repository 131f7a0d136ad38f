// SPDX-License-Identifier: MIT
#pragma once

#include <stdexcept>
#include <string>

namespace kestrin {

// What went wrong, for callers that act on the cause (the command line's exit
// status, a decoder's "not this format" that lets the next one try); the text
// is for the user.
enum class ErrorKind {
    NotThisFormat,  // the bytes lack the format's signature
    Truncated,      // the file ends before all that it announces
    Malformed,      // contradictory or impossible fields, or damaged data
    Unsupported,    // a valid file or picture in a form or size we do not convert
    OptionMisfit,   // a setting that does not fit the picture or another setting
    FileSystem,     // a file or folder could not be read, written or replaced
    OutOfMemory,    // memory for the work could not be had
};

// A failure the user is told about. what() is the text shown, as it stands.
class Error : public std::runtime_error {
  public:
    Error(ErrorKind kind, const std::string& userText)
        : std::runtime_error(userText), kind_(kind) {}

    ErrorKind Kind() const { return kind_; }

  private:
    ErrorKind kind_;
};

}  // namespace kestrin
