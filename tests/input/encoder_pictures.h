// SPDX-License-Identifier: MIT
#pragma once

// Tests over the pictures a script in this folder makes with a real encoder:
// the script writes them and a manifest.txt into a scratch folder before each
// test, and exits with 77 where the encoder is not installed.

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "scratch_files.h"

namespace kestrin::test {

// The parameter names the encoder, as the script's second argument.
class EncoderPicturesTest : public testing::TestWithParam<const char*> {
  protected:
    // `script` is run with python3; `needs` is what it needs besides the
    // encoder, for the reason a test is skipped.
    EncoderPicturesTest(const char* script, std::string needs)
        : script_(script), needs_(std::move(needs)) {}

    void SetUp() override {
        const std::string encoder = GetParam();
        if (access(kPython, X_OK) != 0) {
            GTEST_SKIP() << kPython << " is not installed (scripts/setup.sh installs it)";
        }
        const std::string command = std::string(kPython) + " '" + script_ + "' '" +
                                    folder_.Path().string() + "' " + encoder;
        const int status = std::system(command.c_str());
        ASSERT_TRUE(WIFEXITED(status)) << command;
        if (WEXITSTATUS(status) == 77) {
            GTEST_SKIP() << encoder << needs_ << " is not installed (scripts/setup.sh installs it)";
        }
        ASSERT_EQ(WEXITSTATUS(status), 0) << command;
    }

    const std::filesystem::path& Folder() const { return folder_.Path(); }

  private:
    static constexpr const char* kPython = "/usr/bin/python3";

    std::string script_;
    std::string needs_;
    const fixtures::ScratchFolder folder_;
};

}  // namespace kestrin::test
