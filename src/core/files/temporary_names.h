// SPDX-License-Identifier: MIT
#pragma once

#include <string>
#include <string_view>

namespace kestrin {

// Every name that an export gives a file before the commit begins with this,
// and no output name may.
inline constexpr std::string_view kTemporaryPrefix = ".kestrin-";

// How a later export tells an abandoned temporary from a live one. A new
// file is named ".kestrin-<process id>-<10 random letters and digits>" and
// holds an exclusive flock (LockNewTemporary) from before anyone can take it
// for a leftover until its commit closes it. The commit does that while
// holding its exclusive lock on the folder, and keeps that lock until the
// files have their names or are gone; the older files it sets aside under
// such a name, or under it with ".old" appended, exist within that lock too,
// and are meant to go once the commit is over. The sweep
// (RemoveAbandonedTemporaries) runs under the same folder lock and removes
// only regular files of exactly these two forms that no one holds a lock on.
// An flock is seen by every process on the machine whatever its PID
// namespace. The process id in the name only keeps the names of two
// processes apart: it decides nothing, as a process in another PID namespace
// may have any id.
std::string NewTemporaryName();

// The name under which a commit that can neither swap nor link moves the
// older file at `target` aside: `temporaryName` with ".was." and the target
// appended. Its name stands empty until the new file takes it, so a sweep
// that finds such a file abandoned while `target` is absent puts it back
// there rather than removing it: an export killed between the two renames
// loses nothing. Where the target is too long for that, ".kept" is appended
// instead, which no sweep removes.
std::string MovedAsideName(const std::string& temporaryName, std::string_view target);

// A name of the first form with ".unlocked" appended, for the new files of a
// folder where a file cannot be locked: no sweep removes such a file, since
// nothing can show that it was abandoned.
std::string NewUnlockedTemporaryName();

enum class TemporaryLock {
    // The lock is held, and the name is still this file's.
    Held,
    // The name no longer leads to this file: a sweep removed it before the
    // lock was taken, or it cannot be looked up. Try again with a new name.
    Lost,
    // This file system cannot lock the file.
    Unsupported,
};

// Locks a temporary that `descriptor` has just created under `name` with
// O_CREAT | O_EXCL. The lock lasts until every descriptor of that opening is
// closed.
TemporaryLock LockNewTemporary(int folderDescriptor, const std::string& name, int descriptor);

// Deletes what killed exports left in the folder: the files named by
// NewTemporaryName, with or without ".old", that no one holds a lock on; and
// puts back a file named by MovedAsideName whose target is absent (or
// deletes it where the target has come back).
// Call it only while holding the folder's commit lock. A file that cannot be
// opened, locked or deleted is left for a later export rather than failing
// this one.
void RemoveAbandonedTemporaries(int folderDescriptor);

}  // namespace kestrin
