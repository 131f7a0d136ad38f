// SPDX-License-Identifier: MIT
#include "core/files/export_target.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <optional>
#include <stdexcept>
#include <system_error>
#include <thread>

#include "core/files/file_error.h"
#include "core/files/stop_signals.h"
#include "core/files/temporary_names.h"
#include "core/files/temporary_registry.h"
#include "core/support/error.h"
#include "core/support/text_format.h"

namespace kestrin {

OutputFile& MemoryTarget::Create(const std::string& fileName) {
    auto [entry, inserted] = files_.try_emplace(fileName);
    if (!inserted) throw std::logic_error("output file created twice: " + fileName);
    entry->second = std::make_unique<OutputFile>(fileName);
    order_.push_back(fileName);
    return *entry->second;
}

const std::string& MemoryTarget::Contents(const std::string& fileName) const {
    return files_.at(fileName)->Buffered();
}

namespace {

// What stands at a name. Only a file or a symbolic link may be replaced: a
// folder or a FIFO, device or socket is refused, as it would otherwise be
// hidden away under a temporary name with whatever it holds.
enum class EntryKind { None, Replaceable, Directory, Special };

bool Refused(EntryKind kind) {
    return kind == EntryKind::Directory || kind == EntryKind::Special;
}

std::string RefusalText(EntryKind kind, const std::string& path) {
    return kind == EntryKind::Directory ? FileErrorText(EISDIR, path) : SpecialFileText(path);
}

// What an output name holds before the commit replaces it.
struct OlderEntry {
    EntryKind kind = EntryKind::None;
    // The permission bits of a regular file. Never the set-id and sticky bits:
    // a file planted in a shared folder must not pass them on to a file with
    // the exporting user's owner and the picture's content.
    std::optional<mode_t> mode;
};

// Looks at the name itself, never through a symbolic link. Errors are left to
// the steps that put the new file in place, which report them.
OlderEntry InspectOlder(int folder, const std::string& name) {
    struct stat existing {};
    if (::fstatat(folder, name.c_str(), &existing, AT_SYMLINK_NOFOLLOW) != 0) return {};
    if (S_ISDIR(existing.st_mode)) return {EntryKind::Directory, std::nullopt};
    if (S_ISREG(existing.st_mode)) return {EntryKind::Replaceable, existing.st_mode & 0777};
    if (S_ISLNK(existing.st_mode)) return {EntryKind::Replaceable, std::nullopt};
    return {EntryKind::Special, std::nullopt};
}

// An exclusive lock on the folder's own descriptor for the length of a
// commit, so that two exports of one name end as one complete set. It leaves
// no lock file, and ends with the process if that is killed.
class FolderLock {
  public:
    explicit FolderLock(int folder) : folder_(folder) {}
    ~FolderLock() {
        if (locked_) ::flock(folder_, LOCK_UN);
    }
    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;

    // 0, or the error number.
    int Acquire() {
        while (::flock(folder_, LOCK_EX) != 0) {
            if (errno != EINTR) return errno;
        }
        locked_ = true;
        return 0;
    }

  private:
    int folder_;
    bool locked_ = false;
};

}  // namespace

// A temporary file in the target's folder, written in large blocks as the
// writers fill the buffer, and straight from a formatting thread's chunk. The
// first error of any write, the mode change or the close is kept for Commit;
// after it nothing more is written. The descriptor holds the file's lock
// (LockNewTemporary) until Seal, which only a commit calls: from then on the
// commit's folder lock keeps every sweep away, as it does for the asides.
class FolderTarget::DiskFile final : public OutputFile {
  public:
    DiskFile(std::string fileName, std::string targetPath, int folder, std::string tempName,
             int descriptor, RegisteredTemporary registration)
        : OutputFile(std::move(fileName)),
          targetPath_(std::move(targetPath)),
          folder_(folder),
          tempName_(std::move(tempName)),
          descriptor_(descriptor),
          registration_(std::move(registration)) {}
    ~DiskFile() override { Discard(); }
    DiskFile(const DiskFile&) = delete;
    DiskFile& operator=(const DiskFile&) = delete;

    const std::string& TargetPath() const { return targetPath_; }
    const std::string& TempName() const { return tempName_; }
    int ErrorNumber() const { return errorNumber_; }
    bool Pending() const { return tempExists_; }

    // Writes out the rest of the buffer.
    void Finish() { DrainBuffer(); }
    // Gives the file its mode, if any, and closes it.
    void Seal(std::optional<mode_t> mode) {
        if (descriptor_ < 0) return;
        if (mode && ::fchmod(descriptor_, *mode) != 0) Record(errno);
        if (::close(descriptor_) != 0) Record(errno);
        descriptor_ = -1;
    }
    // The temporary now carries the target's name.
    void MarkCommitted() {
        tempExists_ = false;
        registration_.Release();
    }
    // Removes and closes the temporary; later writes are dropped. The name
    // goes first, so that it is never there unlocked outside a commit.
    void Discard() {
        if (tempExists_) ::unlinkat(folder_, tempName_.c_str(), 0);
        tempExists_ = false;
        registration_.Release();
        if (descriptor_ >= 0) ::close(descriptor_);
        descriptor_ = -1;
    }

    void AppendBlock(std::string_view text) override {
        DrainBuffer();
        Write(text);
    }
    void AppendBlocks(std::span<const std::string_view> texts) override {
        DrainBuffer();
        WriteAll(texts);
    }

  protected:
    bool Drain(std::string& buffer, std::size_t size) override {
        Write(std::string_view(buffer.data(), size));
        return true;
    }

  private:
    void Record(int errorNumber) {
        if (errorNumber_ == 0) errorNumber_ = errorNumber;
    }
    void Write(std::string_view bytes) {
        if (descriptor_ < 0 || errorNumber_ != 0) return;
        while (!bytes.empty()) {
            const ssize_t written = ::write(descriptor_, bytes.data(), bytes.size());
            if (written < 0) {
                if (errno == EINTR) continue;
                Record(errno);
                return;
            }
            bytes.remove_prefix(static_cast<std::size_t>(written));
        }
    }
    // Several texts in as few calls as the system allows: a write of a few
    // MiB costs the file system less than the same bytes in pieces.
    void WriteAll(std::span<const std::string_view> texts) {
        constexpr std::size_t kMaxPieces = 64;
        while (!texts.empty() && descriptor_ >= 0 && errorNumber_ == 0) {
            std::array<iovec, kMaxPieces> pieces;
            const std::size_t count = std::min(texts.size(), kMaxPieces);
            for (std::size_t i = 0; i < count; ++i) {
                pieces[i] = {const_cast<char*>(texts[i].data()), texts[i].size()};
            }
            const ssize_t written = ::writev(descriptor_, pieces.data(), static_cast<int>(count));
            if (written < 0) {
                if (errno == EINTR) continue;
                Record(errno);
                return;
            }
            // The texts written whole; the rest of one cut short the usual way.
            auto left = static_cast<std::size_t>(written);
            while (!texts.empty() && left >= texts.front().size()) {
                left -= texts.front().size();
                texts = texts.subspan(1);
            }
            if (left > 0) {
                Write(texts.front().substr(left));
                texts = texts.subspan(1);
            }
        }
    }

    std::string targetPath_;
    int folder_;
    std::string tempName_;
    int descriptor_;
    RegisteredTemporary registration_;
    int errorNumber_ = 0;
    bool tempExists_ = true;
};

// One file put in place by Commit, with the second name that keeps its older
// file until the commit is over.
struct FolderTarget::Placed {
    const DiskFile* file;
    std::string asideName;
    bool hasAside = false;
    RegisteredTemporary registration;
};

FolderTarget::FolderTarget(std::filesystem::path folder) : folder_(std::move(folder)) {}

FolderTarget::~FolderTarget() {
    Abandon();
    if (remover_.joinable()) remover_.join();
    // The registrations name the folder's descriptor.
    asides_.clear();
    files_.clear();
    if (folderDescriptor_ >= 0) ::close(folderDescriptor_);
}

void FolderTarget::OpenFolder(const std::string& targetPath) {
    folderDescriptor_ = ::open(folder_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folderDescriptor_ < 0) throw Error(ErrorKind::FileSystem, FileErrorText(errno, targetPath));
}

OutputFile& FolderTarget::Create(const std::string& fileName) {
    const std::string targetPath = (folder_ / fileName).string();
    // A folder in the name would place the file outside the target's folder.
    if (LeavesFolder(fileName)) {
        throw Error(ErrorKind::FileSystem, FileErrorText(EINVAL, targetPath));
    }
    for (const auto& file : files_) {
        if (file->FileName() == fileName) {
            throw std::logic_error("output file created twice: " + fileName);
        }
    }
    if (folderDescriptor_ < 0) OpenFolder(targetPath);
    // In the target's own folder, so that Commit's renames never cross file
    // systems; mode 0666, so that the umask applies as to any new file.
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string tempName = temporariesLock_ ? NewTemporaryName() : NewUnlockedTemporaryName();
        RegisteredTemporary registration(folderDescriptor_, tempName);
        const int descriptor = ::openat(folderDescriptor_, tempName.c_str(),
                                        O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (descriptor < 0) {
            if (errno != EEXIST)
                throw Error(ErrorKind::FileSystem, FileErrorText(errno, targetPath));
            continue;
        }
        if (temporariesLock_) {
            const TemporaryLock lock = LockNewTemporary(folderDescriptor_, tempName, descriptor);
            if (lock == TemporaryLock::Unsupported) {
                // Unlocked under this name it could pass for a leftover; the
                // export goes on under names that no sweep takes.
                ::unlinkat(folderDescriptor_, tempName.c_str(), 0);
                temporariesLock_ = false;
            }
            if (lock != TemporaryLock::Held) {
                ::close(descriptor);
                continue;
            }
        }
        files_.push_back(std::make_unique<DiskFile>(fileName, targetPath, folderDescriptor_,
                                                    std::move(tempName), descriptor,
                                                    std::move(registration)));
        return *files_.back();
    }
    throw Error(ErrorKind::FileSystem, FileErrorText(EEXIST, targetPath));
}

void FolderTarget::Commit() {
    const DiskFile* first = nullptr;
    for (auto& file : files_) {
        if (!file->Pending()) continue;
        if (first == nullptr) first = file.get();
        file->Finish();
        if (file->ErrorNumber() != 0) Fail(file->ErrorNumber(), *file);
    }
    if (first == nullptr) return;

    FolderLock lock(folderDescriptor_);
    if (const int errorNumber = lock.Acquire(); errorNumber != 0) Fail(errorNumber, *first);
    RemoveAbandonedTemporaries(folderDescriptor_);
    // A folder in the way of a later file would only show at its rename; look
    // first so that a refused export replaces nothing.
    for (auto& file : files_) {
        if (!file->Pending()) continue;
        const OlderEntry older = InspectOlder(folderDescriptor_, file->FileName());
        if (Refused(older.kind)) {
            Abandon();
            throw Error(ErrorKind::FileSystem, RefusalText(older.kind, file->TargetPath()));
        }
        file->Seal(older.mode);
        if (file->ErrorNumber() != 0) Fail(file->ErrorNumber(), *file);
    }
    // A stop signal between two renames would leave a mixed set, and take
    // the older files' extra names with it: it waits for the renames, or
    // the rollback, to be over.
    const StopSignalHold hold;
    PlaceAll();
}

// Each new file takes its name in one step, so that the name never stands
// half written, and its older file keeps a second name until the commit is
// over, so that a failure part way restores every file already replaced.
// Where the file system can, the new file and the older one swap names:
// replacing a name outright makes ext4 write the new file's data out at once,
// which takes longer than writing it. Elsewhere (NFS, SMB and shared folders
// refuse the swap) the older file gets a link first and the rename then
// replaces it. FAT and exFAT have neither: there the older file is renamed
// aside and the new one into the freed name, which stands empty in between.
// Whatever was kept aside is looked at before the new file stays: a folder
// or a special file that took the name after Commit's check goes back.
void FolderTarget::PlaceAll() {
    std::vector<Placed> placed;
    const auto failWith = [&](const std::string& text) {
        const std::string rollback = RestoreOlderFiles(placed);
        Abandon();
        throw Error(ErrorKind::FileSystem, text + rollback);
    };
    const int folder = folderDescriptor_;
    for (auto& file : files_) {
        if (!file->Pending()) continue;
        const char* target = file->FileName().c_str();
        const char* temp = file->TempName().c_str();
        const auto fail = [&](int errorNumber) {
            failWith(FileErrorText(errorNumber, file->TargetPath()));
        };
        Placed step{file.get(), file->TempName(), false, {}};
        step.registration = RegisteredTemporary(folder, step.asideName);
        enum class Kept { Nothing, Swapped, Linked, MovedAside } kept = Kept::Nothing;
        if (placement_ == Placement::Exchange) {
            if (::renameat2(folder, temp, folder, target, RENAME_EXCHANGE) == 0) {
                kept = Kept::Swapped;
            } else if (errno == EINVAL || errno == ENOSYS) {
                placement_ = Placement::Link;
            } else if (errno != ENOENT) {
                fail(errno);
            }
        }
        if (placement_ != Placement::Exchange) {
            step.asideName = file->TempName() + ".old";
            step.registration = RegisteredTemporary(folder, step.asideName);
        }
        if (placement_ == Placement::Link) {
            if (::linkat(folder, target, folder, step.asideName.c_str(), 0) == 0) {
                kept = Kept::Linked;
            } else if (errno == EPERM || errno == EOPNOTSUPP || errno == ENOSYS) {
                // No hard links here, or a folder at the name: moving it aside
                // tells which, and brings a folder back.
                placement_ = Placement::MoveAside;
            } else if (errno != ENOENT) {
                // Anything but "no older file" may hide one: replace nothing.
                fail(errno);
            }
        }
        if (placement_ == Placement::MoveAside) {
            step.asideName = MovedAsideName(file->TempName(), file->FileName());
            step.registration = RegisteredTemporary(folder, step.asideName);
            if (::renameat(folder, target, folder, step.asideName.c_str()) == 0) {
                kept = Kept::MovedAside;
            } else if (errno != ENOENT) {
                fail(errno);
            }
        }
        if (kept != Kept::Nothing) {
            if (const EntryKind older = InspectOlder(folder, step.asideName).kind; Refused(older)) {
                const std::string refusal = RefusalText(older, file->TargetPath());
                if (kept == Kept::Linked) {
                    // The name still holds it; only the extra name goes.
                    ::unlinkat(folder, step.asideName.c_str(), 0);
                    failWith(refusal);
                }
                if (kept == Kept::Swapped) {
                    if (::renameat2(folder, temp, folder, target, RENAME_EXCHANGE) == 0) {
                        failWith(refusal);
                    }
                    // The new file stays at the name until the rollback.
                    file->MarkCommitted();
                }
                // The rollback, latest first, puts it back at its name.
                step.hasAside = true;
                placed.push_back(std::move(step));
                failWith(refusal);
            }
        }
        if (kept != Kept::Swapped && ::renameat(folder, temp, folder, target) != 0) {
            const int errorNumber = errno;
            // A linked name still holds the older file; should this fail, the
            // extra name is a leftover for a later commit to remove. A name
            // moved aside gets its older file back with the others.
            if (kept == Kept::Linked) ::unlinkat(folder, step.asideName.c_str(), 0);
            if (kept == Kept::MovedAside) {
                step.hasAside = true;
                placed.push_back(std::move(step));
            }
            fail(errorNumber);
        }
        step.hasAside = kept != Kept::Nothing;
        file->MarkCommitted();
        placed.push_back(std::move(step));
    }
    RemoveAsidesInBackground(std::move(placed));
}

// Undoes `placed`, latest first. Returns the sentences that tell where the
// content of a name now is when it could not be put back; empty when all was.
std::string FolderTarget::RestoreOlderFiles(std::vector<Placed>& placed) {
    std::string unrestored;
    bool olderFileAside = false;
    for (auto it = placed.rbegin(); it != placed.rend(); ++it) {
        const std::string& target = it->file->FileName();
        const std::string& targetPath = it->file->TargetPath();
        if (it->hasAside) {
            if (::renameat(folderDescriptor_, it->asideName.c_str(), folderDescriptor_,
                           target.c_str()) != 0) {
                // The only copy of the older file: no signal may remove it now.
                it->registration.Release();
                unrestored += FormatText(" %s의 이전 내용은 %s에 남아 있습니다.",
                                         {targetPath, (folder_ / it->asideName).string()});
                olderFileAside = true;
            }
        } else if (::unlinkat(folderDescriptor_, target.c_str(), 0) != 0 && errno != ENOENT) {
            unrestored += FormatText(" %1에는 이번에 만든 파일이 남아 있습니다.", {targetPath});
        }
    }
    // By its name it is a temporary, which the next commit into the folder
    // removes.
    if (olderFileAside) unrestored += " 다음 내보내기에서 지워지기 전에 옮겨 두십시오.";
    return unrestored;
}

void FolderTarget::RemoveAsidesInBackground(std::vector<Placed> placed) {
    if (remover_.joinable()) remover_.join();
    std::erase_if(placed, [](const Placed& step) { return !step.hasAside; });
    // Kept with their registrations until the target goes, so that a signal
    // meanwhile still finds the names.
    asides_ = std::move(placed);
    if (asides_.empty()) return;
    // An extra name that cannot be deleted stays as a leftover, which a later
    // commit into the folder removes.
    const auto remove = [this] {
        for (const Placed& step : asides_) ::unlinkat(folderDescriptor_, step.asideName.c_str(), 0);
    };
    try {
        remover_ = std::thread(remove);
    } catch (const std::system_error&) {
        remove();
    }
}

void FolderTarget::Abandon() {
    for (auto& file : files_) file->Discard();
}

void FolderTarget::Fail(int errorNumber, const DiskFile& file) {
    Abandon();
    throw Error(ErrorKind::FileSystem, FileErrorText(errorNumber, file.TargetPath()));
}

}  // namespace kestrin
