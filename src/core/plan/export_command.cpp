// SPDX-License-Identifier: MIT
#include "core/plan/export_command.h"

#include <new>
#include <optional>
#include <string_view>

#include "core/compress/compressed_export.h"
#include "core/files/temporary_names.h"
#include "core/formats/c_source_writer.h"
#include "core/formats/image_data_writer.h"
#include "core/picture/picture_check.h"
#include "core/plan/export_warnings.h"
#include "core/support/error.h"
#include "core/support/text_format.h"

namespace kestrin {

namespace {

constexpr std::string_view kUnderConstructionText = "공사중.. ||orz.. 누가 나에게 박카스를... >_<";
constexpr std::string_view kNoOutputKindText =
    "ㅡ_ㅡa 무엇으로 출력할지 결정하지 않으면 곤란한데...";
constexpr std::string_view kOutOfMemoryText = "메모리가 부족합니다.";
constexpr std::string_view kNameLeavesFolderText =
    "이름에는 '/'와 NUL 문자를 쓸 수 없습니다. 출력 파일은 출력 폴더 안에만 만듭니다.";

constexpr std::string_view kTemporaryNameText =
    "이름 '%s'은(는) 쓸 수 없습니다. '.kestrin-'(으)로 시작하는 이름은 내보내는 동안 만드는 "
    "임시 파일의 이름입니다.";

// Names the files written: only indexed pictures get a palette and a map.
std::string BinaryCompletionText(const SourceImage& image, const ExportSettings& settings) {
    const std::string& name = image.name;
    if (settings.depth15Indicated || image.bitsPerPixel > 8) {
        return name + ".bin으로 변환이 완료 되었습니다";
    }
    if (settings.imageKind == ImageKind::Sprite) {
        return FormatText("%s.bin\n%s.pal\n변환이 완료 되었습니다", {name, name});
    }
    return FormatText("%s.bin\n%s.map\n%s.pal\n변환이 완료 되었습니다", {name, name, name});
}

ExportResult Refused(std::string_view text, ErrorKind kind) {
    return {false, std::string(text), {}, kind};
}

}  // namespace

ExportResult RunExport(SourceImage& image, const std::string& nameBoxText,
                       const ExportSettings& settings, ExportTarget& target) {
    // Only a load sets the held name, so this asks for a picture, not a name.
    if (image.name.empty()) return Refused(kLoadPictureFirstText, ErrorKind::Malformed);
    image.name = nameBoxText;
    const std::string& name = image.name;

    if (const std::optional<Error> refusal = ConversionRefusal(image)) {
        return Refused(refusal->what(), refusal->Kind());
    }
    if (LeavesFolder(name)) return Refused(kNameLeavesFolderText, ErrorKind::Unsupported);
    // The temporaries' own names, which a sweep of leftovers must never share
    // with a file that the user keeps.
    if (name.starts_with(kTemporaryPrefix)) {
        return Refused(FormatText(kTemporaryNameText, {name}), ErrorKind::Unsupported);
    }
    if (settings.outputKind == OutputKind::Compressed) {
        return Refused(kUnderConstructionText, ErrorKind::Unsupported);
    }
    if (settings.outputKind == OutputKind::None) {
        return Refused(kNoOutputKindText, ErrorKind::Unsupported);
    }

    try {
        std::optional<TileSet> tileSet;
        if (image.IsIndexed()) tileSet = TileSet::Build(image, settings);
        const TileSet* tiles = tileSet ? &*tileSet : nullptr;
        std::vector<std::string> warnings = ExportWarnings(image, settings, tiles);
        if (settings.output.compression != CompressionMethod::None) {
            WriteCompressedExport(image, settings, tiles, target);
        } else if (settings.outputKind == OutputKind::CSource) {
            WriteCSourcePair(image, settings, tiles, target);
        } else {
            WriteImageData(image, settings, tiles, target.Create(name + ".bin"), nullptr, false,
                           target);
        }
        target.Commit();
        if (settings.outputKind == OutputKind::CSource) {
            return {true, FormatText("%s.c와 %s.h으로 변환이 완료 되었습니다", {name, name}),
                    std::move(warnings)};
        }
        return {true, BinaryCompletionText(image, settings), std::move(warnings)};
    } catch (const Error& error) {
        target.Abandon();
        return Refused(error.what(), error.Kind());
    } catch (const std::bad_alloc&) {
        target.Abandon();
        return Refused(kOutOfMemoryText, ErrorKind::OutOfMemory);
    }
}

}  // namespace kestrin
