#pragma once

// Starting the built kestrin-cli from the tests and waiting for it to end.

#include <fcntl.h>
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
};

// Starts kestrin-cli with `arguments` and returns without waiting for it.
inline pid_t StartCli(std::vector<std::string> arguments, const Streams& streams = {}) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (!streams.workingFolder.empty()) {
        posix_spawn_file_actions_addchdir_np(&actions, streams.workingFolder.c_str());
    }
    posix_spawn_file_actions_addopen(&actions, 1, streams.outPath.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, 2, streams.errPath.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0600);
    arguments.insert(arguments.begin(), KESTRIN_CLI_PATH);
    std::vector<char*> argv;
    for (std::string& argument : arguments) argv.push_back(argument.data());
    argv.push_back(nullptr);
    pid_t child = 0;
    const int spawned =
        posix_spawn(&child, KESTRIN_CLI_PATH, &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) throw std::runtime_error("cannot start " KESTRIN_CLI_PATH);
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
