// SPDX-License-Identifier: MIT
#include "core/files/temporary_names.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <climits>
#include <cstdio>
#include <optional>
#include <random>
#include <vector>

namespace kestrin {

namespace {

constexpr std::size_t kRandomLength = 10;
constexpr std::string_view kAsideSuffix = ".old";
constexpr std::string_view kUnlockedSuffix = ".unlocked";
constexpr std::string_view kMovedAsideInfix = ".was.";
constexpr std::string_view kKeptSuffix = ".kept";

bool IsNameLetter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

// What a sweep does with a name of ours that no one holds a lock on.
struct SweptName {
    // Empty: the file goes. Otherwise the older file's own name, where it
    // goes back when that name is free.
    std::string movedFrom;
};

// Exactly what NewTemporaryName makes, with ".old" or MovedAsideName's
// ending or nothing after it: a process id written without a leading zero,
// a dash and ten letters or digits.
std::optional<SweptName> ParseSweptName(std::string_view name) {
    if (!name.starts_with(kTemporaryPrefix)) return std::nullopt;
    name.remove_prefix(kTemporaryPrefix.size());
    if (name.empty() || name.front() < '1' || name.front() > '9') return std::nullopt;
    pid_t id = 0;
    const auto [stop, problem] = std::from_chars(name.data(), name.data() + name.size(), id);
    if (problem != std::errc{}) return std::nullopt;
    name.remove_prefix(static_cast<std::size_t>(stop - name.data()));
    if (!name.starts_with('-')) return std::nullopt;
    name.remove_prefix(1);
    if (name.size() < kRandomLength) return std::nullopt;
    for (std::size_t i = 0; i < kRandomLength; ++i) {
        if (!IsNameLetter(name[i])) return std::nullopt;
    }
    name.remove_prefix(kRandomLength);
    if (name.empty() || name == kAsideSuffix) return SweptName{};
    // Output names never begin with the prefix, so this one cannot lead to
    // another temporary.
    if (name.starts_with(kMovedAsideInfix) && name.size() > kMovedAsideInfix.size() &&
        !name.substr(kMovedAsideInfix.size()).starts_with(kTemporaryPrefix)) {
        return SweptName{std::string(name.substr(kMovedAsideInfix.size()))};
    }
    return std::nullopt;
}

bool SameFile(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// Puts an abandoned older file back at its free name, or removes it when the
// name holds a file again. Never over an entry: a user's file may have
// taken the name since.
void PutBack(int folder, const std::string& name, const std::string& movedFrom) {
    if (::renameat2(folder, name.c_str(), folder, movedFrom.c_str(), RENAME_NOREPLACE) == 0) {
        return;
    }
    if (errno == EEXIST) {
        ::unlinkat(folder, name.c_str(), 0);
        return;
    }
    if (errno != EINVAL && errno != ENOSYS) return;
    // Without RENAME_NOREPLACE: the commit lock keeps other exports out
    // between the look and the rename.
    struct stat existing {};
    if (::fstatat(folder, movedFrom.c_str(), &existing, AT_SYMLINK_NOFOLLOW) == 0) {
        ::unlinkat(folder, name.c_str(), 0);
    } else if (errno == ENOENT) {
        ::renameat(folder, name.c_str(), folder, movedFrom.c_str());
    }
}

// The lock is tried shared: that still fails while the owner holds its
// exclusive lock, and NFS grants a shared lock on a file opened only for
// reading. The name is removed while the lock is held, which is what lets
// LockNewTemporary close the gap between creating a file and locking it.
void SweepIfAbandoned(int folder, const std::string& name, const SweptName& swept) {
    struct stat seen {};
    // Only regular files are ever temporaries; opening anything else, a
    // device above all, could have effects of its own.
    if (::fstatat(folder, name.c_str(), &seen, AT_SYMLINK_NOFOLLOW) != 0 ||
        !S_ISREG(seen.st_mode)) {
        return;
    }
    const int descriptor =
        ::openat(folder, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (descriptor < 0) return;
    struct stat opened {};
    if (::fstat(descriptor, &opened) == 0 && SameFile(opened, seen) &&
        ::flock(descriptor, LOCK_SH | LOCK_NB) == 0) {
        if (swept.movedFrom.empty()) {
            ::unlinkat(folder, name.c_str(), 0);
        } else {
            PutBack(folder, name, swept.movedFrom);
        }
    }
    ::close(descriptor);
}

}  // namespace

std::string NewTemporaryName() {
    static constexpr char kLetters[] =
        "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    thread_local std::mt19937_64 generator{std::random_device{}()};
    std::string name(kTemporaryPrefix);
    name += std::to_string(::getpid());
    name += '-';
    for (std::size_t i = 0; i < kRandomLength; ++i) {
        name += kLetters[generator() % (sizeof kLetters - 1)];
    }
    return name;
}

std::string MovedAsideName(const std::string& temporaryName, std::string_view target) {
    std::string name = temporaryName;
    if (name.size() + kMovedAsideInfix.size() + target.size() > NAME_MAX) {
        return name.append(kKeptSuffix);
    }
    return name.append(kMovedAsideInfix).append(target);
}

std::string NewUnlockedTemporaryName() {
    return NewTemporaryName().append(kUnlockedSuffix);
}

// A sweep may look at the file between its creation and the lock, find it
// unlocked and remove it. It removes the name while holding its own lock, so
// the lock here is granted either before the sweep tries its lock, which then
// fails, or after the sweep has let go, and then the name is gone. Finding
// the name still leading to this file once the lock is held is proof that no
// sweep can remove it any more.
TemporaryLock LockNewTemporary(int folderDescriptor, const std::string& name, int descriptor) {
    while (::flock(descriptor, LOCK_EX) != 0) {
        if (errno != EINTR) return TemporaryLock::Unsupported;
    }
    struct stat locked {};
    struct stat named {};
    if (::fstat(descriptor, &locked) != 0 ||
        ::fstatat(folderDescriptor, name.c_str(), &named, AT_SYMLINK_NOFOLLOW) != 0 ||
        !SameFile(locked, named)) {
        return TemporaryLock::Lost;
    }
    return TemporaryLock::Held;
}

void RemoveAbandonedTemporaries(int folderDescriptor) {
    // A descriptor of its own: reading the folder moves the descriptor's offset.
    const int listing = ::openat(folderDescriptor, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (listing < 0) return;
    DIR* const folder = ::fdopendir(listing);
    if (folder == nullptr) {
        ::close(listing);
        return;
    }
    std::vector<std::pair<std::string, SweptName>> candidates;
    while (const dirent* entry = ::readdir(folder)) {
        if (std::optional<SweptName> swept = ParseSweptName(entry->d_name)) {
            candidates.emplace_back(entry->d_name, std::move(*swept));
        }
    }
    ::closedir(folder);
    for (const auto& [name, swept] : candidates) SweepIfAbandoned(folderDescriptor, name, swept);
}

}  // namespace kestrin
