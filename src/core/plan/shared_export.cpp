// SPDX-License-Identifier: MIT
#include "core/plan/shared_export.h"

#include <new>

#include "core/picture/picture_check.h"
#include "core/plan/export_plan.h"
#include "core/plan/validate.h"
#include "core/preview/export_preview.h"
#include "core/support/error.h"
#include "core/support/text_format.h"
#include "core/tiles/shared_palette.h"

namespace kestrin {

namespace {

// Exports several pictures over one tile set and palette, and reports a refusal as a failed result
// instead of letting the Error out. RunSharedExport checks the pictures through CheckSharable,
// plans the set, writes its files and previews, and commits last. An Error or a failed allocation
// before that point leads to Abandon.
[[noreturn]] void Refuse(const std::string& text) {
    throw Error(ErrorKind::OptionMisfit, text);
}

void CheckSharable(const std::vector<SourceImage>& images, const ExportSettings& settings) {
    if (images.empty()) Refuse("--shared needs at least one picture");
    // Quantised, any picture is made indexed, over palettes chosen for them all.
    const bool quantized = settings.color.quantize.enabled;
    for (const SourceImage& image : images) {
        CheckConvertible(image);
        if (!quantized && !image.IsIndexed()) {
            Refuse("--shared is for indexed pictures; " + image.name + " has " +
                   Decimal(image.bitsPerPixel) + " bits per pixel");
        }
        if (std::optional<Error> misfit = LayoutMisfit(image, settings)) throw *misfit;
    }
    // Comes after the loop because it judges the pictures together: each may fit alone while their
    // tiles exceed what a map can number.
    if (std::optional<Error> misfit = SharedSetMisfit(images, settings)) throw *misfit;
}

}  // namespace

ExportResult RunSharedExport(std::vector<SourceImage>& images, const std::string& name,
                             const ExportSettings& settings, ExportTarget& target) {
    try {
        CheckSharable(images, settings);
        // Has to come before the plan, which reads the pictures as the merge leaves them.
        if (!settings.color.quantize.enabled) MergePalettes(images, settings);
        const ExportPlan plan = PlanSharedExport(images, name, settings);
        WriteFiles(plan, target);
        // Each picture rebuilt from the set's files, named as its map is.
        for (std::size_t picture = 0; settings.output.preview && picture < images.size();
             ++picture) {
            const std::vector<std::uint8_t> png = SharedPreviewPng(plan, picture, settings);
            target.Create(PreviewFileName(images[picture].name))
                .AppendBlock({reinterpret_cast<const char*>(png.data()), png.size()});
        }
        // Waits for the previews, so that a preview that fails with an Error discards the set's
        // other files too.
        target.Commit();
        return {true, CompletionText(plan, settings), {}};
    } catch (const Error& error) {
        target.Abandon();
        return {false, error.what(), {}, error.Kind()};
    } catch (const std::bad_alloc&) {
        // A failed allocation is no Error and brings no text or kind of its own, so both are given
        // here; the Korean text says that memory has run out.
        target.Abandon();
        return {false, "메모리가 부족합니다.", {}, ErrorKind::OutOfMemory};
    }
}

}  // namespace kestrin
