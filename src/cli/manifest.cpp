// SPDX-License-Identifier: MIT
#include "cli/manifest.h"

#include <toml++/toml.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <utility>

#include "core/plan/validate.h"
#include "core/support/error.h"
#include "input/picture_loader.h"

namespace kestrin::cli {

namespace {

namespace fs = std::filesystem;

// Options about the run as a whole, which only the command line gives.
constexpr std::string_view kRunOptions[] = {"manifest",      "asset", "depfile", "quiet",
                                            "print-outputs", "help",  "version"};
// Options whose value is a path, taken relative to the manifest like the pictures.
constexpr std::string_view kPathOptions[] = {"output-dir", "palette-from"};

// N is deduced from the array, so kRunOptions and kPathOptions, which differ in length, share this
// one search. The match is exact: "asset" is found, "assets" is not.
template <std::size_t N>
bool IsOneOf(const std::string_view (&words)[N], std::string_view word) {
    for (const std::string_view candidate : words) {
        if (candidate == word) return true;
    }
    return false;
}

// How a key's option is checked: alone, or with the whole asset's.
enum class Scope { Key, Asset };

// The command line's parse, the fixed palette's read and the settings' check
// that follow it there. A key's option that is a --quantize choice skips the
// settings' check alone: it depends on --quantize and the tile depth, which
// other keys give, and the whole asset is checked after.
CommandLine Checked(const std::vector<std::string_view>& arguments, Scope scope = Scope::Asset) {
    CommandLine parsed = ParseCommandLine(arguments);
    // An action such as BadUsage carries no conversion to check, so it goes back as the parser
    // left it.
    if (parsed.action != CommandAction::Convert) return parsed;
    Conversion& conversion = parsed.conversion;
    if (const std::optional<Error> failure = ReadFixedPalette(conversion)) {
        parsed.action = CommandAction::BadUsage;
        parsed.problem = failure->what();
        return parsed;
    }
    // Any quantize choice that differs from the default ends a key's check here. The same choice
    // is still judged when ParseAsset runs with the default scope, where the asset's other options
    // are present.
    if (scope == Scope::Key && conversion.settings.color.quantize != QuantizeChoices{}) {
        return parsed;
    }
    if (const std::optional<Error> misfit =
            SettingsMisfit(conversion.settings, conversion.kind, conversion.name)) {
        parsed.action = CommandAction::BadUsage;
        parsed.problem = misfit->what();
    }
    return parsed;
}

// One key's contribution to an asset's command line.
struct Setting {
    // The option's name without its dashes. AssetOf compares it to find the default that an
    // asset's own key replaces.
    std::string key;
    // None for `false`, which leaves a flag out (and takes back a default's).
    std::optional<std::string> argument;
};

// Turns the manifest's text into one argument list per asset. Read gathers the defaults first,
// then AssetOf merges a copy of them with each asset's keys, appends the pictures and parses the
// result as a command line. SettingsOf has already tried each argument alone, which lets a refusal
// name the key's line and not just the asset's. The first problem throws, so a caller gets either
// all the assets or none.
class ManifestReader {
  public:
    ManifestReader(std::string_view text, const std::string& path)
        : text_(text), path_(path), folder_(fs::path(path).parent_path()) {}

    std::vector<ManifestAsset> Read() {
        toml::table root;
        try {
            // The path is passed along for the parser's source positions. Its own exception is
            // turned into an Error below, so that syntax errors read like the other refusals:
            // path, line, problem.
            root = toml::parse(text_, path_);
        } catch (const toml::parse_error& failure) {
            Fail(failure.source().begin.line, std::string(failure.description()));
        }
        std::vector<Setting> defaults;
        // Points into `root`, which lives until Read returns. The assets are only noted in the
        // loop and built after it, because a table's keys may be visited with "asset" before
        // "defaults", and the defaults have to be complete by then.
        const toml::array* assets = nullptr;
        for (const auto& [key, node] : root) {
            if (key == "defaults") {
                const toml::table* table = node.as_table();
                if (!table) FailAtKey(key, "must be a table, written [defaults]");
                defaults = SettingsOf(*table, Table::Defaults);
            } else if (key == "asset") {
                assets = node.as_array();
                if (!assets || !assets->is_array_of_tables()) {
                    FailAtKey(key, "must be an array of tables, each written [[asset]]");
                }
            } else {
                FailAtKey(key, "unknown; a manifest holds [defaults] and [[asset]] tables");
            }
        }
        if (!assets || assets->empty()) Fail(1, "lists no [[asset]]");

        std::vector<ManifestAsset> result;
        for (const toml::node& node : *assets)
            result.push_back(AssetOf(*node.as_table(), defaults));
        return result;
    }

  private:
    [[noreturn]] void Fail(toml::source_index line, const std::string& problem) const {
        throw Error(ErrorKind::Malformed, path_ + ":" + std::to_string(line) + ": " + problem);
    }

    [[noreturn]] void FailAtKey(const toml::key& key, const std::string& problem) const {
        Fail(key.source().begin.line, "key '" + std::string(key.str()) + "': " + problem);
    }

    // For a manifest at "game/assets.toml", "art/ball.png" becomes "game/art/ball.png". An
    // absolute path is kept, and so is a relative one when the manifest's folder is empty or ".".
    // A result such as "-ball.png" becomes "./-ball.png".
    std::string Resolved(std::string_view file) const {
        fs::path resolved(file);
        if (resolved.is_relative() && !folder_.empty() && folder_ != ".") {
            resolved = folder_ / resolved;
        }
        std::string text = resolved.string();
        // Read as a picture, never as an option.
        if (text.starts_with('-')) text.insert(0, "./");
        return text;
    }

    // Decides what SettingsOf does with "file" and "files": refused among the defaults, passed
    // over in an asset, where FilesOf reads them.
    enum class Table { Defaults, Asset };

    // The table's option keys, each checked alone by the command line's parser.
    std::vector<Setting> SettingsOf(const toml::table& table, Table kind) const {
        std::vector<Setting> settings;
        for (const auto& [key, node] : table) {
            if (key == "file" || key == "files") {
                if (kind == Table::Defaults) FailAtKey(key, "is an asset's own, not a default");
                continue;
            }
            const std::string name(key.str());
            // Tested before the parser sees the key, because the parser accepts these options and
            // would raise no complaint of its own.
            if (IsOneOf(kRunOptions, name)) {
                FailAtKey(key, "belongs on the command line, for the whole run");
            }
            // Starts as the bare flag, which is what true leaves. A string or number appends its
            // value, so tile-bits = 4 gives "--tile-bits=4", and false clears the whole argument.
            std::optional<std::string> argument = "--" + name;
            if (const auto* text = node.as_string()) {
                const std::string& value = text->get();
                // An empty path stays empty: joined to the folder it would turn into the folder
                // itself, and the parser would no longer see that the value is blank.
                argument->append("=").append(
                    IsOneOf(kPathOptions, name) && !value.empty() ? Resolved(value) : value);
            } else if (const auto* number = node.as_integer()) {
                argument->append("=").append(std::to_string(number->get()));
            } else if (const auto* flag = node.as_boolean()) {
                if (!flag->get()) argument.reset();
            } else {
                FailAtKey(key, "must be a string, a whole number, true or false");
            }
            if (argument) {
                // A picture first, so that a bare "--color" finds no value after it.
                const CommandLine alone = Checked({"picture.png", *argument}, Scope::Key);
                // The parser's text is kept and only prefixed with the key and its line. Actions
                // other than BadUsage pass.
                if (alone.action == CommandAction::BadUsage) FailAtKey(key, alone.problem);
            }
            // Recorded even without an argument, since AssetOf needs the key to remove a default
            // of the same name.
            settings.push_back({name, std::move(argument)});
        }
        return settings;
    }

    // Exactly one of the two keys has to be present. The paths come back resolved and in the order
    // listed, which is the order they take on the asset's command line.
    std::vector<std::string> FilesOf(const toml::table& asset) const {
        const toml::node* file = asset.get("file");
        const toml::node* files = asset.get("files");
        const toml::source_index line = asset.source().begin.line;
        if (file && files) Fail(line, "an asset has 'file' or 'files', not both");
        if (!file && !files) Fail(line, "an asset needs its picture: 'file' (or 'files', a list)");
        std::vector<std::string> resolved;
        // Shared by both forms. The line reported is that of the value itself, so in a list spread
        // over several lines the message points at the bad entry.
        const auto take = [&](const toml::node& node, std::string_view key) {
            const auto* text = node.as_string();
            if (!text || text->get().empty()) {
                Fail(node.source().begin.line,
                     "key '" + std::string(key) + "': must name a picture file");
            }
            resolved.push_back(Resolved(text->get()));
        };
        if (file) {
            take(*file, "file");
        } else {
            const toml::array* list = files->as_array();
            if (!list || list->empty()) {
                Fail(files->source().begin.line, "key 'files': must be a list of picture files");
            }
            for (const toml::node& entry : *list) take(entry, "files");
        }
        return resolved;
    }

    // `settings` is taken by value: each asset edits its own copy of the defaults, and one asset's
    // replacements don't reach the next.
    ManifestAsset AssetOf(const toml::table& asset, std::vector<Setting> settings) {
        const toml::source_index line = asset.source().begin.line;
        std::vector<std::string> files = FilesOf(asset);
        for (Setting& own : SettingsOf(asset, Table::Asset)) {
            // With dedup = "flips" in the defaults and dedup = false in the asset, the default is
            // erased and an entry without an argument takes its place, so no --dedup is passed at
            // all.
            std::erase_if(settings, [&](const Setting& earlier) { return earlier.key == own.key; });
            settings.push_back(std::move(own));
        }

        ManifestAsset result;
        result.location = path_ + ":" + std::to_string(line);
        for (const Setting& setting : settings) {
            if (setting.argument) result.arguments.push_back(*setting.argument);
        }
        result.arguments.insert(result.arguments.end(), files.begin(), files.end());

        // Parsed with no run arguments, so the manifest is judged on its own content whatever the
        // command line adds later.
        const CommandLine parsed = ParseAsset(result, {});
        // ParseAsset has already put the asset's location in front of the problem. Going through
        // Fail would add the path and line a second time.
        if (parsed.action == CommandAction::BadUsage)
            throw Error(ErrorKind::Malformed, parsed.problem);
        // Two assets that write the same files would leave only the second's.
        for (const std::string& file : parsed.conversion.files) {
            // An explicit name wins over the one derived from the picture's path.
            const std::string name = parsed.conversion.name.value_or(NameFromPath(file));
            // Normalised so that "out/./gfx" and "out/gfx" count as the same folder. The
            // comparison is textual and doesn't consult the disk.
            const std::string folder =
                parsed.conversion.outputDirectory.lexically_normal().string();
            // emplace leaves an existing entry alone, so `earlier` gives the line of the asset
            // that came first. Two pictures of one asset that share a name collide as well, and
            // the message then gives that asset's own line.
            const auto [earlier, isNew] = written_.emplace(std::pair(folder, name), line);
            if (!isNew) {
                Fail(line, "writes the files of '" + name + "', as the asset at line " +
                               std::to_string(earlier->second) + " does");
            }
        }
        return result;
    }

    // A view, not a copy: the text has to outlive the reader, as it does in ParseManifest, where
    // the reader is a temporary.
    std::string_view text_;
    std::string path_;
    fs::path folder_;
    // Output folder and name of every asset read so far, with its line.
    std::map<std::pair<std::string, std::string>, toml::source_index> written_;
};

}  // namespace

std::vector<ManifestAsset> ParseManifest(std::string_view text, const std::string& path) {
    return ManifestReader(text, path).Read();
}

std::vector<ManifestAsset> LoadManifest(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    // The file's state is tested below, not the string stream's. An empty file sets only the
    // latter's fail bit, so it counts as read and is refused later for listing no asset.
    if (file) text << file.rdbuf();
    if (!file || file.bad()) {
        throw Error(ErrorKind::FileSystem, path + ": cannot be read: " + std::strerror(errno));
    }
    return ParseManifest(text.str(), path);
}

std::string RunMisfit(const Conversion& run) {
    if (run.asset && !run.manifest) return "--asset picks an asset of a --manifest";
    // Without a manifest, pictures and a name are ordinary arguments, so the checks below apply to
    // manifest runs alone.
    if (!run.manifest) return {};
    if (!run.files.empty()) return "--manifest lists the pictures: give no FILE beside it";
    if (run.name) return "--name is for one FILE, not for a --manifest";
    return {};
}

ManifestAsset PickAsset(const std::vector<ManifestAsset>& assets, int number,
                        const std::string& path) {
    if (static_cast<std::size_t>(number) > assets.size()) {
        throw Error(ErrorKind::Malformed, path + ": lists " + std::to_string(assets.size()) +
                                              " assets, so --asset " + std::to_string(number) +
                                              " names none");
    }
    // Asset 1 is element 0. With three assets, 3 gives the last one and 4 has been refused above.
    return assets[static_cast<std::size_t>(number) - 1];
}

// Filters the raw arguments, keeping their order. For example, {"--manifest", "assets.toml",
// "--asset=2", "--quiet"} leaves {"--quiet"}.
std::vector<std::string> RunArguments(const std::vector<std::string_view>& commandLine) {
    std::vector<std::string> rest;
    for (std::size_t i = 0; i < commandLine.size(); ++i) {
        const std::string_view argument = commandLine[i];
        // What follows "--" is no longer an option, even if it is spelled "--asset", so the rest
        // is copied untouched, the "--" included.
        if (argument == "--") {
            rest.insert(rest.end(), commandLine.begin() + static_cast<std::ptrdiff_t>(i),
                        commandLine.end());
            break;
        }
        if (argument == "--manifest" || argument == "--asset") {
            // The separate form keeps its value in the next argument, which has to be skipped too
            // or it would be left behind looking like a picture. As the last argument, it simply
            // ends the loop.
            ++i;
        } else if (!argument.starts_with("--manifest=") && !argument.starts_with("--asset=")) {
            rest.emplace_back(argument);
        }
    }
    return rest;
}

CommandLine ParseAsset(const ManifestAsset& asset, const std::vector<std::string>& runArguments) {
    std::vector<std::string_view> arguments(asset.arguments.begin(), asset.arguments.end());
    arguments.insert(arguments.end(), runArguments.begin(), runArguments.end());
    // The default scope applies, so the quantize choices that a key's own check passes over are
    // validated here.
    CommandLine parsed = Checked(arguments);
    if (parsed.action == CommandAction::BadUsage) {
        parsed.problem = asset.location + ": " + parsed.problem;
    }
    return parsed;
}

}  // namespace kestrin::cli
