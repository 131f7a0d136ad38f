// SPDX-License-Identifier: MIT
#pragma once

// A test fixture that owns a scratch folder, with plain reads and writes of
// the files in it for setting up and checking exports.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "scratch_files.h"

namespace kestrin::test {

class ScratchFolderTest : public testing::Test {
  protected:
    std::string PathOf(const std::string& name) const { return (folder_ / name).string(); }

    void WriteFile(const std::string& name, const std::string& contents) const {
        std::ofstream(folder_ / name, std::ios::binary) << contents;
    }

    std::string ReadFile(const std::string& name) const {
        return fixtures::ReadWholeFile(folder_ / name);
    }

    // The names in the folder, sorted.
    std::vector<std::string> Entries() const {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(folder_)) {
            names.push_back(entry.path().filename().string());
        }
        std::sort(names.begin(), names.end());
        return names;
    }

    const fixtures::ScratchFolder scratch_;
    const std::filesystem::path folder_ = scratch_.Path();
};

}  // namespace kestrin::test
