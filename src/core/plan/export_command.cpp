// SPDX-License-Identifier: MIT
#include "core/plan/export_command.h"

#include <algorithm>
#include <new>
#include <optional>
#include <string_view>

#include "core/files/temporary_names.h"
#include "core/formats/frame.h"
#include "core/picture/picture_check.h"
#include "core/plan/export_warnings.h"
#include "core/plan/validate.h"
#include "core/preview/export_preview.h"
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

ExportResult Refused(std::string_view text, ErrorKind kind) {
    return {false, std::string(text), {}, kind};
}

}  // namespace

// The three forms other than Binary must plan at least two files: both entries are indexed here
// without a size test.
std::string CompletionText(const ExportPlan& plan, const ExportSettings& settings) {
    if (plan.form != OutputForm::Binary) {
        return FormatText("%s와 %s으로 변환이 완료 되었습니다",
                          {plan.files[0].name, plan.files[1].name});
    }
    // A quantised picture is tiles whatever its depth.
    if ((settings.depth15Indicated && !settings.color.quantize.enabled) || plan.files.size() == 1) {
        return plan.files[0].name + "으로 변환이 완료 되었습니다";
    }
    // The names are sorted in a copy because `plan` lists its files in creation order, which has
    // to stay as it is.
    std::vector<std::string> names;
    for (const PlannedFile& file : plan.files) names.push_back(file.name);
    std::sort(names.begin(), names.end());
    std::string text;
    for (const std::string& name : names) text += name + "\n";
    return text + "변환이 완료 되었습니다";
}

void WriteFiles(const ExportPlan& plan, ExportTarget& target) {
    const Frame& frame = FrameFor(plan.form);
    // Each file is created just before it is written, in plan order. An exception ends the loop
    // with the earlier files already created in `target`, so the caller has to follow with Commit
    // or Abandon.
    for (const PlannedFile& file : plan.files) frame.Write(plan, file, target.Create(file.name));
}

// The tests ahead of the `try` return before anything is created in `target`, so they need no
// Abandon. The first that fails chooses the message.
ExportResult RunExport(SourceImage& image, const std::string& nameBoxText,
                       const ExportSettings& settings, ExportTarget& target) {
    // Only a load sets the held name, so this asks for a picture, not a name.
    if (image.name.empty()) return Refused(kLoadPictureFirstText, ErrorKind::Malformed);
    // Taken before the tests below, so the picture keeps the box's text even when the export is
    // then refused. PlanExport and the preview's file name both depend on it.
    image.name = nameBoxText;
    const std::string& name = image.name;

    // PlanExport may only be called once this has passed. A picture with released buffers, for
    // one, has neither `pixels` nor `mappedRows`, and Row would have nothing to read.
    if (const std::optional<Error> refusal = ConversionRefusal(image)) {
        return Refused(refusal->what(), refusal->Kind());
    }
    if (LeavesFolder(name)) return Refused(kNameLeavesFolderText, ErrorKind::Unsupported);
    // The temporaries' own names, which a sweep of leftovers must never share
    // with a file that the user keeps.
    if (name.starts_with(kTemporaryPrefix)) {
        return Refused(FormatText(kTemporaryNameText, {name}), ErrorKind::Unsupported);
    }
    // Compressed and None are turned away before planning, which needs an output kind that names a
    // form.
    if (settings.outputKind == OutputKind::Compressed) {
        return Refused(kUnderConstructionText, ErrorKind::Unsupported);
    }
    if (settings.outputKind == OutputKind::None) {
        return Refused(kNoOutputKindText, ErrorKind::Unsupported);
    }

    try {
        // The writers lay out maps and frames on what this check passed.
        if (std::optional<Error> misfit = LayoutMisfit(image, settings)) throw *misfit;
        // Compression already runs while the plan is made, so a stream that cannot hold its data
        // throws before the first file is created. The sources still read `image` during
        // WriteFiles.
        const ExportPlan plan = PlanExport(image, settings);
        std::vector<std::string> warnings = ExportWarnings(image, plan);
        WriteFiles(plan, target);
        // The preview is not among `plan.files`, so CompletionText never names it. It is still
        // created before Commit, and a failure here abandons the export's other files with it.
        if (settings.output.preview) {
            const std::vector<std::uint8_t> png = PreviewPng(plan, settings);
            target.Create(PreviewFileName(name))
                .AppendBlock({reinterpret_cast<const char*>(png.data()), png.size()});
        }
        target.Commit();
        return {true, CompletionText(plan, settings), std::move(warnings)};
    } catch (const Error& error) {
        target.Abandon();
        return Refused(error.what(), error.Kind());
    } catch (const std::bad_alloc&) {
        target.Abandon();
        return Refused(kOutOfMemoryText, ErrorKind::OutOfMemory);
    }
}

}  // namespace kestrin
