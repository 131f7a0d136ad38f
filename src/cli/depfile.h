// SPDX-License-Identifier: MIT
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "core/files/export_target.h"

namespace kestrin::cli {

// The files a run read and wrote, each once, in the order first met.
class Dependencies {
  public:
    void AddInput(const std::string& path);
    void AddOutput(const std::string& path);
    const std::vector<std::string>& Inputs() const { return inputs_; }
    const std::vector<std::string>& Outputs() const { return outputs_; }

  private:
    std::vector<std::string> inputs_;
    std::vector<std::string> outputs_;
};

// One Make rule, every output against every input, in the syntax that GNU
// Make, Ninja and CMake's DEPFILE read: a space or `#` escaped with a
// backslash, `$` doubled. Throws Error of kind Unsupported for a path with a
// tab or a line break, which Make cannot read.
std::string MakeRule(const Dependencies& dependencies);

// Puts `text` at `path` as an export puts its files: whole, or not at all.
void WriteWholeFile(const std::string& path, const std::string& text);

// Hands every file to `target` and keeps each one's path in `folder`.
class RecordingTarget : public ExportTarget {
  public:
    RecordingTarget(ExportTarget& target, std::filesystem::path folder)
        : target_(target), folder_(std::move(folder)) {}

    OutputFile& Create(const std::string& fileName) override;
    void Commit() override { target_.Commit(); }
    void Abandon() override { target_.Abandon(); }

    // The paths of the files created, in their order.
    const std::vector<std::string>& Paths() const { return paths_; }

  private:
    ExportTarget& target_;
    std::filesystem::path folder_;
    std::vector<std::string> paths_;
};

}  // namespace kestrin::cli
