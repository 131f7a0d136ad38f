// SPDX-License-Identifier: MIT
#pragma once

// Running the built kestrin-cli to its end with its output caught, and
// reading back the folder it wrote.

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "cli_process.h"
#include "scratch_files.h"

namespace kestrin::cli_run {

namespace fs = std::filesystem;
using fixtures::ScratchFolder;

struct RunResult {
    int status = -1;
    std::string out;
    std::string err;
};

// Runs kestrin-cli in `workingFolder` with standard output and error caught.
inline RunResult RunCli(const std::vector<std::string>& arguments, const fs::path& workingFolder) {
    const ScratchFolder streams;
    const cli_process::Streams caught{(streams / "stdout").string(), (streams / "stderr").string(),
                                      workingFolder};
    RunResult result;
    result.status =
        cli_process::ExitCode(*cli_process::Reap(cli_process::StartCli(arguments, caught)));
    result.out = fixtures::ReadWholeFile(caught.outPath);
    result.err = fixtures::ReadWholeFile(caught.errPath);
    return result;
}

inline std::map<std::string, std::string> FilesIn(const fs::path& folder) {
    std::map<std::string, std::string> files;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder)) {
        files[entry.path().filename().string()] =
            entry.is_directory() ? "(folder)" : fixtures::ReadWholeFile(entry.path());
    }
    return files;
}

}  // namespace kestrin::cli_run
