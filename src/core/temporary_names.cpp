#include "core/temporary_names.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <random>
#include <vector>

namespace kestrin {

namespace {

constexpr std::string_view kPrefix = ".kestrin-";

}  // namespace

std::string NewTemporaryName() {
    static constexpr char kLetters[] =
        "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    thread_local std::mt19937_64 generator{std::random_device{}()};
    std::string name(kPrefix);
    name += std::to_string(::getpid());
    name += '-';
    for (int i = 0; i < 10; ++i) name += kLetters[generator() % (sizeof kLetters - 1)];
    return name;
}

std::optional<pid_t> TemporaryOwner(std::string_view name) {
    if (!name.starts_with(kPrefix)) return std::nullopt;
    const char* const digits = name.data() + kPrefix.size();
    const char* const end = name.data() + name.size();
    if (digits == end || *digits < '1' || *digits > '9') return std::nullopt;
    pid_t owner = 0;
    const auto [stop, problem] = std::from_chars(digits, end, owner);
    // Only a positive id: kill() with 0 or less would address process groups.
    if (problem != std::errc{} || owner <= 0 || stop == end || *stop != '-') return std::nullopt;
    return owner;
}

void RemoveLeftoversOfEndedProcesses(int folderDescriptor) {
    // A descriptor of its own: reading the folder moves the descriptor's offset.
    const int listing = ::openat(folderDescriptor, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (listing < 0) return;
    DIR* const folder = ::fdopendir(listing);
    if (folder == nullptr) {
        ::close(listing);
        return;
    }
    const pid_t self = ::getpid();
    std::vector<std::string> leftovers;
    while (const dirent* entry = ::readdir(folder)) {
        const std::optional<pid_t> owner = TemporaryOwner(entry->d_name);
        // ESRCH alone proves the process gone; EPERM means it lives under another user.
        if (owner && *owner != self && ::kill(*owner, 0) != 0 && errno == ESRCH) {
            leftovers.emplace_back(entry->d_name);
        }
    }
    ::closedir(folder);
    for (const std::string& name : leftovers) ::unlinkat(folderDescriptor, name.c_str(), 0);
}

}  // namespace kestrin
