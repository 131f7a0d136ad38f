#include "core/export_target.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>

#include "core/error.h"
#include "core/file_error.h"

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

mode_t ProcessUmask() {
    static const mode_t mask = [] {
        const mode_t current = ::umask(0);
        ::umask(current);
        return current;
    }();
    return mask;
}

// The mode a freshly opened output file would get; a replaced file keeps its own.
mode_t ModeForTarget(const std::string& targetPath) {
    struct stat existing {};
    if (::stat(targetPath.c_str(), &existing) == 0 && S_ISREG(existing.st_mode)) {
        return existing.st_mode & 07777;
    }
    return 0666 & ~ProcessUmask();
}

bool IsDirectory(const std::string& path) {
    struct stat existing {};
    return ::stat(path.c_str(), &existing) == 0 && S_ISDIR(existing.st_mode);
}

}  // namespace

// A temporary file in the target's folder. The first error of any write, the
// mode change or the close is kept for Commit; after it nothing more is written.
class FolderTarget::DiskFile final : public OutputFile {
  public:
    DiskFile(std::string fileName, std::string targetPath, std::string tempPath, int descriptor)
        : OutputFile(std::move(fileName)),
          targetPath_(std::move(targetPath)),
          tempPath_(std::move(tempPath)),
          descriptor_(descriptor) {}
    ~DiskFile() override { Discard(); }
    DiskFile(const DiskFile&) = delete;
    DiskFile& operator=(const DiskFile&) = delete;

    const std::string& TargetPath() const { return targetPath_; }
    const std::string& TempPath() const { return tempPath_; }
    int ErrorNumber() const { return errorNumber_; }
    bool Pending() const { return tempExists_; }

    // Writes out the rest of the buffer and closes the file.
    void Finish() {
        Drain(BufferForDrain());
        if (descriptor_ < 0) return;
        if (::fchmod(descriptor_, ModeForTarget(targetPath_)) != 0) Record(errno);
        if (::close(descriptor_) != 0) Record(errno);
        descriptor_ = -1;
    }
    // The temporary now carries the target's name.
    void MarkCommitted() { tempExists_ = false; }
    // Closes and removes the temporary; later writes are dropped.
    void Discard() {
        if (descriptor_ >= 0) ::close(descriptor_);
        descriptor_ = -1;
        if (tempExists_) ::unlink(tempPath_.c_str());
        tempExists_ = false;
    }

  protected:
    void Drain(std::string& buffer) override {
        if (descriptor_ >= 0 && errorNumber_ == 0) WriteAll(buffer);
        buffer.clear();
    }

  private:
    void Record(int errorNumber) {
        if (errorNumber_ == 0) errorNumber_ = errorNumber;
    }
    void WriteAll(const std::string& bytes) {
        const char* next = bytes.data();
        std::size_t left = bytes.size();
        while (left > 0) {
            const ssize_t written = ::write(descriptor_, next, left);
            if (written < 0) {
                if (errno == EINTR) continue;
                Record(errno);
                return;
            }
            next += written;
            left -= static_cast<std::size_t>(written);
        }
    }

    std::string targetPath_;
    std::string tempPath_;
    int descriptor_;
    int errorNumber_ = 0;
    bool tempExists_ = true;
};

FolderTarget::FolderTarget(std::filesystem::path folder) : folder_(std::move(folder)) {}

FolderTarget::~FolderTarget() {
    Abandon();
}

OutputFile& FolderTarget::Create(const std::string& fileName) {
    const std::string targetPath = (folder_ / fileName).string();
    // In the target's own folder, so that Commit's rename never crosses file systems.
    std::string tempPath = (folder_ / ".kestrin-XXXXXX").string();
    const int descriptor = ::mkostemp(tempPath.data(), O_CLOEXEC);
    if (descriptor < 0) {
        const int errorNumber = errno;
        throw Error(FileErrorText(errorNumber, targetPath));
    }
    files_.push_back(std::make_unique<DiskFile>(fileName, targetPath, tempPath, descriptor));
    return *files_.back();
}

void FolderTarget::Commit() {
    for (auto& file : files_) {
        if (!file->Pending()) continue;
        file->Finish();
        if (file->ErrorNumber() != 0) Fail(file->ErrorNumber(), *file);
    }
    // rename() would replace the first files before it meets a folder in the
    // way of a later one; look first so that a refused export replaces nothing.
    for (auto& file : files_) {
        if (file->Pending() && IsDirectory(file->TargetPath())) Fail(EISDIR, *file);
    }
    for (auto& file : files_) {
        if (!file->Pending()) continue;
        if (std::rename(file->TempPath().c_str(), file->TargetPath().c_str()) != 0) {
            Fail(errno, *file);
        }
        file->MarkCommitted();
    }
}

void FolderTarget::Abandon() {
    for (auto& file : files_) file->Discard();
}

void FolderTarget::Fail(int errorNumber, const DiskFile& file) {
    Abandon();
    throw Error(FileErrorText(errorNumber, file.TargetPath()));
}

}  // namespace kestrin
