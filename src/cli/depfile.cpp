// SPDX-License-Identifier: MIT
#include "cli/depfile.h"

#include <algorithm>

#include "core/support/error.h"

namespace kestrin::cli {

namespace {

// Paths are compared as text, so "a.png" and "./a.png" count as two. A repeat keeps its first
// place in the order.
void AddOnce(std::vector<std::string>& paths, const std::string& path) {
    if (std::find(paths.begin(), paths.end(), path) == paths.end()) paths.push_back(path);
}

void AppendEscaped(std::string& rule, const std::string& path) {
    // Make has no escape for these.
    if (path.find_first_of("\n\r\t") != std::string::npos) {
        throw Error(ErrorKind::Unsupported,
                    "a dependency file cannot name a path with a tab or a line break: " + path);
    }
    for (std::size_t i = 0; i < path.size(); ++i) {
        const char c = path[i];
        if (c == ' ' || c == '#') {
            // Backslashes before an escaped character are doubled, so that
            // the reader takes them as part of the name.
            for (std::size_t j = i; j > 0 && path[j - 1] == '\\'; --j) rule += '\\';
            rule += '\\';
        } else if (c == '$') {
            rule += '$';
        }
        rule += c;
    }
}

}  // namespace

void Dependencies::AddInput(const std::string& path) {
    AddOnce(inputs_, path);
}

void Dependencies::AddOutput(const std::string& path) {
    AddOnce(outputs_, path);
}

std::string MakeRule(const Dependencies& dependencies) {
    std::string rule;
    for (const std::string& output : dependencies.Outputs()) {
        if (!rule.empty()) rule += ' ';
        AppendEscaped(rule, output);
    }
    rule += ':';
    for (const std::string& input : dependencies.Inputs()) {
        // The backslash before the line break continues the rule, so each input gets its own line.
        rule += " \\\n  ";
        AppendEscaped(rule, input);
    }
    rule += '\n';
    return rule;
}

void WriteWholeFile(const std::string& path, const std::string& text) {
    const std::filesystem::path file(path);
    // A bare file name has an empty parent path, hence the current folder.
    FolderTarget target(file.has_parent_path() ? file.parent_path() : ".");
    target.Create(file.filename().string()).Append(text);
    target.Commit();
}

OutputFile& RecordingTarget::Create(const std::string& fileName) {
    OutputFile& file = target_.Create(fileName);
    // Recorded only once the target's Create has returned, so a throw leaves no path behind.
    // Folder "build" gives "build/x.c", but "." gives plain "x.c".
    paths_.push_back(folder_ == "." ? fileName : (folder_ / fileName).string());
    return file;
}

}  // namespace kestrin::cli
