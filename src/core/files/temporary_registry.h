// SPDX-License-Identifier: MIT
#pragma once

#include <string_view>

namespace kestrin {

// Remembers one of this process's temporary files, by folder descriptor and
// name, so that RemoveRegisteredTemporaries can delete it when the process is
// stopped by a signal. Register a name before the file is made: removing a
// name that does not exist (yet, or any more) does no harm.
class RegisteredTemporary {
  public:
    RegisteredTemporary() = default;
    // `folderDescriptor` must stay open until this registration ends. When all
    // slots are taken the name is not remembered; the next commit into the
    // folder removes the file once this process is gone.
    RegisteredTemporary(int folderDescriptor, std::string_view name);
    ~RegisteredTemporary() { Release(); }
    RegisteredTemporary(RegisteredTemporary&& other) noexcept : slot_(other.slot_) {
        other.slot_ = -1;
    }
    RegisteredTemporary& operator=(RegisteredTemporary&& other) noexcept;
    RegisteredTemporary(const RegisteredTemporary&) = delete;
    RegisteredTemporary& operator=(const RegisteredTemporary&) = delete;

    // Forgets the name; the file, if any, is left alone.
    void Release();

  private:
    int slot_ = -1;
};

// Deletes every registered file. Makes only async-signal-safe calls, for use
// in a signal handler; the process is expected to end afterwards.
void RemoveRegisteredTemporaries() noexcept;

}  // namespace kestrin
