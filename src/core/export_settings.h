#pragma once

namespace kestrin {

enum class OutputKind { CSource, Binary, Compressed, None };
enum class ImageKind { Sprite, Background };

// The user's choices for one export, captured once before the writers run.
struct ExportSettings {
    OutputKind outputKind = OutputKind::CSource;
    ImageKind imageKind = ImageKind::Background;
    bool trueColor = false;
    // The 15-bit depth radio: set for 16- and 24-bit pictures.
    bool depth15Indicated = false;
};

}  // namespace kestrin
