// SPDX-License-Identifier: MIT
#pragma once

#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "core/files/output_file.h"

namespace kestrin {

// Whether a file of this name would land outside a target's folder: a folder
// separator takes it elsewhere, and a NUL would cut the name short there.
constexpr bool LeavesFolder(std::string_view fileName) {
    return fileName.find('/') != std::string_view::npos ||
           fileName.find('\0') != std::string_view::npos;
}

// The files of one export. They appear together at Commit, or not at all.
class ExportTarget {
  public:
    virtual ~ExportTarget() = default;
    // The file stays valid until the target is destroyed. Names are plain file
    // names without a folder, each created at most once. Throws Error with the
    // user's text when the file cannot be made at all.
    virtual OutputFile& Create(const std::string& fileName) = 0;
    // Makes every created file visible under its name, replacing older files.
    // Throws Error with the user's text when any file failed.
    virtual void Commit() = 0;
    // Gives up the export: nothing created so far becomes visible.
    virtual void Abandon() {}
};

// Keeps the files in memory: for tests and for callers that want the bytes.
class MemoryTarget : public ExportTarget {
  public:
    OutputFile& Create(const std::string& fileName) override;
    void Commit() override { committed_ = true; }

    bool Committed() const { return committed_; }
    // File names in the order they were created.
    const std::vector<std::string>& FileNames() const { return order_; }
    // The whole contents of a created file; throws std::out_of_range when absent.
    const std::string& Contents(const std::string& fileName) const;

  private:
    std::map<std::string, std::unique_ptr<OutputFile>> files_;
    std::vector<std::string> order_;
    bool committed_ = false;
};

// Writes each file to a hidden temporary in `folder` and puts them in place at
// Commit, one name after the other, while holding an exclusive lock on the
// folder so that exports into it commit one at a time. Every output name holds
// a complete file at every moment: its older file until the new one replaces
// it in a single rename. FAT and exFAT can neither swap two names nor link a
// file: there the older file is renamed aside first, and the name is absent
// for the instant between the two renames. When any step fails, the names
// already replaced get their older files back and the error says so if that
// cannot be done. Temporaries of a failed or abandoned export are removed;
// those of a killed one by the next commit into the folder (temporary_names.h
// tells how). A stop signal that arrives during the renames waits for them to
// end (see StopSignalHold). A replaced file's permission bits carry over; a
// symbolic link at an output name is replaced, not followed. A folder, FIFO,
// device or socket at an output name is refused and left where it is, also
// one that takes an older file's place during the commit.
class FolderTarget : public ExportTarget {
  public:
    explicit FolderTarget(std::filesystem::path folder);
    ~FolderTarget() override;
    FolderTarget(const FolderTarget&) = delete;
    FolderTarget& operator=(const FolderTarget&) = delete;

    OutputFile& Create(const std::string& fileName) override;
    void Commit() override;
    void Abandon() override;

  private:
    class DiskFile;
    struct Placed;
    [[noreturn]] void Fail(int errorNumber, const DiskFile& file);
    void OpenFolder(const std::string& targetPath);
    void PlaceAll();
    std::string RestoreOlderFiles(std::vector<Placed>& placed);
    void RemoveAsidesInBackground(std::vector<Placed> placed);

    std::filesystem::path folder_;
    int folderDescriptor_ = -1;
    std::vector<std::unique_ptr<DiskFile>> files_;
    // Cleared once the folder's file system fails to lock a new file.
    bool temporariesLock_ = true;
    // How PlaceAll keeps an older file, learnt from the folder's file system
    // by the first file that needs it and kept for the rest.
    enum class Placement { Exchange, Link, MoveAside };
    Placement placement_ = Placement::Exchange;
    // The older files' extra names after a commit, which remover_ deletes:
    // freeing a large file's blocks takes longer than the rest of the commit.
    std::vector<Placed> asides_;
    std::thread remover_;
};

}  // namespace kestrin
