// SPDX-License-Identifier: MIT
#pragma once

// Starting the built kestrin-cli from the tests and waiting for it to end.

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

extern char** environ;

namespace kestrin::cli_process {

// Where the child's standard output and error go and where it runs; by
// default its output is thrown away and it runs in the tests' own folder.
struct Streams {
    std::string outPath = "/dev/null";
    std::string errPath = "/dev/null";
    std::filesystem::path workingFolder;
    // When not negative, the child's standard output instead of outPath.
    int outDescriptor = -1;
    // When set, the child runs under `ulimit -f` with this many blocks.
    std::optional<int> fileSizeBlocks = std::nullopt;
};

// Starts kestrin-cli with `arguments` and returns without waiting for it.
// SIGPIPE and SIGXFSZ start at their default actions, as from a shell, even
// when whatever started the tests ignores them.
inline pid_t StartCli(std::vector<std::string> arguments, const Streams& streams = {}) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (!streams.workingFolder.empty()) {
        posix_spawn_file_actions_addchdir_np(&actions, streams.workingFolder.c_str());
    }
    if (streams.outDescriptor >= 0) {
        posix_spawn_file_actions_adddup2(&actions, streams.outDescriptor, 1);
    } else {
        posix_spawn_file_actions_addopen(&actions, 1, streams.outPath.c_str(),
                                         O_WRONLY | O_CREAT | O_TRUNC, 0600);
    }
    posix_spawn_file_actions_addopen(&actions, 2, streams.errPath.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t defaults;
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGPIPE);
    sigaddset(&defaults, SIGXFSZ);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF);

    arguments.insert(arguments.begin(), KESTRIN_CLI_PATH);
    std::string program = KESTRIN_CLI_PATH;
    if (streams.fileSizeBlocks) {
        // The shell sets the limit and becomes kestrin-cli, which keeps it.
        program = "/bin/sh";
        arguments.insert(
            arguments.begin(),
            {program, "-c",
             "ulimit -f " + std::to_string(*streams.fileSizeBlocks) + " && exec \"$0\" \"$@\""});
    }
    std::vector<char*> argv;
    for (std::string& argument : arguments) argv.push_back(argument.data());
    argv.push_back(nullptr);
    pid_t child = 0;
    const int spawned =
        posix_spawn(&child, program.c_str(), &actions, &attributes, argv.data(), environ);
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) throw std::runtime_error("cannot start " + program);
    return child;
}

// The child's wait status once it has ended; with `block` false, nothing
// while it runs.
inline std::optional<int> Reap(pid_t child, bool block = true) {
    int status = 0;
    while (true) {
        const pid_t done = ::waitpid(child, &status, block ? 0 : WNOHANG);
        if (done == child) return status;
        if (done == 0) return std::nullopt;
        if (errno != EINTR) throw std::runtime_error("waitpid failed");
    }
}

// A shell's view of a wait status: the exit code, or 128 plus the signal.
inline int ExitCode(int waitStatus) {
    return WIFEXITED(waitStatus) ? WEXITSTATUS(waitStatus) : 128 + WTERMSIG(waitStatus);
}

}  // namespace kestrin::cli_process
