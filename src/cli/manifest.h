// SPDX-License-Identifier: MIT
#pragma once

// A manifest lists a project's pictures with their options, so that one
// build step converts them all:
//
//     [defaults]
//     c-style = "modern"
//     color = "bgr555"
//
//     [[asset]]
//     file = "art/ball.png"
//     kind = "sprite"
//
//     [[asset]]
//     file = "art/title.png"
//     tile-bits = 4
//     dedup = "flips"
//
// Every key other than `file` (or `files`, a list) is a command-line option
// without its dashes: a string or a whole number is its value, true gives the
// flag and false leaves it out. An asset's own keys replace those of
// [defaults]. Pictures and `output-dir` are relative to the manifest's folder.

#include <string>
#include <string_view>
#include <vector>

#include "cli/command_line.h"

namespace kestrin::cli {

struct ManifestAsset {
    // "assets.toml:12", where the asset's table begins, for its messages.
    std::string location;
    // The command line that converts it: options as --key=value, then the
    // pictures, each resolved against the manifest's folder.
    std::vector<std::string> arguments;
};

// The assets of the manifest text `text`, read from `path`. Every key has
// been through the command line's parser and the settings' validation, alone
// (a refusal names its line and key) and with the asset's other keys (a
// refusal names the asset's line). Throws Error of kind Malformed whose text
// names the file and the line: "assets.toml:12: key 'tile-bits': ...".
std::vector<ManifestAsset> ParseManifest(std::string_view text, const std::string& path);

// The same for the file at `path`; Error of kind FileSystem when it cannot be read.
std::vector<ManifestAsset> LoadManifest(const std::string& path);

// What the run's options cannot do together: pictures beside a manifest, one
// name for all its assets, an asset number without one. Empty when they can.
std::string RunMisfit(const Conversion& run);

// The asset of `number`, counted from 1; Error of kind Malformed when the
// manifest at `path` lists fewer.
ManifestAsset PickAsset(const std::vector<ManifestAsset>& assets, int number,
                        const std::string& path);

// `commandLine` without its --manifest and --asset options: the options that
// every asset of the run takes after its own.
std::vector<std::string> RunArguments(const std::vector<std::string_view>& commandLine);

// The asset's own arguments followed by the run's, which win, parsed and
// validated as the command line is; a refusal names the asset's line.
CommandLine ParseAsset(const ManifestAsset& asset, const std::vector<std::string>& runArguments);

}  // namespace kestrin::cli
