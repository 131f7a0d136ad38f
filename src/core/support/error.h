#pragma once

#include <stdexcept>
#include <string>

namespace kestrin {

// A failure the user is told about. what() is the text shown, as it stands.
class Error : public std::runtime_error {
  public:
    explicit Error(const std::string& userText) : std::runtime_error(userText) {}
};

}  // namespace kestrin
