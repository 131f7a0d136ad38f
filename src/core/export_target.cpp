#include "core/export_target.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <optional>
#include <random>
#include <stdexcept>
#include <system_error>
#include <thread>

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

// A replaced file keeps its mode; a new one has what the process's umask
// left of 0666 when it was created.
std::optional<mode_t> ModeOfExisting(const std::string& targetPath) {
    struct stat existing {};
    if (::stat(targetPath.c_str(), &existing) == 0 && S_ISREG(existing.st_mode)) {
        return existing.st_mode & 07777;
    }
    return std::nullopt;
}

// Creates a file of a fresh name in `folder`, the way mkstemp does, but with
// mode 0666 so that the umask applies as to any new file. Returns the
// descriptor, or -1 with errno set.
int CreateTemporary(const std::filesystem::path& folder, std::string& path) {
    static constexpr char kLetters[] =
        "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    thread_local std::mt19937_64 generator{std::random_device{}()};
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string name = ".kestrin-";
        for (int i = 0; i < 10; ++i) name += kLetters[generator() % (sizeof kLetters - 1)];
        path = (folder / name).string();
        const int descriptor = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (descriptor >= 0 || errno != EEXIST) return descriptor;
    }
    errno = EEXIST;
    return -1;
}

bool IsDirectory(const std::string& path) {
    struct stat existing {};
    return ::stat(path.c_str(), &existing) == 0 && S_ISDIR(existing.st_mode);
}

}  // namespace

// A temporary file in the target's folder. Full blocks go to a writer thread
// while the writers format the next one, so formatting and the system's
// copying overlap; two blocks are the whole memory it holds. The first error
// of any write, the mode change or the close is kept for Commit; after it
// nothing more is written.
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
    // Only read once the writer thread has stopped.
    int ErrorNumber() const { return errorNumber_; }
    bool Pending() const { return tempExists_; }

    // Writes out the rest of the buffer and closes the file.
    void Finish() {
        DrainBuffer();
        StopWriter();
        if (descriptor_ < 0) return;
        const std::optional<mode_t> mode = ModeOfExisting(targetPath_);
        if (mode && ::fchmod(descriptor_, *mode) != 0) Record(errno);
        if (::close(descriptor_) != 0) Record(errno);
        descriptor_ = -1;
    }
    // The temporary now carries the target's name.
    void MarkCommitted() { tempExists_ = false; }
    // Closes and removes the temporary; later writes are dropped.
    void Discard() {
        StopWriter();
        if (descriptor_ >= 0) ::close(descriptor_);
        descriptor_ = -1;
        if (tempExists_) ::unlink(tempPath_.c_str());
        tempExists_ = false;
    }

  protected:
    bool Drain(std::string& buffer, std::size_t size) override {
        if (descriptor_ < 0 || size == 0) return true;
        if (!writer_.joinable() && !stopped_) StartWriter();
        if (!writer_.joinable()) {
            if (errorNumber_ == 0) Record(WriteAll(std::string_view(buffer.data(), size)));
            return true;
        }
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [this] { return inFlightSize_ == 0; });
        if (errorNumber_ != 0) return true;
        // The writers carry on in the block just written out.
        buffer.swap(inFlight_);
        inFlightSize_ = size;
        changed_.notify_all();
        return true;
    }

  private:
    void StartWriter() {
        try {
            writer_ = std::thread([this] { WriterLoop(); });
        } catch (const std::system_error&) {
            stopped_ = true;  // no thread to be had: write in place instead
        }
    }
    void WriterLoop() {
        std::unique_lock lock(mutex_);
        while (true) {
            changed_.wait(lock, [this] { return inFlightSize_ != 0 || stopping_; });
            if (inFlightSize_ == 0) return;
            lock.unlock();
            const int errorNumber = WriteAll(std::string_view(inFlight_.data(), inFlightSize_));
            lock.lock();
            Record(errorNumber);
            inFlightSize_ = 0;
            changed_.notify_all();
        }
    }
    // Waits for the block in flight, then ends the thread.
    void StopWriter() {
        if (writer_.joinable()) {
            {
                std::lock_guard lock(mutex_);
                stopping_ = true;
            }
            changed_.notify_all();
            writer_.join();
        }
        stopped_ = true;
    }
    // While the writer thread lives, only under the mutex.
    void Record(int errorNumber) {
        if (errorNumber_ == 0) errorNumber_ = errorNumber;
    }
    // The error number of the first failed write, or 0.
    int WriteAll(std::string_view bytes) const {
        const char* next = bytes.data();
        std::size_t left = bytes.size();
        while (left > 0) {
            const ssize_t written = ::write(descriptor_, next, left);
            if (written < 0) {
                if (errno == EINTR) continue;
                return errno;
            }
            next += written;
            left -= static_cast<std::size_t>(written);
        }
        return 0;
    }

    std::string targetPath_;
    std::string tempPath_;
    int descriptor_;
    int errorNumber_ = 0;
    bool tempExists_ = true;

    std::thread writer_;
    bool stopped_ = false;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::string inFlight_;
    std::size_t inFlightSize_ = 0;  // nonzero while the writer thread has a block
    bool stopping_ = false;
};

FolderTarget::FolderTarget(std::filesystem::path folder) : folder_(std::move(folder)) {}

FolderTarget::~FolderTarget() {
    Abandon();
}

OutputFile& FolderTarget::Create(const std::string& fileName) {
    const std::string targetPath = (folder_ / fileName).string();
    // A folder in the name would place the file outside the target's folder.
    if (fileName.find('/') != std::string::npos || fileName.find('\0') != std::string::npos) {
        throw Error(FileErrorText(EINVAL, targetPath));
    }
    // In the target's own folder, so that Commit's rename never crosses file systems.
    std::string tempPath;
    const int descriptor = CreateTemporary(folder_, tempPath);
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
    // A folder in the way of a later file would only show at its rename; look
    // first so that a refused export replaces nothing.
    for (auto& file : files_) {
        if (file->Pending() && IsDirectory(file->TargetPath())) Fail(EISDIR, *file);
    }

    // Each older file is first moved aside, then the new one takes its name.
    // Renaming over an existing file makes ext4 write the new file's data out
    // at once, which took longer than writing it; and with the older files at
    // hand a failure part way restores every file this export had replaced.
    struct Placed {
        const DiskFile* file;
        std::optional<std::string> asidePath;
    };
    std::vector<Placed> placed;
    const auto restore = [&placed] {
        for (auto it = placed.rbegin(); it != placed.rend(); ++it) {
            const std::string& target = it->file->TargetPath();
            if (it->asidePath) {
                std::rename(it->asidePath->c_str(), target.c_str());
            } else {
                ::unlink(target.c_str());
            }
        }
    };
    for (auto& file : files_) {
        if (!file->Pending()) continue;
        const std::string& target = file->TargetPath();
        std::optional<std::string> asidePath = file->TempPath() + ".old";
        // Without an older file, or where the file system cannot refuse to
        // replace, the plain rename below replaces in one step.
        if (::renameat2(AT_FDCWD, target.c_str(), AT_FDCWD, asidePath->c_str(), RENAME_NOREPLACE) !=
            0) {
            asidePath.reset();
        }
        if (std::rename(file->TempPath().c_str(), target.c_str()) != 0) {
            const int errorNumber = errno;
            if (asidePath) std::rename(asidePath->c_str(), target.c_str());
            restore();
            Fail(errorNumber, *file);
        }
        file->MarkCommitted();
        placed.push_back({file.get(), std::move(asidePath)});
    }
    for (const Placed& done : placed) {
        if (done.asidePath) ::unlink(done.asidePath->c_str());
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
